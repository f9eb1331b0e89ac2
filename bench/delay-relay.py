#!/usr/bin/env python3
"""A loopback relay that holds every chunk of data for a while in each
direction: a slow link's round trip on loopback. It accepts the TCP
connection itself, so only the data waits, never the connect. Threads, a
sleep and a short spin keep the hold exact to a fraction of a millisecond
(an event loop's timer rounds each wait up to the next millisecond).

    delay-relay.py LISTEN-HOST LISTEN-PORT TARGET-HOST TARGET-PORT [DELAY-MS]
"""
import queue
import socket
import sys
import threading
import time


def pipe(source, target, delay):
    chunks = queue.Queue()

    def forward():
        while True:
            due, data = chunks.get()
            # Sleep to just before the time, then spin: a sleep's wake-up
            # comes late by a little each time.
            wait = due - time.monotonic() - 0.001
            if wait > 0:
                time.sleep(wait)
            while time.monotonic() < due:
                pass
            try:
                if not data:
                    target.shutdown(socket.SHUT_WR)
                    return
                target.sendall(data)
            except OSError:
                return

    sender = threading.Thread(target=forward, daemon=True)
    sender.start()
    while True:
        try:
            data = source.recv(65536)
        except OSError:
            data = b""
        chunks.put((time.monotonic() + delay, data))
        if not data:
            break
    sender.join()


def serve(client, host, port, delay):
    try:
        server = socket.create_connection((host, port))
    except OSError:
        client.close()
        return
    for s in (client, server):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    other = threading.Thread(target=pipe, args=(server, client, delay), daemon=True)
    other.start()
    pipe(client, server, delay)
    other.join()
    client.close()
    server.close()


def main():
    listen_host, listen_port, host, port = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
    delay = (float(sys.argv[5]) if len(sys.argv) > 5 else 10.0) / 1000
    listener = socket.create_server((listen_host, listen_port))
    print("relay ready", flush=True)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client, host, port, delay), daemon=True).start()


main()

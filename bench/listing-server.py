#!/usr/bin/env python3
"""A mail server that answers every session with the same huge listing, for
the listing and memory benchmarks. POP3 (port 110): greeting, +OK to USER
and PASS, a true STAT and a UIDL listing of COUNT lines of
"N <id of LENGTH bytes>". IMAP (port 143, with "imap"): LOGIN accepted,
EXAMINE with COUNT messages, UID SEARCH with the UIDs 1 to COUNT on one
line, IDLE until DONE. Serves one session after another until killed.

    listing-server.py ADDRESS COUNT LENGTH [imap]
"""
import socket
import sys

address, count, length = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
imap = sys.argv[4:] == ["imap"]


def serve_pop3(client, reader):
    client.sendall(b"+OK ready\r\n")
    for line in reader:
        command = line.split(b" ", 1)[0].strip().lower()
        if command == b"stat":
            client.sendall(stat)
        elif command == b"uidl":
            client.sendall(listing)
        else:
            client.sendall(b"+OK\r\n")


def serve_imap(client, reader):
    client.sendall(b"* OK [CAPABILITY IMAP4rev1 IDLE] ready\r\n")
    idle_tag = b""
    for line in reader:
        tag, _, command = line.strip().partition(b" ")
        word = command.split(b" ", 1)[0].upper()
        if tag.upper() == b"DONE":
            client.sendall(idle_tag + b" OK Idle completed\r\n")
        elif word == b"EXAMINE":
            client.sendall(examine + tag + b" OK [READ-ONLY] Examine completed\r\n")
        elif word == b"UID":
            client.sendall(search + tag + b" OK Search completed\r\n")
        elif word == b"IDLE":
            idle_tag = tag
            client.sendall(b"+ idling\r\n")
        elif word == b"LOGOUT":
            client.sendall(b"* BYE\r\n" + tag + b" OK Logout\r\n")
            return
        else:
            client.sendall(tag + b" OK\r\n")


if imap:
    examine = b"* %d EXISTS\r\n* OK [UIDVALIDITY 1] UIDs valid\r\n" % count
    search = b"* SEARCH " + b" ".join(b"%d" % i for i in range(1, count + 1)) + b"\r\n"
    size, port, serve = len(search), 143, serve_imap
else:
    lines = [b"%d %s" % (i, (b"%0*d" % (length, i))) for i in range(1, count + 1)]
    listing = b"+OK\r\n" + b"\r\n".join(lines) + b"\r\n.\r\n"
    stat = b"+OK %d %d\r\n" % (count, count * 1000)
    size, port, serve = len(listing), 110, serve_pop3

listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind((address, port))
listener.listen(8)
print("listing of %d bytes ready" % size, flush=True)
while True:
    client, _ = listener.accept()
    reader = client.makefile("rb")
    try:
        serve(client, reader)
    except OSError:
        pass
    reader.close()
    client.close()

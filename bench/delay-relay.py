#!/usr/bin/env python3
"""A loopback relay that holds every chunk of data for a while in each
direction: a slow link's round trip on loopback. It accepts the TCP
connection itself, so only the data waits, never the connect.

    delay-relay.py LISTEN-HOST LISTEN-PORT TARGET-HOST TARGET-PORT [DELAY-MS]
"""
import asyncio
import sys


async def pipe(reader, writer, delay):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def forward():
        while True:
            due, data = await queue.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if data is None:
                writer.close()
                return
            writer.write(data)
            await writer.drain()

    sender = asyncio.ensure_future(forward())
    try:
        while True:
            data = await reader.read(65536)
            queue.put_nowait((loop.time() + delay, data or None))
            if not data:
                break
        await sender
    except (ConnectionError, asyncio.CancelledError):
        sender.cancel()
        writer.close()


async def main():
    listen_host, listen_port, host, port = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
    delay = (float(sys.argv[5]) if len(sys.argv) > 5 else 10.0) / 1000

    async def serve(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection(host, port)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pipe(client_reader, server_writer, delay),
                             pipe(server_reader, client_writer, delay),
                             return_exceptions=True)

    server = await asyncio.start_server(serve, listen_host, listen_port)
    print("relay ready", flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())

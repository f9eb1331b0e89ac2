#!/usr/bin/env python3
"""A POP3 server that answers every session with the same huge listing, for
the listing benchmark: greeting, +OK to USER and PASS, a true STAT and a
UIDL listing of COUNT lines of "N <id of LENGTH bytes>". Serves one session
after another until killed.

    listing-server.py ADDRESS COUNT LENGTH
"""
import socket
import sys

address, count, length = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
lines = [b"%d %s" % (i, (b"%0*d" % (length, i))) for i in range(1, count + 1)]
listing = b"+OK\r\n" + b"\r\n".join(lines) + b"\r\n.\r\n"
stat = b"+OK %d %d\r\n" % (count, count * 1000)

listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind((address, 110))
listener.listen(8)
print("listing of %d bytes ready" % len(listing), flush=True)
while True:
    client, _ = listener.accept()
    reader = client.makefile("rb")
    try:
        client.sendall(b"+OK ready\r\n")
        for line in reader:
            command = line.split(b" ", 1)[0].strip().lower()
            if command == b"stat":
                client.sendall(stat)
            elif command == b"uidl":
                client.sendall(listing)
            else:
                client.sendall(b"+OK\r\n")
    except OSError:
        pass
    reader.close()
    client.close()

"""A TCP relay between the program under test and a server on this machine,
to model a network that fails without touching the server itself:

    tcp_relay.py TARGET_HOST TARGET_PORT

It listens on 127.0.0.1 (a free port, printed as "port N"), forwards every
connection to the target, and takes commands on its standard input, one a
line, each answered "ok COMMAND" once done:

    freeze  nothing is forwarded any more in either direction; connections
            stay open and new ones are accepted (a network that takes the
            traffic and never answers)
    thaw    forwarding again, what was held included
    down    every connection is cut and new ones are refused (a server
            that stopped, or a cable pulled)
    up      listening again on the same port
    quit    ends

It ends by itself when its standard input closes (the test ended) and after
ten minutes at most.
"""

import selectors
import socket
import sys
import time

LIFETIME = 600


def main():
    target = (sys.argv[1], int(sys.argv[2]))
    sel = selectors.DefaultSelector()
    listener = None
    port = 0
    frozen = False
    pairs = {}  # socket -> its peer

    def listen():
        nonlocal listener, port
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", port))
        listener.listen(16)
        port = listener.getsockname()[1]
        sel.register(listener, selectors.EVENT_READ, "accept")

    def close(sock):
        for s in (sock, pairs.get(sock)):
            if s is None:
                continue
            pairs.pop(s, None)
            try:
                sel.unregister(s)
            except (KeyError, ValueError):
                pass
            try:
                # Cut, as a failing network does: a reset, not an orderly end.
                s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
                s.close()
            except OSError:
                pass

    def watch(sock):
        if not frozen:
            sel.register(sock, selectors.EVENT_READ, "data")

    listen()
    sel.register(sys.stdin, selectors.EVENT_READ, "command")
    print("port %d" % port, flush=True)
    started = time.monotonic()
    while time.monotonic() - started < LIFETIME:
        for key, _ in sel.select(timeout=1.0):
            sock = key.fileobj
            if key.data == "command":
                line = sys.stdin.readline()
                if not line:
                    return
                command = line.strip()
                if command == "freeze" and not frozen:
                    frozen = True
                    for s in list(pairs):
                        sel.unregister(s)
                elif command == "thaw" and frozen:
                    frozen = False
                    for s in list(pairs):
                        sel.register(s, selectors.EVENT_READ, "data")
                elif command == "down":
                    for s in list(pairs):
                        close(s)
                    if listener is not None:
                        sel.unregister(listener)
                        listener.close()
                        listener = None
                elif command == "up" and listener is None:
                    listen()
                elif command == "quit":
                    print("ok quit", flush=True)
                    return
                print("ok %s" % command, flush=True)
            elif key.data == "accept":
                client, _ = sock.accept()
                try:
                    server = socket.create_connection(target, timeout=5)
                except OSError:
                    client.close()
                    continue
                server.settimeout(None)
                pairs[client] = server
                pairs[server] = client
                watch(client)
                watch(server)
            else:
                try:
                    data = sock.recv(65536)
                except OSError:
                    data = b""
                peer = pairs.get(sock)
                if not data or peer is None:
                    close(sock)
                    continue
                try:
                    peer.sendall(data)
                except OSError:
                    close(sock)


if __name__ == "__main__":
    main()

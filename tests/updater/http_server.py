#!/usr/bin/python3
"""Update web server for the updater's tests and benchmark.

Serves the files of a folder over HTTP on 127.0.0.1 (port chosen by the
system, printed as "port N" once listening). Each request is appended to the
log file as "path<TAB>user-agent". While the folder holds a file named
".no-length" the answers carry no Content-Length (the body ends when the
connection closes), like a server that announces no size.

A file "<name>.mode" beside a requested name makes the server misbehave for
that name, whether the file itself exists or not. Its first word is the mode,
an optional second word a Content-Length to announce:
  trickle   the body comes 2 bytes a second, for ever
  endless   an endless body of zeros, as fast as the client reads it
  silent    the answer's headers, then nothing until the client gives up
"""
import argparse
import http.server
import os
import shutil
import socketserver
import sys
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True)
    ap.add_argument("--log", required=True)
    args = ap.parse_args()
    root = os.path.realpath(args.dir)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, fmt, *a):
            pass

        def do_GET(self):
            with open(args.log, "a", encoding="utf-8") as log:
                log.write("%s\t%s\n" % (self.path, self.headers.get("User-Agent", "")))
            path = os.path.realpath(os.path.join(root, self.path.split("?")[0].lstrip("/")))
            if path.startswith(root + os.sep) and os.path.isfile(path + ".mode"):
                with open(path + ".mode", encoding="utf-8") as f:
                    self.misbehave(f.read().split())
                return
            if not path.startswith(root + os.sep) or not os.path.isfile(path):
                self.send_error(404)
                return
            size = os.path.getsize(path)
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if not os.path.exists(os.path.join(root, ".no-length")):
                self.send_header("Content-Length", str(size))
            self.end_headers()
            with open(path, "rb") as f:
                shutil.copyfileobj(f, self.wfile, 1 << 16)

        def misbehave(self, words):
            mode = words[0] if words else ""
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if len(words) > 1:
                self.send_header("Content-Length", words[1])
            self.end_headers()
            # The client giving up ends the answer.
            try:
                if mode == "trickle":
                    while True:
                        self.wfile.write(b"PK")
                        self.wfile.flush()
                        time.sleep(1)
                elif mode == "endless":
                    zeros = bytes(1 << 16)
                    while True:
                        self.wfile.write(zeros)
                else:
                    # Until the client closes the connection.
                    while self.connection.recv(1):
                        pass
            except OSError:
                pass

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True
        allow_reuse_address = True

    with Server(("127.0.0.1", 0), Handler) as httpd:
        print("port %d" % httpd.server_address[1], flush=True)
        try:
            httpd.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

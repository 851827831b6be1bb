#!/usr/bin/env python3
"""A small http(s) file server for the stream reader's tests, on 127.0.0.1.

    http_server.py ROOT PORT_FILE [--ranges] [--tls CERT KEY] [--pieces N --pause MS]
                   [--hold-at BYTES [--release-file PATH]] [--cut-at BYTES]

It serves the files of ROOT (404 for anything else) and writes the port it
listens on to PORT_FILE once it is ready. --ranges answers range requests
(206) and says so (Accept-Ranges); without it the whole file comes every
time. --pieces/--pause send each body in N pieces with a pause after each
(a server slower than real time). --hold-at stops sending after that many
bytes, until --release-file exists (or for good, with the connection kept
open). --cut-at closes the connection after that many bytes although the
announced length is the whole file. /redirect/NAME answers with a redirect
to NAME, /loop.avi with a redirect to itself. Every request is logged to stderr.
"""
import argparse
import http.server
import os
import socket
import ssl
import sys
import threading
import time


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("root")
    p.add_argument("port_file")
    p.add_argument("--ranges", action="store_true")
    p.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    p.add_argument("--pieces", type=int, default=1)
    p.add_argument("--pause", type=int, default=0)
    p.add_argument("--hold-at", type=int, default=-1)
    p.add_argument("--release-file")
    p.add_argument("--cut-at", type=int, default=-1)
    return p.parse_args()


ARGS = parse()
STOP = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("server: " + (fmt % args) + "\n")

    def redirect(self, where):
        self.send_response(302)
        self.send_header("Location", where)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        if self.path.startswith("/redirect/"):
            return self.redirect("/" + self.path[len("/redirect/"):])
        if self.path == "/loop.avi":
            return self.redirect("/loop.avi")
        name = os.path.basename(self.path.split("?")[0])
        path = os.path.join(ARGS.root, name)
        if not name or not os.path.isfile(path):
            body = b"not found\n"
            self.send_response(404)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        with open(path, "rb") as f:
            data = f.read()
        first, last = 0, len(data) - 1
        partial = False
        wanted = self.headers.get("Range")
        if ARGS.ranges and wanted and wanted.startswith("bytes="):
            a, _, b = wanted[6:].partition("-")
            first = int(a) if a else 0
            last = min(int(b), len(data) - 1) if b else len(data) - 1
            partial = True
        body = data[first:last + 1]
        self.send_response(206 if partial else 200)
        self.send_header("Content-Type", "video/x-msvideo")
        self.send_header("Content-Length", str(len(body)))
        if ARGS.ranges:
            self.send_header("Accept-Ranges", "bytes")
        if partial:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, len(data)))
        self.end_headers()
        if partial:
            self.wfile.write(body)  # the jumps of the open are never slowed
            return
        self.send_body(body)

    def send_body(self, body):
        limit = len(body)
        if ARGS.cut_at >= 0:
            limit = min(limit, ARGS.cut_at)
        hold = ARGS.hold_at if 0 <= ARGS.hold_at < limit else -1
        pieces = max(ARGS.pieces, 1)
        step = max(1, (limit + pieces - 1) // pieces)
        sent = 0
        while sent < limit:
            end = min(limit, sent + step)
            if hold >= 0 and sent < hold <= end:
                end = hold
            self.wfile.write(body[sent:end])
            self.wfile.flush()
            sent = end
            if sent == hold:
                self.wait_release()
                hold = -1
            elif ARGS.pause and sent < limit:
                time.sleep(ARGS.pause / 1000.0)
        if sent < len(body):
            # Cut: the announced length was not sent.
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def wait_release(self):
        while not STOP.is_set():
            if ARGS.release_file and os.path.exists(ARGS.release_file):
                return
            STOP.wait(0.02)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if ARGS.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(ARGS.tls[0], ARGS.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    port = server.server_address[1]
    tmp = ARGS.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.rename(tmp, ARGS.port_file)
    try:
        server.serve_forever()
    finally:
        STOP.set()


if __name__ == "__main__":
    main()

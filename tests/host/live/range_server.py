#!/usr/bin/env python3
"""A loopback HTTPS server standing in for the release host's downloads.

Usage: range_server.py CERT KEY ARCHIVE MODE REQUEST_LOG
Prints the port it listens on (127.0.0.1 only), then serves the ARCHIVE file
at any path ending in ".zip" until killed. Every request line and its Range
and User-Agent headers go to REQUEST_LOG.
Modes: good (206 ranges), redirects (three redirects, then good), whole (200
and the whole file), wrong-total (Content-Range with another total size),
short and long (a body one byte shorter or longer than the range), plain
(a redirect to plain HTTP), foreign (a redirect to another host name).
"""
import http.server
import re
import ssl
import sys

CERT, KEY, ARCHIVE, MODE, REQUEST_LOG = sys.argv[1:6]
with open(ARCHIVE, "rb") as f:
    DATA = f.read()
HOPS = {"/start.zip": "/hop1", "/hop1": "/hop2", "/hop2": "/archive.zip"}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location):
        self.answer(302, b"moved", [("Location", location)])

    def do_GET(self):
        with open(REQUEST_LOG, "a") as log:
            log.write("%s\nRange: %s\nUser-Agent: %s\n" % (
                self.requestline, self.headers.get("Range", ""), self.headers.get("User-Agent", "")))
        port = self.server.server_port
        path = self.path
        if MODE == "redirects" and path in HOPS:
            return self.redirect("https://127.0.0.1:%d%s" % (port, HOPS[path]))
        if MODE == "plain":
            return self.redirect("http://127.0.0.1:%d/archive.zip" % port)
        if MODE == "foreign":
            return self.redirect("https://localhost:%d/archive.zip" % port)
        if not path.endswith(".zip"):
            return self.answer(404, b"not here")
        if MODE == "whole":
            return self.answer(200, DATA)
        match = re.fullmatch(r"bytes=(\d+)-(\d+)", self.headers.get("Range", ""))
        if not match:
            return self.answer(416, b"no range")
        first, last = int(match.group(1)), int(match.group(2))
        body = DATA[first:last + 1]
        total = len(DATA) + (1 if MODE == "wrong-total" else 0)
        if MODE == "short":
            body = body[:-1]
        elif MODE == "long":
            body = body + b"!"
        self.answer(206, body, [("Content-Range", "bytes %d-%d/%d" % (first, last, total))])


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(CERT, KEY)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_port, flush=True)
server.serve_forever()

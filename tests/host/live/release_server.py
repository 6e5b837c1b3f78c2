#!/usr/bin/env python3
"""A loopback HTTPS server standing in for the release host in tests.

Usage: release_server.py CERT KEY MODE REQUEST_LOG
Prints the port it listens on (127.0.0.1 only), then serves until killed.
Modes: good, exact (262144 bytes), large (262145 bytes), redirect, missing,
hang (accepts and never answers).
"""
import http.server
import ssl
import sys
import time

CERT, KEY, MODE, REQUEST_LOG = sys.argv[1:5]
CAP = 262144


def padded(size):
    head = b'{"tag_name": "v1.4.0", "pad": "'
    tail = b'"}'
    return head + b"x" * (size - len(head) - len(tail)) + tail


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with open(REQUEST_LOG, "a") as log:
            log.write(self.requestline + "\n")
            for name in ("User-Agent", "Accept"):
                log.write("%s: %s\n" % (name, self.headers.get(name, "")))
        if MODE == "hang":
            time.sleep(3600)
        elif MODE == "good":
            self.answer(200, b'{"id": 7, "assets": [{"tag_name": "v9.9.9"}], "tag_name": "v1.4.0"}')
        elif MODE == "exact":
            self.answer(200, padded(CAP))
        elif MODE == "large":
            self.answer(200, padded(CAP + 1))
        elif MODE == "redirect":
            self.answer(301, b"moved", [("Location", "https://127.0.0.1:%d/elsewhere" % self.server.server_port)])
        else:
            self.answer(404, b'{"message": "Not Found"}')


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(CERT, KEY)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_port, flush=True)
server.serve_forever()

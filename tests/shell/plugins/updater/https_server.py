#!/usr/bin/env python3
"""Loopback HTTPS server for the updater tests.

usage: https_server.py CERT KEY ROUTES_JSON REQUEST_LOG

Listens on 127.0.0.1 on a free port and prints the port on its first line.
ROUTES_JSON is read again for every request, so a test can change the
answers while the server runs. Each route maps a path to
  {"status": 200, "body": "text" | "body_file": "/path", "headers": {...},
   "delay": seconds, "chunks": n, "endless": true, "stall": "head" | "body"}
"endless" streams chunks without end; "stall" stops sending before the head,
or after the head and half the body, until the client goes away.
Every request is appended to REQUEST_LOG as one JSON line.
The server ends when its standard input closes (the test ends).
"""
import json
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

cert, key, routes_path, log_path = sys.argv[1:5]
log_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with log_lock, open(log_path, "a") as log:
            log.write(json.dumps({"path": self.path, "headers": dict(self.headers.items())}) + "\n")
        with open(routes_path) as f:
            routes = json.load(f)
        route = routes.get(self.path, {"status": 404, "body": "not found"})
        if "body_file" in route:
            with open(route["body_file"], "rb") as f:
                body = f.read()
        else:
            body = route.get("body", "").encode()
        time.sleep(route.get("delay", 0))
        stall = route.get("stall")
        if stall == "head":
            self.wait_for_client_to_leave()
            return
        self.send_response(route.get("status", 200))
        headers = route.get("headers", {})
        for name, value in headers.items():
            self.send_header(name, value)
        if route.get("endless"):
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            block = b"\0" * 65536
            try:
                while True:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(block), block))
            except OSError:
                self.close_connection = True
            return
        chunks = route.get("chunks", 0)
        if chunks:
            # Chunked transfer: no Content-Length at all.
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            size = max(1, -(-len(body) // chunks))
            for i in range(0, len(body), size):
                part = body[i:i + size]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                self.wfile.flush()
                time.sleep(0.02)
            self.wfile.write(b"0\r\n\r\n")
            return
        if "Content-Length" not in headers:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if route.get("status", 200) in (204, 304):
            return
        if stall == "body":
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.wait_for_client_to_leave()
            return
        try:
            self.wfile.write(body)
        except OSError:  # the client gave up on the body
            self.close_connection = True

    def wait_for_client_to_leave(self):
        self.close_connection = True
        try:
            self.rfile.read(1)
        except OSError:
            pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(server.server_address[1], flush=True)
sys.stdin.read()
server.shutdown()

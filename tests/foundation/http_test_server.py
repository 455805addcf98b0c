#!/usr/bin/env python3
"""HTTP server for the tests of the HTTP helpers. Prints "LISTENING <port>" once it accepts.

  POST /upload          401 without an Authorization header; else 200 with a JSON echo of the request
  ANY  /status/<code>   answers with that status
  GET  /slow/<ms>       answers 200 after <ms> milliseconds
  GET  /text/<codec>    a Korean text encoded with <codec> (utf-8, cp949) or invalid bytes (bad)
  GET  /file?cd=<v>     200 with a body and "Content-Disposition: <v>" (no header without cd)
  GET  /headers         a JSON echo of the request headers
  ANY  /big/<n>[/nolength]  200 with a JSON array of <n> bytes, with or without a Content-Length
"""
import json
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

KOREAN = "한글 텍스트 OK"


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    upload_count = 0

    def log_message(self, fmt, *args):
        pass

    def answer(self, code, body=b"", headers=None, send_body=True):
        self.send_response(code)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if send_body:
            self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def route(self, send_body=True):
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.strip("/").split("/")
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        body = self.read_body()
        if parts[0] == "upload":
            Handler.upload_count += 1
            if "Authorization" not in self.headers:
                return self.answer(401, b"no credentials", {"WWW-Authenticate": 'Basic realm="up"'}, send_body)
            echo = {
                "count": Handler.upload_count,
                "auth": self.headers.get("Authorization"),
                "contentType": self.headers.get("Content-Type"),
                "reqData": self.headers.get("req_data"),
                "bodyHex": body.hex(),
                "ok": "완료",
            }
            return self.answer(200, json.dumps(echo, ensure_ascii=False).encode("utf-8"), None, send_body)
        if parts[0] == "status":
            code = int(parts[1])
            return self.answer(code, ("status %d" % code).encode(), None, send_body)
        if parts[0] == "slow":
            time.sleep(int(parts[1]) / 1000.0)
            return self.answer(200, b"late", None, send_body)
        if parts[0] == "text":
            data = b"\xff\xfe\xff" if parts[1] == "bad" else KOREAN.encode(parts[1])
            return self.answer(200, data, {"Content-Type": "text/plain"}, send_body)
        if parts[0] == "file":
            headers = {"Content-Disposition": query["cd"][0]} if "cd" in query else {}
            return self.answer(200, b"file-body\x00\x01", headers, send_body)
        if parts[0] == "big":
            size = max(2, int(parts[1]))
            data = b"[" + b" " * (size - 2) + b"]"
            if len(parts) > 2 and parts[2] == "nolength":
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
                self.close_connection = True
                try:
                    for at in range(0, len(data), 65536):
                        self.wfile.write(data[at:at + 65536])
                except OSError:
                    pass  # the client went away at its bound
                return None
            try:
                return self.answer(200, data, None, send_body)
            except OSError:
                return None
        if parts[0] == "headers":
            echo = {k: v for k, v in self.headers.items()}
            return self.answer(200, json.dumps(echo).encode(), None, send_body)
        return self.answer(404, b"not found", None, send_body)

    def do_GET(self):
        self.route()

    def do_POST(self):
        self.route()

    def do_HEAD(self):
        self.route(send_body=False)


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    print("LISTENING %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

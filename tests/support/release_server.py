#!/usr/bin/env python3
"""A local release server for the download and end-to-end tests (standard library only).

Serves the files of ROOT on 127.0.0.1 on a free port and prints the port on
the first line of its output; with CERT and KEY (PEM files) it speaks HTTPS. Files ending in .json have "{base}" replaced by
the server's address. Special paths:
  /status/<code>[/<path>]    answers <code> (403 with a JSON body), or with the file as body
  /redirect/<n>/<path>       a chain of n redirects ending at /<path>
  /redirect-to/<url>         one redirect to <url> (any scheme)
  /cut/<path>                the file's length announced, half sent, then closed
  /stall/<path>              half the file sent, then silence
  /chunked/<path>            the file in chunks, its length not announced
Every request is appended to ROOT/requests.log as "path<TAB>User-Agent<TAB>Accept".
"""
import http.server
import os
import sys
import time
import urllib.parse

ROOT = sys.argv[1]
SCHEME = "https" if len(sys.argv) > 3 else "http"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body, headers=()):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def file_bytes(self, rel):
        path = os.path.join(ROOT, urllib.parse.unquote(rel))
        with open(path, "rb") as f:
            data = f.read()
        if path.endswith(".json"):
            base = "%s://127.0.0.1:%d" % (SCHEME, self.server.server_port)
            data = data.replace(b"{base}", base.encode())
        return data

    def send_file(self, path):
        with open(path, "rb") as f:
            size = os.fstat(f.fileno()).st_size
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.wfile.flush()
            offset = 0
            while offset < size:  # large archives go out without being read whole
                offset += os.sendfile(self.connection.fileno(), f.fileno(), offset, size - offset)

    def do_GET(self):
        with open(os.path.join(ROOT, "requests.log"), "a") as log:
            log.write("%s\t%s\t%s\n" % (self.path, self.headers.get("User-Agent"), self.headers.get("Accept")))
        parts = self.path.lstrip("/").split("/", 1)
        head, rest = parts[0], parts[1] if len(parts) > 1 else ""
        try:
            if head == "status":
                code, _, body_file = rest.partition("/")
                body = b'{\n  "message": "API rate limit exceeded"\n}\n' if code == "403" else b"  no such thing  \n"
                if body_file:
                    body = self.file_bytes(body_file)
                return self.answer(int(code), body)
            if head == "redirect":
                n, target = rest.split("/", 1)
                where = "/redirect/%d/%s" % (int(n) - 1, target) if int(n) > 1 else "/" + target
                return self.answer(302, b"", [("Location", where)])
            if head == "redirect-to":
                return self.answer(302, b"", [("Location", urllib.parse.unquote(rest))])
            if head == "chunked":
                data = self.file_bytes(rest)
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for at in range(0, len(data), 65536):
                    piece = data[at : at + 65536]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.write(b"0\r\n\r\n")
                return
            if head in ("cut", "stall"):
                data = self.file_bytes(rest)
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data[: len(data) // 2])
                self.wfile.flush()
                if head == "stall":
                    time.sleep(30)
                self.close_connection = True
                return
            rel = self.path.lstrip("/")
            if rel.endswith(".json"):
                return self.answer(200, self.file_bytes(rel))
            return self.send_file(os.path.join(ROOT, urllib.parse.unquote(rel)))
        except (OSError, ValueError):
            return self.answer(404, b"404 page not found\n")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that gives up mid-answer is part of the tests


if __name__ == "__main__":
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) > 3:
        import ssl

        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_port, flush=True)
    server.serve_forever()

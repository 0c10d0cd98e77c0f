#!/usr/bin/env python3
"""MCP over HTTP (`quillix serve`, /mcp) beside the REST route it mirrors, on
the generated dictionary:

- `tools/call exact` POSTed to /mcp against GET /exact, the same words, each
  on one kept-alive connection, one request at a time, the two interleaved
  (median latency as the client sees it);
- the memory that 10,000 sessions opened and abandoned add to the server
  (resident set after them less before).

    bench/mcp_http.py [DICTIONARY_DIR]
"""
import json
import os
import socket
import statistics
import subprocess
import sys
import time
import urllib.parse

import benchlib

WORDS = 300
ROUNDS = 5
SESSIONS = 10000


class Connection:
    """One kept-alive HTTP/1.1 connection; answers read by Content-Length."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buf = b""

    def request(self, raw):
        self.sock.sendall(raw)
        while b"\r\n\r\n" not in self.buf:
            self.buf += self.sock.recv(65536)
        head, _, rest = self.buf.partition(b"\r\n\r\n")
        headers = {}
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            headers[name.strip().lower()] = value.strip()
        length = int(headers.get(b"content-length", b"0"))
        while len(rest) < length:
            rest += self.sock.recv(65536)
        self.buf = rest[length:]
        return int(head.split(b" ")[1]), headers, rest[:length]


def post(body, session=None):
    extra = f"Mcp-Session-Id: {session}\r\nMCP-Protocol-Version: 2025-11-25\r\n" if session else ""
    data = json.dumps(body, ensure_ascii=False).encode()
    return (f"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            f"Accept: application/json, text/event-stream\r\n{extra}Content-Length: {len(data)}\r\n\r\n"
            ).encode() + data


INITIALIZE = {"jsonrpc": "2.0", "id": 0, "method": "initialize",
              "params": {"protocolVersion": "2025-11-25", "capabilities": {}, "clientInfo": {"name": "b", "version": "1"}}}


def rss_kib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def measure(path, set_name):
    dbs = benchlib.database_files(path)
    words = [("ko-en", w) for w in benchlib.group_words(dbs, "ko-en", 7, 3, WORDS // 2)]
    words += [("en-ko", w) for w in benchlib.group_words(dbs, "en-ko", 7, 3, WORDS // 2, letters="a-z")]
    if not words:
        sys.exit(f"no words in {path}")
    port = benchlib.free_port()
    quillix = os.path.join(benchlib.BUILD, "quillix")
    server = subprocess.Popen([quillix, "--db", path, "serve", "--port", str(port)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        for _ in range(200):
            try:
                Connection(port).request(b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                break
            except OSError:
                time.sleep(0.05)
        rest, mcp = Connection(port), Connection(port)
        status, headers, _ = mcp.request(post(INITIALIZE))
        session = headers[b"mcp-session-id"].decode()
        mcp.request(post({"jsonrpc": "2.0", "method": "notifications/initialized"}, session))
        calls = []
        for i, (group, term) in enumerate(words):
            q = urllib.parse.urlencode({"group": group, "term": term})
            calls.append((f"GET /exact?{q} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode(),
                          post({"jsonrpc": "2.0", "id": i + 1, "method": "tools/call",
                                "params": {"name": "exact", "arguments": {"group": group, "term": term}}}, session)))
        times = {"rest": [], "mcp": []}
        for round_ in range(ROUNDS + 1):  # the first round warms up
            for get, call in calls:
                for name, conn, raw in (("rest", rest, get), ("mcp", mcp, call)):
                    start = time.perf_counter()
                    status, _, body = conn.request(raw)
                    took = time.perf_counter() - start
                    if status != 200 or (name == "mcp" and b'"isError"' in body):
                        sys.exit(f"{name} failed: {status} {body[:200]!r}")
                    if round_:
                        times[name].append(took * 1e6)
        rest_us, mcp_us = statistics.median(times["rest"]), statistics.median(times["mcp"])
        benchlib.log(f"{set_name}: {len(words)} words x {ROUNDS}: REST /exact median {rest_us:.1f} us, "
                     f"MCP tools/call exact median {mcp_us:.1f} us")
        benchlib.row(f"MCP tools/call exact over HTTP, one kept-alive connection (median, {set_name})", mcp_us, "us",
                     "REST /exact, one kept-alive connection", rest_us, "<=1.5")

        before = rss_kib(server.pid)
        opener = Connection(port)
        for _ in range(SESSIONS):
            status, _, _ = opener.request(post(INITIALIZE))
            if status != 200:
                sys.exit(f"initialize failed: {status}")
        after = rss_kib(server.pid)
        benchlib.log(f"{set_name}: RSS {before} KiB before {SESSIONS} abandoned sessions, {after} KiB after")
        benchlib.row(f"MCP over HTTP: memory added by {SESSIONS:,} abandoned sessions ({set_name})",
                     (after - before) / 1024, "MiB", target="<=16")
    finally:
        server.terminate()
        server.wait()


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else benchlib.generated_set()
    measure(path, benchlib.GENERATED)


if __name__ == "__main__":
    main()

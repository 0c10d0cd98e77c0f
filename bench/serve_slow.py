#!/usr/bin/env python3
"""Median latency of lookups on one kept-alive connection to `quillix serve`,
quick ones and ones that outrun the I/O thread's 2 ms budget, for setting
two builds side by side (they are not a row of `make bench`: the figure is
the difference between two programs).

    bench/serve_slow.py QUILLIX DB_DIR       (e.g. build/quillix /work/bench-data/gen)
"""
import http.client
import socket
import statistics
import subprocess
import sys
import time

QUERIES = [
    "/exact?group=en-ko&term=water",
    "/meaning?group=en-ko&query=water&limit=3",
    "/meaning?group=en-ko&query=river%20bank&limit=5",
    "/meaning?group=en-ko&query=water",
    "/prefix?group=en-ko&term=wa&limit=5",
    "/prefix?group=en-ko&term=wat",
]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main(binary, db):
    port = free_port()
    server = subprocess.Popen([binary, "--db", db, "serve", "--port", str(port)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            try:
                c = http.client.HTTPConnection("127.0.0.1", port)
                c.request("GET", "/healthz")
                c.getresponse().read()
                break
            except OSError:
                time.sleep(0.05)
        time.sleep(3)  # the headwords and the language data load in the background
        c = http.client.HTTPConnection("127.0.0.1", port)
        for q in QUERIES:
            for _ in range(3):
                c.request("GET", q)
                c.getresponse().read()
            times = []
            for _ in range(31):
                t0 = time.perf_counter()
                c.request("GET", q)
                r = c.getresponse()
                r.read()
                times.append((time.perf_counter() - t0) * 1000)
            print(f"{q:55s} {r.status} median {statistics.median(times):7.2f} ms")
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

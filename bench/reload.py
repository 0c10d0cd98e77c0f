#!/usr/bin/env python3
"""`quillix serve` reloading its dictionaries under load: wrk keeps 16
connections busy with /exact while the served folder gains and loses one of
the generated set's files and the server gets a hang-up, 20 times (each
after the one before has answered). Every request must be answered with 200
and no connection may drop.

    bench/reload.py
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

import benchlib

RELOADS = 20
CONNECTIONS = 16


def wait_healthy(port, server):
    for _ in range(500):
        if server.poll() is not None:
            sys.exit("quillix serve ended before it answered")
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/healthz", timeout=1) as r:
                if r.status == 200:
                    return
        except OSError:
            time.sleep(0.02)
    sys.exit("quillix serve did not answer /healthz")


def main():
    gen = benchlib.generated_set()
    files = benchlib.database_files(gen)
    group, word = benchlib.sqlite_column(files[0], "SELECT dictionary_group_id, normalized_headword FROM entries "
                                                   "WHERE id = 1000")[0].split("|")
    with tempfile.TemporaryDirectory(prefix="quillix-reload-") as work:
        served = os.path.join(work, "dicts")
        os.makedirs(served)
        for f in files[:-1]:
            os.symlink(f, os.path.join(served, os.path.basename(f)))
        extra = os.path.join(served, os.path.basename(files[-1]))
        port = benchlib.free_port()
        out = open(os.path.join(work, "out"), "w+")
        err = open(os.path.join(work, "err"), "w+")
        server = subprocess.Popen([os.path.join(benchlib.BUILD, "quillix"), "--db", served, "serve", "--port",
                                   str(port)], stdout=out, stderr=err)
        try:
            wait_healthy(port, server)
            url = f"http://127.0.0.1:{port}/exact?" + urllib.parse.urlencode({"group": group, "term": word})
            # wrk runs until the reloads are done (an interrupt makes it report).
            wrk = subprocess.Popen(["wrk", "-t", "2", "-c", str(CONNECTIONS), "-d", "300s", url],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            time.sleep(1)
            for i in range(RELOADS):
                if i % 2 == 0:
                    os.symlink(files[-1], extra)
                else:
                    os.remove(extra)
                server.send_signal(signal.SIGHUP)
                # The next change once this reload has answered.
                for _ in range(3000):
                    out.seek(0)
                    err.seek(0)
                    if out.read().count("reloaded the dictionaries") + err.read().count("reload failed") > i:
                        break
                    time.sleep(0.01)
                time.sleep(0.2)
            wrk.send_signal(signal.SIGINT)
            report = wrk.communicate()[0]
        finally:
            server.send_signal(signal.SIGTERM)
            server.wait(timeout=10)
        benchlib.log(report)
        out.seek(0)
        reloaded = out.read().count("reloaded the dictionaries")
        err.seek(0)
        failed_reloads = err.read().count("reload failed")
    m = re.search(r"(\d+) requests in", report)
    answered = int(m.group(1)) if m else 0
    non200 = re.search(r"Non-2xx or 3xx responses: (\d+)", report)
    sock = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", report)
    failed = (int(non200.group(1)) if non200 else 0) + (sum(int(x) for x in sock.groups()) if sock else 0)
    benchlib.log(f"reload: {answered} requests, {failed} failed, {reloaded} reloads done, {failed_reloads} failed")
    if reloaded != RELOADS:
        sys.exit(f"{reloaded} of {RELOADS} reloads reported done")
    benchlib.row(f"REST /exact answered across {RELOADS} reloads, {CONNECTIONS} connections (generated)", answered,
                 "requests")
    benchlib.row(f"REST /exact failed or dropped across {RELOADS} reloads, {CONNECTIONS} connections (generated)",
                 failed, "requests", target="<=0")


if __name__ == "__main__":
    main()

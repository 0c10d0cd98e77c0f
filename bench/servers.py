#!/usr/bin/env python3
"""The front ends beside their in-process references, from the scripts that
measure each one: bench/serve.sh (REST), build/mcp_bench (MCP over stdio) and
bench/download_bench.sh (download and extraction against curl + unzip). Each
script's own report goes to the log; its figures become table rows.

    bench/servers.py [rest|mcp|download ...]   (default: all three)
"""
import os
import re
import subprocess
import sys

import benchlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Download archive size in MiB: large enough to measure throughput, small
# enough to keep `make bench` short.
DOWNLOAD_MIB = os.environ.get("QUILLIX_BENCH_DOWNLOAD_MIB", "256")


def report(argv, env=None):
    """Runs argv from the repository root; returns its output, which also
    goes to the log (stderr)."""
    proc = subprocess.run(argv, cwd=ROOT, env=env, capture_output=True, text=True)
    benchlib.log(proc.stdout + proc.stderr)
    if proc.returncode != 0:
        sys.exit(f"failed ({proc.returncode}): {' '.join(argv)}")
    return proc.stdout


def number(pattern, text):
    m = re.search(pattern, text)
    if not m:
        sys.exit(f"no match for {pattern!r} in the report")
    return float(m.group(1).replace(",", ""))


def rest():
    out = report(["bash", "bench/serve.sh", benchlib.BUILD, benchlib.generated_set()])
    benchlib.row("REST /healthz, 500 idle connections open (max of 50)",
                 number(r"/healthz latency .*max ([0-9.]+) ms", out), "ms", target="<=100")
    answers = re.search(r"== 2\.(?s:.*?)answers: (\d+), not 200: (\d+), socket errors: (\d+)", out)
    if not answers:
        sys.exit("no answer count in the serve.sh report")
    benchlib.row("REST 20,000 /exact over 64 connections: not 200 or failed", int(answers.group(2)) +
                 int(answers.group(3)), "answers", target="<=0")
    benchlib.row("REST /exact throughput, 64 connections", number(r"server /exact: ([0-9,.]+) req/s", out),
                 "lookups/s", "in-process lookup::Find, same words, best thread count",
                 number(r"in-process lookups: ([0-9,.]+) /s", out), ">=0.8")
    benchlib.row("REST /exact throughput, 64 connections", number(r"server /exact: ([0-9,.]+) req/s", out),
                 "lookups/s", "in-process lookup::Find, 1 or 2 threads",
                 number(r"in-process lookups on 1 or 2 threads: ([0-9,.]+) /s", out))
    for pct in ("50", "99"):
        benchlib.row(f"REST /exact latency p{pct}, 64 connections", number(rf"/exact latency {pct}%: ([0-9.]+) ms", out),
                     "ms")
    benchlib.row("REST server peak RSS", number(r"server peak RSS after all runs: ([0-9.]+) MiB", out), "MiB")


def mcp():
    env = dict(os.environ, QUILLIX_BENCH_DB=os.path.join(benchlib.BUILD, "sample"),
               QUILLIX_BIN=os.path.join(benchlib.BUILD, "quillix"))
    out = report([os.path.join(benchlib.BUILD, "mcp_bench")], env)
    find = number(r"in-process lookup::Find\s+median\s+([0-9.]+) us", out)
    benchlib.row("MCP exact tool call over stdio (median)", number(r"tool call over stdio\s+median\s+([0-9.]+) us", out),
                 "us", "in-process lookup::Find", find)
    benchlib.row("MCP protocol cost per call (median)", number(r"protocol adds per call\s+([0-9.-]+) us", out), "us",
                 target="<=200")


def download():
    env = dict(os.environ, RUNS="2", WORK=os.path.join(benchlib.DATA, "download"))
    out = report(["bash", "bench/download_bench.sh", DOWNLOAD_MIB], env)
    ours = number(r"best: quillix ([0-9.]+) s", out)
    ref = number(r"curl\+unzip ([0-9.]+) s", out)
    benchlib.row(f"download + extract, {DOWNLOAD_MIB} MiB archive (best of 2)", ours, "s", "curl -o + unzip", ref,
                 "<=1.1")
    benchlib.row("download peak RSS", number(r"peak RSS ([0-9]+) MiB \(target", out), "MiB", target="<=64")


def main():
    benches = {"rest": rest, "mcp": mcp, "download": download}
    for name in sys.argv[1:] or benches:
        benches[name]()


if __name__ == "__main__":
    main()

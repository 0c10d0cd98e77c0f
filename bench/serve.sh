#!/usr/bin/env bash
# The REST server under load, on a generated dictionary:
#   1. /healthz latency while 500 idle keep-alive connections are open
#      (target: under 100 ms);
#   2. 20,000 /exact requests over 64 connections with wrk: every answer
#      200, none lost, and the server's peak resident set size;
#   3. /exact throughput (wrk, 64 connections, 10 s) next to the in-process
#      rate of the same words through the lookup layer (rest_exact_bench: the
#      best from 1 thread up to one per core; also the better of 1 and 2
#      threads) in the same run (target: at least 80% of the best), and the
#      median and 99th percentile latency of that run.
#
# Usage: bench/serve.sh [BUILD_DIR] [DATA_DIR]
#   BUILD_DIR  default build (needs quillix, gen_dict and rest_exact_bench)
#   DATA_DIR   default /tmp/quillix-bench-1m; generated with gen_dict when empty
# Needs: wrk, sqlite3, python3.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
data=${2:-/tmp/quillix-bench-1m}
work=$(mktemp -d)
server_pid=

. "$root/bench/serve_lib.sh"
trap serve_cleanup EXIT
serve_need quillix gen_dict rest_exact_bench
serve_data

# The word list: about 2,000 headwords spread over every file and group.
serve_words 1499 700 7
python3 - "$work/words.tsv" "$work/paths.txt" <<'PY'
import sys, urllib.parse
with open(sys.argv[1], encoding="utf-8") as f, open(sys.argv[2], "w") as out:
    for line in f:
        group, term = line.rstrip("\n").split("\t", 1)
        out.write("/exact?" + urllib.parse.urlencode({"group": group, "term": term}) + "\n")
PY
echo "words: $(wc -l <"$work/paths.txt")"

serve_start

echo
echo "== 1. /healthz with 500 idle keep-alive connections"
python3 - "$port" <<'PY'
import socket, statistics, sys, time
port = int(sys.argv[1])
req = b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
idle = []
for _ in range(500):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(req)
    s.recv(4096)
    idle.append(s)  # answered once, then left open and silent
times = []
for _ in range(50):
    t0 = time.perf_counter()
    with socket.create_connection(("127.0.0.1", port)) as s:
        s.sendall(req)
        assert s.recv(4096).startswith(b"HTTP/1.1 200")
    times.append((time.perf_counter() - t0) * 1000)
print(f"open idle connections: {len(idle)}")
print(f"/healthz latency over 50 requests: median {statistics.median(times):.2f} ms, "
      f"max {max(times):.2f} ms (target < 100 ms)")
for s in idle:
    s.close()
PY

cat >"$work/paths.lua" <<'LUA'
-- Cycles through the word list; each thread stops after its share of
-- `quota` answers and counts those that are not 200.
local threads = {}
function setup(thread)
  table.insert(threads, thread)
end
function init(args)
  paths = {}
  for line in io.lines(args[1]) do paths[#paths + 1] = line end
  quota = tonumber(args[2]) or 0
  marker = args[3]
  i, answers, bad = math.random(#paths), 0, 0
end
function request()
  i = i % #paths + 1
  return wrk.format("GET", paths[i])
end
function response(status, headers, body)
  answers = answers + 1
  if status ~= 200 then bad = bad + 1 end
  if quota > 0 and answers == quota then
    if marker then
      local f = io.open(marker, "a")
      f:write("done\n")
      f:close()
    end
    wrk.thread:stop()
  end
end
function done(summary, latency, requests)
  local a, b = 0, 0
  for _, t in ipairs(threads) do
    a = a + t:get("answers")
    b = b + t:get("bad")
  end
  io.write(string.format("answers: %d, not 200: %d, socket errors: %d\n", a, b,
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout))
end
LUA

echo
echo "== 2. 20,000 /exact requests over 64 connections"
# wrk has no request count: each of its 2 threads stops at 10,000 answers
# (answers in flight on its other connections at that moment still count).
# wrk waits out its duration even when every thread has stopped; an
# interrupt once both threads are done makes it report at once.
start=$(date +%s.%N)
wrk -t2 -c64 -d300s -s "$work/paths.lua" "http://127.0.0.1:$port" -- "$work/paths.txt" 10000 "$work/done" \
  >"$work/wrk2.txt" &
wrk_pid=$!
while kill -0 $wrk_pid 2>/dev/null && [[ $(cat "$work/done" 2>/dev/null | wc -l) -lt 2 ]]; do sleep 0.1; done
kill -INT $wrk_pid 2>/dev/null || true
wait $wrk_pid || true
python3 -c 'import sys, time; print(f"wall time: {time.time() - float(sys.argv[1]):.1f} s")' "$start"
grep -E "answers|Latency" "$work/wrk2.txt"
echo "server peak RSS: $(awk '/VmHWM/ {printf "%.1f MiB", $2 / 1024}' /proc/$server_pid/status)"

echo
echo "== 3. /exact throughput against the in-process lookup rate"
server_rate=$(wrk -t2 -c64 -d10s --latency -s "$work/paths.lua" "http://127.0.0.1:$port" -- "$work/paths.txt" 0 |
  tee "$work/wrk3.txt" | awk '/Requests\/sec/ {print $2}')
grep -E "answers|Latency" "$work/wrk3.txt"
# wrk writes latencies as 812.00us, 3.21ms or 1.02s.
awk '$1 == "50%" || $1 == "99%" {
  v = $2; unit = v; sub(/[0-9.]+/, "", unit); sub(/[a-z]+$/, "", v)
  printf "/exact latency %s: %.2f ms\n", $1, v * (unit == "us" ? 0.001 : unit == "s" ? 1000 : 1)
}' "$work/wrk3.txt"
QUILLIX_BENCH_DB=$data QUILLIX_BENCH_WORDS=$work/words.tsv "$build/rest_exact_bench" \
  --benchmark_min_time=5 --benchmark_out="$work/inproc.json" --benchmark_out_format=json >/dev/null
python3 - "$server_rate" "$work/inproc.json" <<'PY'
import json, sys
server = float(sys.argv[1])
runs = json.load(open(sys.argv[2]))["benchmarks"]
best = max(runs, key=lambda b: b["lookups_per_s"])
two = max(b["lookups_per_s"] for b in runs if b["threads"] <= 2)
print(f"server /exact: {server:,.0f} req/s; in-process lookups: {best['lookups_per_s']:,.0f} /s "
      f"({best['threads']} threads); ratio {100 * server / best['lookups_per_s']:.0f}% (target >= 80%)")
print(f"in-process lookups on 1 or 2 threads: {two:,.0f} /s; ratio {100 * server / two:.0f}%")
PY
echo "server peak RSS after all runs: $(awk '/VmHWM/ {printf "%.1f MiB", $2 / 1024}' /proc/$server_pid/status)"

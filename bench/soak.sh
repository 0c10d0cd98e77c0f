#!/usr/bin/env bash
# `serve` under steady load for a few minutes, its resident set size and open
# descriptors sampled every few seconds: both must stay flat.
#
# The load (wrk, two instances at once):
#   - keep-alive connections cycling through /exact (most), /prefix,
#     /meaning, /groups and /healthz with real words, and answers of every
#     error kind (404, 301 redirects, 400 for missing parameters);
#   - a few connections that close after every answer ("Connection: close"),
#     so that descriptors are opened and closed all the time.
# Samples are taken from /proc/PID/status (VmRSS; Threads, shown only) and
# /proc/PID/fd. The start
# figure is the first sample after a warm-up (caches and allocator arenas
# fill while the first requests come in); the end figure is the last sample
# under load. The descriptor count is also compared with the load stopped,
# before and after: every connection of the run must be closed by then.
#
# Usage: bench/soak.sh [BUILD_DIR] [DATA_DIR]
#   BUILD_DIR  default build (needs quillix and gen_dict)
#   DATA_DIR   default /tmp/quillix-bench-1m; generated with gen_dict when empty
# Settings (environment): SOAK_SECONDS (180), SOAK_SAMPLE (5 s between
# samples), SOAK_WARMUP (20 s), SOAK_RSS_TOLERANCE (percent the end may be
# above the start, 10), SOAK_FD_TOLERANCE (descriptors the end may be above
# the start under load, 4; with the load stopped it must be 0).
# Needs: wrk, sqlite3, python3. Exit status 1 when a figure grew too much.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
data=${2:-/tmp/quillix-bench-1m}
seconds=${SOAK_SECONDS:-180}
every=${SOAK_SAMPLE:-5}
warmup=${SOAK_WARMUP:-20}
rss_tolerance=${SOAK_RSS_TOLERANCE:-10}
fd_tolerance=${SOAK_FD_TOLERANCE:-4}
work=$(mktemp -d)
server_pid=
load_pids=()

. "$root/bench/serve_lib.sh"
cleanup() {
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  serve_cleanup
}
trap cleanup EXIT
serve_need quillix gen_dict
((seconds > warmup + 2 * every)) || die "SOAK_SECONDS must exceed SOAK_WARMUP + 2 * SOAK_SAMPLE"
serve_data

# The request list: real words for every lookup, and the error answers.
serve_words 4999 200 11
python3 - "$work/words.tsv" "$work/paths.txt" <<'PY'
import sys, urllib.parse
q = urllib.parse.urlencode
with open(sys.argv[1], encoding="utf-8") as f, open(sys.argv[2], "w") as out:
    for n, line in enumerate(f):
        group, term = line.rstrip("\n").split("\t", 1)
        out.write(f"/exact?{q({'group': group, 'term': term})}\n")
        if n % 3 == 0:
            out.write(f"/prefix?{q({'group': group, 'term': term[:2], 'limit': 5})}\n")
        if n % 8 == 0:
            out.write(f"/meaning?{q({'group': group, 'query': term.split()[0], 'limit': 3})}\n")
        if n % 25 == 0:
            out.write("/groups\n/healthz\n/nowhere\n//exact/./?term=x\n/exact?group=ko-en\n")
PY
echo "request paths: $(wc -l <"$work/paths.txt")"

cat >"$work/paths.lua" <<'LUA'
-- Cycles through the path list; counts answers by status class.
local threads = {}
function setup(thread)
  table.insert(threads, thread)
end
function init(args)
  paths = {}
  for line in io.lines(args[1]) do paths[#paths + 1] = line end
  i = math.random(#paths)
  ok, redirects, client, server = 0, 0, 0, 0
end
function request()
  i = i % #paths + 1
  return wrk.format("GET", paths[i])
end
function response(status, headers, body)
  if status < 300 then ok = ok + 1
  elseif status < 400 then redirects = redirects + 1
  elseif status < 500 then client = client + 1
  else server = server + 1 end
end
function done(summary, latency, requests)
  local t = {0, 0, 0, 0}
  for _, th in ipairs(threads) do
    t[1] = t[1] + th:get("ok"); t[2] = t[2] + th:get("redirects")
    t[3] = t[3] + th:get("client"); t[4] = t[4] + th:get("server")
  end
  io.write(string.format("answers 2xx %d, 3xx %d, 4xx %d, 5xx %d; socket errors %d\n", t[1], t[2], t[3], t[4],
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout))
end
LUA

serve_start

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$server_pid/status"; }
threads() { awk '/^Threads:/ {print $2}' "/proc/$server_pid/status"; }
fds() { ls "/proc/$server_pid/fd" | wc -l; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f MiB", k / 1024}'; }

idle_fds_before=$(fds)
echo "server pid $server_pid on port $port; idle: $(mib "$(rss_kib)"), $idle_fds_before descriptors, $(threads) threads"
echo "load for $seconds s, a sample every $every s (warm-up $warmup s)"
url="http://127.0.0.1:$port"
wrk -t1 -c16 -d"${seconds}s" -s "$work/paths.lua" "$url" -- "$work/paths.txt" >"$work/keepalive.txt" &
load_pids+=($!)
wrk -t1 -c4 -d"${seconds}s" -H "Connection: close" -s "$work/paths.lua" "$url" -- "$work/paths.txt" \
  >"$work/close.txt" &
load_pids+=($!)

start_rss= start_fds= max_rss=0 max_fds=0 end_rss= end_fds=
began=$(date +%s)
printf '%8s %12s %6s %8s\n' "time/s" "RSS" "fds" "threads"
while :; do
  sleep "$every"
  elapsed=$(($(date +%s) - began))
  ((elapsed < seconds)) || break
  kill -0 "$server_pid" 2>/dev/null || die "the server ended under load: $(cat "$work/serve.err")"
  rss=$(rss_kib) n=$(fds)
  printf '%8d %12s %6d %8d\n' "$elapsed" "$(mib "$rss")" "$n" "$(threads)"
  ((elapsed < warmup)) && continue
  [[ -z $start_rss ]] && start_rss=$rss start_fds=$n
  end_rss=$rss end_fds=$n
  ((rss > max_rss)) && max_rss=$rss
  ((n > max_fds)) && max_fds=$n
done
for pid in "${load_pids[@]}"; do wait "$pid" || die "wrk failed"; done
load_pids=()
sleep 2
idle_fds_after=$(fds)

echo
echo "keep-alive load: $(grep -E '^answers' "$work/keepalive.txt")"
echo "closing load:    $(grep -E '^answers' "$work/close.txt")"
echo "requests/s:      $(awk '/Requests\/sec/ {print $2}' "$work/keepalive.txt") keep-alive," \
  "$(awk '/Requests\/sec/ {print $2}' "$work/close.txt") closing"
echo "RSS under load:  start $(mib "$start_rss"), end $(mib "$end_rss"), max $(mib "$max_rss")"
echo "fds under load:  start $start_fds, end $end_fds, max $max_fds"
echo "fds idle:        before $idle_fds_before, after $idle_fds_after"
echo "threads idle:    after $(threads)"

status=0
if ((end_rss * 100 > start_rss * (100 + rss_tolerance))); then
  echo "FAIL: RSS grew by more than $rss_tolerance%" >&2
  status=1
fi
if ((end_fds > start_fds + fd_tolerance)); then
  echo "FAIL: descriptors under load grew by more than $fd_tolerance" >&2
  status=1
fi
if ((idle_fds_after != idle_fds_before)); then
  echo "FAIL: $((idle_fds_after - idle_fds_before)) descriptors left open after the load" >&2
  status=1
fi
((status == 0)) && echo "flat: RSS and descriptors within tolerance"
exit $status

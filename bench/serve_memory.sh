#!/usr/bin/env bash
# The REST server's memory for large answers, on a generated dictionary:
#   1. one /prefix answer of 50,000 entries: the body's size next to the
#      growth of the server's peak resident set size (target: under 3x the
#      body; the lookup's rows and the body are the floor) and what the
#      server still holds once the answer is sent;
#   2. four clients that send the same request and never read: what the
#      server holds while their answers wait to be written, next to four
#      bodies.
#
# Usage: bench/serve_memory.sh [BUILD_DIR] [DATA_DIR]
#   BUILD_DIR  default build (needs quillix and gen_dict)
#   DATA_DIR   default /tmp/quillix-bench-300k; 300,000 entries generated
#              with gen_dict when empty (about a minute)
# Needs: sqlite3, python3 (and wrk, like the other serve scripts).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
data=${2:-/tmp/quillix-bench-300k}
work=$(mktemp -d)
server_pid=
target="/prefix?term=%25&limit=50000&group=ko-en"

# The answers' memory alone: without the language data, which a server
# otherwise loads in the background at start.
export QUILLIX_FORMS=off
. "$root/bench/serve_lib.sh"
trap serve_cleanup EXIT
serve_need quillix gen_dict
if ! ls "$data"/*.db >/dev/null 2>&1; then
  echo "generating 300,000 entries in $data ..."
  "$build/gen_dict" --out "$data" --entries 300000 >/dev/null
fi

mib() { awk -v k="$1" 'BEGIN {printf "%.1f MiB", k / 1024}'; }
status_kib() { awk -v f="$1:" '$1 == f {print $2}' /proc/$server_pid/status; }

echo "== 1. one answer: $target"
serve_start
base=$(status_kib VmHWM)
bytes=$(python3 - "$port" "$target" <<'PY'
import sys, urllib.request
with urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}{sys.argv[2]}", timeout=600) as r:
    print(len(r.read()))
PY
)
peak=$(status_kib VmHWM)
held=$(status_kib VmRSS)
python3 - "$bytes" "$base" "$peak" "$held" <<'PY'
import sys
body, base, peak, held = (int(x) for x in sys.argv[1:])
body_kib = body / 1024
print(f"body {body_kib / 1024:.1f} MiB; peak RSS {base / 1024:.1f} -> {peak / 1024:.1f} MiB, "
      f"growth {(peak - base) / body_kib:.2f}x the body (target < 3); RSS after the answer {held / 1024:.1f} MiB")
PY
serve_stop

echo
echo "== 2. four clients that do not read"
serve_start
python3 - "$port" "$target" "$bytes" "$server_pid" <<'PY'
import socket, sys, time
port, target, body, pid = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
def rss_mib():
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
socks = []
for _ in range(4):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect(("127.0.0.1", port))
    s.sendall(f"GET {target} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
    socks.append(s)
# An answer is built once its first bytes reach the client.
def answered(s):
    try:
        return len(s.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT)) > 0
    except BlockingIOError:
        return False
deadline = time.time() + 600
while not all(answered(s) for s in socks) and time.time() < deadline:
    time.sleep(0.5)
time.sleep(1)
print(f"held while unread: {rss_mib():.1f} MiB; four bodies: {4 * body / 2**20:.1f} MiB")
PY
echo "server peak RSS: $(mib "$(status_kib VmHWM)")"

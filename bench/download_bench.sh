#!/usr/bin/env bash
# Downloads and extracts a large generated archive (default 1 GiB, deflated
# .db entries) from the local release server, and compares in the same run:
#   - quillix download: wall time, throughput and peak resident memory;
#   - the reference `curl -o` followed by `unzip` of the same archive;
#   - `groups` start-up of BEFORE (a quillix built without this code, when
#     given) and of build/quillix, with hyperfine.
# Usage: bench/download_bench.sh [size-MiB]   (env: BEFORE=/path/to/old/quillix, WORK=dir, RUNS=n)
set -euo pipefail
cd "$(dirname "$0")/.."
size_mb=${1:-1024}
work=${WORK:-/tmp/quillix-download-bench}
runs=${RUNS:-3}
q=build/quillix
mkdir -p "$work/root/files"

archive=$work/root/files/big.zip
if [ ! -f "$archive" ] || [ "$(cat "$work/size" 2>/dev/null)" != "$size_mb" ]; then
  echo "generating a ${size_mb} MiB archive ..."
  python3 - "$archive" "$size_mb" <<'PY'
import os, random, sys, zipfile
path, size_mb = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
text = b"".join(b"headword %d definition text of a dictionary entry; " % i for i in range(2000))
with zipfile.ZipFile(path, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    entry = 0
    while os.path.getsize(path) < size_mb << 20:
        with z.open("dicts/part%02d.db" % entry, "w", force_zip64=True) as f:
            for _ in range(2048):  # 256 MiB of input per entry, about half of it random
                f.write(rng.randbytes(64 << 10))
                f.write(text[: 64 << 10])
        entry += 1
PY
  echo "$size_mb" > "$work/size"
fi
bytes=$(stat -c %s "$archive")
sum=$(sha256sum "$archive" | cut -d' ' -f1)
cat > "$work/root/release.json" <<JSON
{"assets": [{"name": "big.zip", "browser_download_url": "{base}/files/big.zip", "size": $bytes, "digest": "sha256:$sum"}]}
JSON

python3 tests/support/release_server.py "$work/root" > "$work/port" &
server=$!
trap 'kill $server 2>/dev/null || true; rm -rf "$work/ours" "$work/ref"' EXIT
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
base="http://127.0.0.1:$(head -n1 "$work/port")"

mbps() { python3 -c "print(f'{$bytes / $1 / 1048576:.0f}')"; }
best_ours=999999 best_ref=999999 peak=0
for run in $(seq "$runs"); do
  rm -rf "$work/ours" "$work/ref"; mkdir -p "$work/ours" "$work/ref"; sync
  /usr/bin/time -f "%e %M" -o "$work/time" "$q" download --release-api "$base/release.json" --name big \
    --out "$work/ours" > /dev/null
  read -r secs rss < "$work/time"
  echo "run $run quillix download: ${secs} s, $(mbps "$secs") MiB/s, peak RSS $((rss / 1024)) MiB"
  best_ours=$(python3 -c "print(min($best_ours, $secs))"); peak=$((rss > peak ? rss : peak))
  rm -rf "$work/ours"; sync
  /usr/bin/time -f "%e %M" -o "$work/time" bash -c \
    "curl -s -o '$work/ref/big.zip' '$base/files/big.zip' && unzip -q -o '$work/ref/big.zip' -d '$work/ref'"
  read -r secs rss < "$work/time"
  echo "run $run curl -o + unzip:     ${secs} s, $(mbps "$secs") MiB/s"
  best_ref=$(python3 -c "print(min($best_ref, $secs))")
done
echo "best: quillix $best_ours s ($(mbps "$best_ours") MiB/s), curl+unzip $best_ref s ($(mbps "$best_ref") MiB/s)," \
  "ratio $(python3 -c "print(f'{$best_ref / $best_ours:.2f}')")x; peak RSS $((peak / 1024)) MiB (target < 64)"

if [ -n "${BEFORE:-}" ]; then
  hyperfine -N --warmup 10 --runs 200 "$BEFORE --db build/sample groups" "$q --db build/sample groups"
fi

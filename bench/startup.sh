#!/usr/bin/env bash
# Start-up cost: `quillix groups` on the sample dictionary next to the sqlite3
# shell running the same group query on one of its databases, in one hyperfine
# run with warm-up. Prints hyperfine's table and the ratio quillix/sqlite3
# (target: within 1.5x).
#
# Usage: bench/startup.sh [BUILD_DIR]      (default: build)
# Needs: hyperfine, sqlite3, python3 or jq, and a built BUILD_DIR/quillix and
# BUILD_DIR/sample (ninja -C BUILD_DIR quillix sample).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
quillix=$build/quillix
sample=$build/sample
target=1.5

die() {
  echo "startup.sh: $*" >&2
  exit 1
}

command -v hyperfine >/dev/null || die "hyperfine is not installed (Debian: apt-get install hyperfine)"
command -v sqlite3 >/dev/null || die "the sqlite3 shell is not installed (Debian: apt-get install sqlite3)"
command -v python3 >/dev/null || command -v jq >/dev/null || die "python3 or jq is needed to compute the ratio"
[[ -x $quillix ]] || die "$quillix is missing: build it first (ninja -C $build quillix)"
[[ -f $sample/sample-1.db ]] || die "$sample/sample-1.db is missing: build it first (ninja -C $build sample)"
# The sample holds the groups en-ko and ko-en; a binary that does not list
# them does not answer `groups` yet.
if ! out=$("$quillix" --db "$sample" --output plain groups 2>&1) || [[ $out != *ko-en* ]]; then
  die "'$quillix --db $sample groups' does not list the sample's groups yet (got: ${out:0:200})"
fi

# hyperfine runs the commands without a shell (-N) and splits them like a
# shell would, so the paths are quoted for that.
q_quillix=$(printf '%q' "$quillix")
q_sample=$(printf '%q' "$sample")
q_db=$(printf '%q' "$sample/sample-1.db")
sql="SELECT dictionary_group_id FROM entries GROUP BY dictionary_group_id"

json=$(mktemp)
trap 'rm -f "$json"' EXIT

hyperfine -N --warmup 20 --min-runs 200 --export-json "$json" \
  -n "quillix groups" "$q_quillix --db $q_sample groups" \
  -n "sqlite3" "sqlite3 $q_db \"$sql\"" \
  -n "quillix groups (json)" "$q_quillix --db $q_sample --output json groups"

# One line per command: name, mean, median and standard deviation in ms.
table() {
  if command -v python3 >/dev/null; then
    python3 - "$json" <<'EOF'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f'{r["command"]}\t{r["mean"] * 1e3:.3f}\t{r["median"] * 1e3:.3f}\t{(r["stddev"] or 0) * 1e3:.3f}')
EOF
  else
    jq -r '.results[] | [.command, (.mean * 1e3), (.median * 1e3), ((.stddev // 0) * 1e3)] | @tsv' "$json"
  fi
}

echo
printf '%-24s %10s %10s %10s\n' "command" "mean ms" "median ms" "stddev ms"
mapfile -t rows < <(table)
declare -A mean median
for row in "${rows[@]}"; do
  IFS=$'\t' read -r name m med s <<<"$row"
  mean[$name]=$m
  median[$name]=$med
  printf '%-24s %10.3f %10.3f %10.3f\n' "$name" "$m" "$med" "$s"
done

# The verdict uses the medians: on a shared machine a few slow outliers move
# the means more than the programs do.
awk -v qm="${mean[quillix groups]}" -v sm="${mean[sqlite3]}" \
  -v q="${median[quillix groups]}" -v j="${median[quillix groups (json)]}" -v s="${median[sqlite3]}" \
  -v t="$target" '
BEGIN {
  r = q / s
  printf "\nratio quillix/sqlite3: %.2fx by median (json output: %.2fx), %.2fx by mean\n", r, j / s, qm / sm
  printf "target: within %.1fx by median: %s\n", t, (r <= t ? "met" : "NOT met")
}'

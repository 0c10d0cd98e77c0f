# Shared by the scripts that drive `quillix serve` (serve.sh, soak.sh,
# serve_memory.sh); they source it after setting build, data, work (a
# scratch folder) and server_pid (empty). Needs wrk, sqlite3 and python3.

die() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

# The clean-up at exit: the server stopped, the scratch folder removed.
serve_cleanup() {
  serve_stop
  rm -rf "$work"
}

# Fails unless the tools and the given binaries of $build are there.
serve_need() {
  local tool bin
  for tool in wrk sqlite3 python3; do
    command -v $tool >/dev/null || die "$tool is not installed (Debian: apt-get install $tool)"
  done
  for bin in "$@"; do
    [[ -x $build/$bin ]] || die "$build/$bin is missing: ninja -C $build $bin"
  done
}

# Generates 1,000,000 entries in $data unless it holds dictionaries.
serve_data() {
  if ! ls "$data"/*.db >/dev/null 2>&1; then
    echo "generating 1,000,000 entries in $data ..."
    "$build/gen_dict" --out "$data" --entries 1000000 >/dev/null
  fi
}

# Writes "group<TAB>headword" lines to $work/words.tsv: at most $2 rows of
# each file, those whose id is $3 modulo $1.
serve_words() {
  local db
  for db in "$data"/*.db; do
    sqlite3 -separator $'\t' "$db" \
      "SELECT dictionary_group_id, headword FROM entries WHERE id % $1 = $3 LIMIT $2"
  done >"$work/words.tsv"
}

# Starts the server on $data on a free port; sets port and server_pid once
# /healthz answers.
serve_start() {
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$build/quillix" --db "$data" serve --port "$port" >"$work/serve.out" 2>"$work/serve.err" &
  server_pid=$!
  for _ in $(seq 200); do
    python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/healthz')" 2>/dev/null && break
    sleep 0.05
  done
  kill -0 "$server_pid" 2>/dev/null || die "the server did not start: $(cat "$work/serve.err")"
}

# Stops the server that serve_start started, if it runs. It dies of the
# TERM: its status must not become the script's.
serve_stop() {
  if [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null; then
    wait "$server_pid" 2>/dev/null || true
  fi
  server_pid=
}

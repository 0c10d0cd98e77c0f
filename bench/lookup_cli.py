#!/usr/bin/env python3
"""Whole-process time of quillix lookups against the sqlite3 shell.

For a fixed list of words (hits and misses) each round runs, interleaved,
`quillix --db DIR --group G <command>` and the sqlite3 shell executing the
same statement with the same values on every database of DIR (one process,
`.open` between files). Both write to /dev/null. Reports the median time per
lookup kind and the ratio quillix / sqlite3.

    bench/lookup_cli.py [--db /work/data-1m] [--quillix build/quillix] [--rounds 15]

The databases come from `build/gen_dict --out DIR` (1,000,000 entries over 3 files).
"""
import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import time

COLS = ("dictionary_group_id, source_language, target_language, normalized_headword, headword, "
        "definition_text, source_dict, license_tag, overlap_count")


def lit(s):
    return "'" + s.replace("'", "''") + "'"


def exact_sql(group, term, limit):
    return (f"SELECT {COLS}\n\t\t FROM entries\n\t\t WHERE dictionary_group_id = {lit(group)} AND "
            f"normalized_headword = {lit(term)}\n\t\t ORDER BY overlap_count DESC, length(definition_text) DESC"
            f"\n\t\t LIMIT {limit}")


def prefix_sql(group, term, limit):
    return (f"SELECT {COLS}\n\t\t FROM entries\n\t\t WHERE dictionary_group_id = {lit(group)} AND "
            f"normalized_headword LIKE {lit(term)} || '%'\n\t\t ORDER BY length(headword) ASC, overlap_count DESC"
            f"\n\t\t LIMIT {limit}")


def meaning_sql(group, query, limit, ranked):
    ecols = ", ".join("e." + c.strip() for c in COLS.split(","))
    order = "\n\t\t ORDER BY bm25(entries_fts)" if ranked else ""
    cand = max(limit * 12, 300) if ranked else max(limit * 5, 100)
    return (f"SELECT {ecols}\n\t\t FROM entries_fts f\n\t\t CROSS JOIN entries e ON e.id = f.rowid\n\t\t "
            f"WHERE entries_fts MATCH {lit(query)} AND e.dictionary_group_id = {lit(group)}{order}\n\t\t LIMIT {cand}")


def sqlite_argv(dbs, sql):
    argv = ["sqlite3", dbs[0], sql]
    for db in dbs[1:]:
        argv += [".open --readonly " + db, sql]
    return argv


def pick_words(db):
    """Deterministic hits from the first database, plus misses."""
    def q(sql):
        out = subprocess.run(["sqlite3", db, sql], capture_output=True, text=True, check=True).stdout
        return [w for w in out.splitlines() if w]
    ko = q("SELECT normalized_headword FROM entries WHERE dictionary_group_id='ko-en' AND id % 97 = 3 LIMIT 4")
    en = q("SELECT normalized_headword FROM entries WHERE dictionary_group_id='en-ko' AND id % 89 = 5 LIMIT 4")
    return ko + ["없는말"], en + ["zzqxv"]


def run_timed(argv):
    t0 = time.perf_counter_ns()
    rc = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    dt = time.perf_counter_ns() - t0
    if rc != 0:
        sys.exit(f"command failed ({rc}): {argv[:6]}")
    return dt / 1e6


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--db", default="/work/data-1m")
    ap.add_argument("--quillix", default="build/quillix")
    ap.add_argument("--rounds", type=int, default=15)
    ap.add_argument("--limit", type=int, default=20)
    a = ap.parse_args()
    dbs = sorted(glob.glob(os.path.join(a.db, "*.db")))
    if not dbs:
        sys.exit(f"no databases in {a.db}: generate them with build/gen_dict --out {a.db}")
    if not shutil.which("sqlite3") or not os.access(a.quillix, os.X_OK):
        sys.exit("need sqlite3 on PATH and a built quillix")
    ko, en = pick_words(dbs[0])
    q = [a.quillix, "--db", a.db, "--limit", str(a.limit)]
    cases = []  # (kind, quillix argv, sqlite argv)
    for w in ko:
        cases.append(("exact plain", q + ["--group", "ko-en", "--output", "plain", "exact", "--term", w],
                      sqlite_argv(dbs, exact_sql("ko-en", w, a.limit))))
        cases.append(("exact json", q + ["--group", "ko-en", "--output", "json", "exact", "--term", w],
                      sqlite_argv(dbs, exact_sql("ko-en", w, a.limit))))
        p = w[:2]
        cases.append(("prefix", q + ["--group", "ko-en", "--output", "plain", "prefix", "--term", p],
                      sqlite_argv(dbs, prefix_sql("ko-en", p, a.limit))))
    for w in en:
        cases.append(("exact plain", q + ["--group", "en-ko", "--output", "plain", "exact", "--term", w],
                      sqlite_argv(dbs, exact_sql("en-ko", w, a.limit))))
        cases.append(("prefix", q + ["--group", "en-ko", "--output", "plain", "prefix", "--term", w[:3]],
                      sqlite_argv(dbs, prefix_sql("en-ko", w[:3], a.limit))))
    for term in ["sea", "dark flower", "river*", "zzqxv"]:
        cases.append(("meaning fast", q + ["--group", "ko-en", "--output", "plain", "meaning", "--query", term],
                      sqlite_argv(dbs, meaning_sql("ko-en", term, a.limit, False))))
        cases.append(("meaning ranked",
                      q + ["--group", "ko-en", "--output", "plain", "meaning", "--query", term, "--ranking"],
                      sqlite_argv(dbs, meaning_sql("ko-en", term, a.limit, True))))

    for _, qa, sa in cases:  # warm the page cache
        run_timed(qa), run_timed(sa)
    times = {}
    for _ in range(a.rounds):
        for kind, qa, sa in cases:
            times.setdefault((kind, "quillix"), []).append(run_timed(qa))
            times.setdefault((kind, "sqlite3"), []).append(run_timed(sa))

    print(f"{'lookup':16} {'quillix ms':>11} {'sqlite3 ms':>11} {'ratio':>7}   (median over {a.rounds} rounds)")
    for kind in dict.fromkeys(k for k, _, _ in cases):
        qm = statistics.median(times[(kind, "quillix")])
        sm = statistics.median(times[(kind, "sqlite3")])
        print(f"{kind:16} {qm:11.2f} {sm:11.2f} {qm / sm:7.2f}x")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Whole-process lookups against the sqlite3 shell running the same statements.

For a fixed list of words (hits and misses) each round runs, interleaved,
`quillix --db DIR --group G <command>` and the sqlite3 shell executing the
lookup's statement with the same values on every database of DIR (one
process, `.open` between files). Both write to /dev/null. Rows (median per
lookup over QUILLIX_BENCH_ROUNDS rounds): each lookup against the shell,
prefix against exact on the same files, and the peak RSS of a ranked meaning
lookup against an exact one.

    bench/lookup_cli.py [DIR]      (default: the generated set of the bench data)
"""
import os
import subprocess
import sys

import benchlib

COLS = ("dictionary_group_id, source_language, target_language, normalized_headword, headword, "
        "definition_text, source_dict, license_tag, overlap_count")
LIMIT = 20


def lit(s):
    return "'" + s.replace("'", "''") + "'"


def exact_sql(group, term):
    return (f"SELECT {COLS}\n\t\t FROM entries\n\t\t WHERE dictionary_group_id = {lit(group)} AND "
            f"normalized_headword = {lit(term)}\n\t\t ORDER BY overlap_count DESC, length(definition_text) DESC"
            f"\n\t\t LIMIT {LIMIT}")


def prefix_sql(group, term):
    return (f"SELECT {COLS}\n\t\t FROM entries\n\t\t WHERE dictionary_group_id = {lit(group)} AND "
            f"normalized_headword LIKE {lit(term)} || '%'\n\t\t ORDER BY length(headword) ASC, overlap_count DESC"
            f"\n\t\t LIMIT {LIMIT}")


def meaning_sql(group, query, ranked):
    ecols = ", ".join("e." + c.strip() for c in COLS.split(","))
    order = "\n\t\t ORDER BY bm25(entries_fts)" if ranked else ""
    cand = max(LIMIT * 12, 300) if ranked else max(LIMIT * 5, 100)
    return (f"SELECT {ecols}\n\t\t FROM entries_fts f\n\t\t CROSS JOIN entries e ON e.id = f.rowid\n\t\t "
            f"WHERE entries_fts MATCH {lit(query)} AND e.dictionary_group_id = {lit(group)}{order}"
            f"\n\t\t LIMIT {cand}")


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
    ko = q("SELECT normalized_headword FROM entries WHERE dictionary_group_id='ko-en' AND id % 97 = 3 "
           "AND length(normalized_headword) >= 2 LIMIT 4")
    en = q("SELECT normalized_headword FROM entries WHERE dictionary_group_id='en-ko' AND id % 89 = 5 "
           "AND length(normalized_headword) >= 4 LIMIT 4")
    return ko + ["없는말"], en + ["zzqxv"]


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else benchlib.generated_set()
    dbs = benchlib.database_files(path)
    quillix = os.path.join(benchlib.BUILD, "quillix")
    ko, en = pick_words(dbs[0])
    q = [quillix, "--db", path, "--limit", str(LIMIT), "--output", "plain"]
    cases = {k: ([], []) for k in ("exact", "exact json", "prefix", "meaning fast", "meaning ranked")}

    def add(kind, group, args, sql):
        cases[kind][0].append(q + ["--group", group] + args)
        cases[kind][1].append(sqlite_argv(dbs, sql))

    for group, words, cut in (("ko-en", ko, 2), ("en-ko", en, 3)):
        for w in words:
            add("exact", group, ["exact", "--term", w], exact_sql(group, w))
            add("exact json", group, ["--output", "json", "exact", "--term", w], exact_sql(group, w))
            add("prefix", group, ["prefix", "--term", w[:cut]], prefix_sql(group, w[:cut]))
    # Ranked lookups score every match: common words take a second each.
    for term in ["sea", "dark flower", "river*", "zzqxv"]:
        add("meaning fast", "ko-en", ["meaning", "--query", term], meaning_sql("ko-en", term, False))
    for term in ["dark flower", "vostofea", "stiodu OR trioing", "zzqxv"]:
        add("meaning ranked", "ko-en", ["meaning", "--query", term, "--ranking"], meaning_sql("ko-en", term, True))

    runs = {}
    for kind, (qa, sa) in cases.items():
        runs[kind] = qa
        runs[kind + " (sqlite3)"] = sa
    ms = benchlib.interleaved(runs)
    files = f"{len(dbs)} files"
    for kind, target in (("exact", "<=1.1"), ("exact json", "<=1.1"), ("meaning fast", "<=1.1"),
                         ("meaning ranked", "<=1.1"), ("prefix", "-")):
        benchlib.row(f"{kind}, whole process ({files})", ms[kind], "ms CPU", "sqlite3 shell, same statements",
                     ms[kind + " (sqlite3)"], target)
    benchlib.row(f"prefix, whole process ({files})", ms["prefix"], "ms CPU", "exact, whole process", ms["exact"],
                 "<=1.3")
    rss = {kind: max(benchlib.peak_rss_mib(argv) for argv in cases[kind][0]) for kind in ("exact", "meaning ranked")}
    shell_rss = max(benchlib.peak_rss_mib(argv) for argv in cases["meaning ranked"][1])
    benchlib.row("peak RSS, ranked meaning", rss["meaning ranked"], "MiB", "exact", rss["exact"])
    benchlib.row("peak RSS, ranked meaning", rss["meaning ranked"], "MiB", "sqlite3 shell, same statements",
                 shell_rss)


if __name__ == "__main__":
    main()

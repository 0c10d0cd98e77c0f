#!/usr/bin/env python3
"""Whole-process lookups against the sqlite3 shell running the same statements.

For a fixed list of words (hits and misses) each round runs, interleaved,
`quillix --db DIR --group G <command>` and the sqlite3 shell executing the
lookup's statement with the same values on every database of DIR (one
process, `.open` between files). Both write to /dev/null. Rows (median per
lookup over QUILLIX_BENCH_ROUNDS rounds): each lookup against the shell,
prefix against exact on the same files, and the peak RSS of a ranked meaning
lookup against an exact one.

Runs on the generated set and, when bench/run.py built it, on the set made
from Debian's dictionaries (each row names its set).

    bench/lookup_cli.py [DIR]      (default: every set of the bench data)
"""
import os
import sys

import benchlib

COLS = ("dictionary_group_id, source_language, target_language, normalized_headword, headword, "
        "definition_text, source_dict, license_tag, overlap_count")
LIMIT = 20
GROUPS_SQL = "SELECT dictionary_group_id FROM entries GROUP BY dictionary_group_id"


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
        return benchlib.sqlite_column(db, sql)
    ko = q("SELECT normalized_headword FROM entries WHERE dictionary_group_id='ko-en' AND id % 97 = 3 "
           "AND length(normalized_headword) >= 2 LIMIT 4")
    en = q("SELECT normalized_headword FROM entries WHERE dictionary_group_id='en-ko' AND id % 89 = 5 "
           "AND length(normalized_headword) >= 4 LIMIT 4")
    return ko + ["없는말"], en + ["zzqxv"]


def generated_workload(dbs):
    """(groups as (group, words, prefix length), meaning group, fast queries, ranked queries)."""
    ko, en = pick_words(dbs[0])
    # Ranked lookups score every match: common words take a second each.
    return ([("ko-en", ko, 2), ("en-ko", en, 3)], "ko-en", ["sea", "dark flower", "river*", "zzqxv"],
            ["dark flower", "vostofea", "stiodu OR trioing", "zzqxv"])


def real_workload(dbs):
    """The same kinds of words from the Debian dictionaries: English headwords
    (gcide and WordNet, shared ones included) and German ones, English queries."""
    en = benchlib.group_words(dbs, "en-en", 89, 5, 4, min_len=4, letters="a-z")
    de = benchlib.group_words(dbs, "de-en", 97, 3, 4, min_len=4, letters="a-zäöüß")
    return ([("en-en", en + ["zzqxv"], 3), ("de-en", de + ["zzqxvö"], 3)], "en-en",
            ["sea", "dark flower", "river*", "zzqxv"], ["lighthouse", "anvil OR quagmire", "dark flower", "zzqxv"])


def measure(path, set_name):
    dbs = benchlib.database_files(path)
    benchlib.warm(dbs)
    quillix = os.path.join(benchlib.BUILD, "quillix")
    groups, meaning_group, fast, ranked = (real_workload if set_name == benchlib.REAL else generated_workload)(dbs)
    q = [quillix, "--db", path, "--limit", str(LIMIT), "--output", "plain"]
    cases = {k: ([], []) for k in ("exact", "exact json", "prefix", "meaning fast", "meaning ranked", "groups")}

    def add(kind, group, args, sql):
        cases[kind][0].append(q + ["--group", group] + args)
        cases[kind][1].append(sqlite_argv(dbs, sql))

    for group, words, cut in groups:
        for w in words:
            add("exact", group, ["exact", "--term", w], exact_sql(group, w))
            add("exact json", group, ["--output", "json", "exact", "--term", w], exact_sql(group, w))
            add("prefix", group, ["prefix", "--term", w[:cut]], prefix_sql(group, w[:cut]))
    # The shell runs the plain grouping statement, which reads every entry.
    cases["groups"][0].append(q + ["groups"])
    cases["groups"][1].append(sqlite_argv(dbs, GROUPS_SQL))
    g = meaning_group
    for term in fast:
        add("meaning fast", g, ["meaning", "--query", term], meaning_sql(g, term, False))
    for term in ranked:
        add("meaning ranked", g, ["meaning", "--query", term, "--ranking"], meaning_sql(g, term, True))

    runs = {}
    for kind, (qa, sa) in cases.items():
        runs[kind] = qa
        runs[kind + " (sqlite3)"] = sa
    ms = benchlib.interleaved(runs)
    files = f"{len(dbs)} files, {set_name}"
    for kind, target in (("exact", "<=1.1"), ("exact json", "<=1.1"), ("meaning fast", "<=1.1"),
                         ("meaning ranked", "<=1.1"), ("prefix", "-")):
        benchlib.row(f"{kind}, whole process ({files})", ms[kind], "ms CPU", "sqlite3 shell, same statements",
                     ms[kind + " (sqlite3)"], target)
    benchlib.row(f"prefix, whole process ({files})", ms["prefix"], "ms CPU", "exact, whole process", ms["exact"],
                 "<=1.3")
    benchlib.row(f"groups, whole process ({files})", ms["groups"], "ms CPU", "sqlite3 shell, GROUP BY statement",
                 ms["groups (sqlite3)"], "-")
    benchlib.row(f"groups, whole process ({files})", ms["groups"], "ms CPU", "exact, whole process", ms["exact"],
                 "<=1.2")
    rss = {kind: max(benchlib.peak_rss_mib(argv) for argv in cases[kind][0]) for kind in ("exact", "meaning ranked")}
    shell_rss = max(benchlib.peak_rss_mib(argv) for argv in cases["meaning ranked"][1])
    benchlib.row(f"peak RSS, ranked meaning ({set_name})", rss["meaning ranked"], "MiB", "exact", rss["exact"])
    benchlib.row(f"peak RSS, ranked meaning ({set_name})", rss["meaning ranked"], "MiB",
                 "sqlite3 shell, same statements", shell_rss)


def main():
    # The shell runs the lookup's statements only: an exact miss would make
    # quillix also load the language data of its dictionary forms, whose cost
    # bench/forms.py measures on its own.
    os.environ["QUILLIX_FORMS"] = "off"
    benchlib.measure_sets(measure, sys.argv)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""`quillix import` of the real-data set (Debian's dictd packages, one file per
group, as bench/run.py builds it) against its floor, measured in the same run:
the sqlite3 shell loading the very rows the import writes (both tables, from
CSV with .import) into the same schema, then building the full-text index and
running ANALYZE. Times are CPU times (user + system) of all the groups
together, the median of QUILLIX_BENCH_IMPORT_ROUNDS interleaved rounds
(default 3). Beside them: one run of the Python converter the import replaced
(bench/dictd_to_db.py, the same packages into three files), the highest
peak RSS of the groups' imports, the size of the files, and the share of
their definitions broken mid-sentence (a hard-wrapped line left unjoined).
Then a generated word list of 2 million lines (made once in the bench data):
its import against its own floor, one run, and its peak RSS, which must not
grow with the input.

Rows are printed only when bench/run.py built the real-data set.
"""
import os
import random
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile

import benchlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROUNDS = int(os.environ.get("QUILLIX_BENCH_IMPORT_ROUNDS", "3"))
TSV_ENTRIES = 2_000_000


def cpu_seconds(argv):
    return benchlib.run(argv) / 1000


def floor_script(db, floor, scratch, name):
    """The sqlite3 script that loads the rows of the dictionary file `db`,
    exported to CSV files in `floor`, into a new file in `scratch`."""
    for table in ("entries", "raw_entries"):
        with open(os.path.join(floor, f"{name}.{table}.csv"), "w") as out:
            subprocess.run(["sqlite3", "-csv", db, f"SELECT * FROM {table}"], stdout=out, check=True)
    return write_floor_script(floor, scratch, name)


def write_floor_script(floor, scratch, name):
    schema = os.path.join(ROOT, "tools", "schema.sql")
    path = os.path.join(scratch, name + ".sql")
    with open(path, "w") as f:
        f.write(f".open --new {os.path.join(scratch, name + '.floor.db')}\n"
                "PRAGMA journal_mode=OFF;\nPRAGMA synchronous=OFF;\n"
                f".read {schema}\n.mode csv\n"
                f".import {os.path.join(floor, name + '.entries.csv')} entries\n"
                f".import {os.path.join(floor, name + '.raw_entries.csv')} raw_entries\n"
                "INSERT INTO entries_fts(entries_fts) VALUES('rebuild');\nANALYZE;\n")
    return path


# A definition broken mid-sentence: a letter or comma, a line break, then a
# lower-case word that opens no item (as WordNet's "n 1:" does).
MID_SENTENCE = re.compile(r"[A-Za-z,]<br>(?![a-z]{1,4} \d{1,3}:)[a-z]")


def mid_sentence_share(dbs):
    """(share in %, definitions): of the stored definitions (entries and
    raw_entries) those with a line break in mid-sentence."""
    n = broken = 0
    for db in dbs:
        con = sqlite3.connect(f"file:{db}?mode=ro", uri=True)
        for table in ("entries", "raw_entries"):
            for (text,) in con.execute(f"SELECT definition_text FROM {table}"):
                n += 1
                broken += MID_SENTENCE.search(text) is not None
        con.close()
    return 100 * broken / max(n, 1), n


def generated_tsv(data):
    """A word list of TSV_ENTRIES lines (headword, tab, a definition of 4 to
    30 made-up words), generated once into DATA."""
    path = os.path.join(data, f"import-words-{TSV_ENTRIES}.tsv")
    if os.path.exists(path):
        return path
    benchlib.log(f"bench: generating a word list of {TSV_ENTRIES:,} entries for the import (once)")
    r = random.Random(7)
    syllables = ["ka", "ri", "to", "mu", "sen", "lo", "va", "ne", "qui", "dor", "pha", "el"]
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        for i in range(TSV_ENTRIES):
            word = "".join(r.choice(syllables) for _ in range(r.randint(2, 5))) + str(i)
            text = " ".join("".join(r.choice(syllables) for _ in range(r.randint(1, 3)))
                            for _ in range(r.randint(4, 30)))
            f.write(f"{word}\t{text}\n")
    os.replace(tmp, path)
    return path


def floor_scripts(real, floor, scratch):
    """One sqlite3 script per group that loads the group's rows from CSV;
    the CSV files are exported from the built set once (again when it is
    rebuilt)."""
    stamp = os.path.join(floor, "built")
    built = open(os.path.join(real, "built")).read()
    if not (os.path.exists(stamp) and open(stamp).read() == built):
        benchlib.log("bench: exporting the real-data rows to CSV for the sqlite3 floor (once)")
        subprocess.run(["rm", "-rf", floor], check=True)
        os.makedirs(floor)
        for group, _ in benchlib.REAL_GROUPS:
            db = os.path.join(real, group + ".db")
            for table in ("entries", "raw_entries"):
                with open(os.path.join(floor, f"{group}.{table}.csv"), "w") as out:
                    subprocess.run(["sqlite3", "-csv", db, f"SELECT * FROM {table}"], stdout=out, check=True)
        with open(stamp, "w") as f:
            f.write(built)
    return {group: write_floor_script(floor, scratch, group) for group, _ in benchlib.REAL_GROUPS}


def main():
    real = benchlib.real_dir()
    if not os.path.exists(os.path.join(real, "built")):
        benchlib.log("bench: no real-data set, no import rows")
        return
    root = open(os.path.join(real, "source-root")).read().strip()
    # A folder of this run's own: other checkouts may run this bench on the
    # same bench data at the same time.
    scratch = tempfile.mkdtemp(prefix="import-scratch-", dir=benchlib.DATA)
    try:
        measure(real, root, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def measure(real, root, scratch):
    quillix = os.path.join(benchlib.BUILD, "quillix")
    scripts = floor_scripts(real, os.path.join(benchlib.DATA, "import-floor-" + os.path.basename(real)), scratch)
    imports = [benchlib.real_import_argv(quillix, root, group, os.path.join(scratch, group + ".db"))
               for group, _ in benchlib.REAL_GROUPS]
    floors = [["sqlite3", ":memory:", f".read {scripts[group]}"] for group, _ in benchlib.REAL_GROUPS]
    entries = sum(int(benchlib.sqlite_column(os.path.join(real, group + ".db"), "SELECT count(*) FROM entries")[0])
                  for group, _ in benchlib.REAL_GROUPS)
    files = os.path.join(root, "usr", "share", "dictd")
    benchlib.warm([os.path.join(files, f) for f in os.listdir(files)])

    times = {"import": [], "floor": []}
    for _ in range(ROUNDS):
        times["import"].append(sum(cpu_seconds(argv) for argv in imports))
        times["floor"].append(sum(cpu_seconds(argv) for argv in floors))
    python = os.path.join(scratch, "python")
    converter = cpu_seconds([sys.executable, os.path.join(ROOT, "bench", "dictd_to_db.py"), "--root", root,
                             "--out", python])
    rss, largest = max((benchlib.peak_rss_mib(benchlib.real_import_argv(
        quillix, root, group, os.path.join(scratch, "rss.db"))), group) for group, _ in benchlib.REAL_GROUPS)

    value = statistics.median(times["import"])
    figure = f"import of the Debian set ({entries:,} entries, {len(imports)} files)"
    benchlib.row(figure, value, "s CPU", "sqlite3 shell: .import of the same rows, FTS rebuild, ANALYZE",
                 statistics.median(times["floor"]), "<=1.2")
    benchlib.row(figure, value, "s CPU", "the Python converter bench/dictd_to_db.py (one run)", converter)
    benchlib.row(f"peak RSS of the import (the most of any group: {largest})", rss, "MiB", target="<=64")
    dbs = [os.path.join(scratch, group + ".db") for group, _ in benchlib.REAL_GROUPS]
    inputs = sum(os.path.getsize(os.path.join(files, f)) for f in os.listdir(files))
    benchlib.row("file size of the imported Debian set", sum(map(os.path.getsize, dbs)) / 2**20, "MiB",
                 "the inputs (dictd index and dictzip data)", inputs / 2**20)
    # The hard-wrapped sources (FreeDict writes one field a line, unwrapped).
    share, n = mid_sentence_share([os.path.join(scratch, "en-en.db")])
    benchlib.row(f"GCIDE and WordNet definitions broken mid-sentence ({n:,})", share, "%", target="<=1")

    # The generated word list: time against its floor, and memory.
    words = generated_tsv(benchlib.DATA)
    out = os.path.join(scratch, "words.db")
    tsv_import = [quillix, "import", "--force", "--group", "en-en", "--out", out, words]
    import_time = cpu_seconds(tsv_import)
    floor = ["sqlite3", ":memory:", f".read {floor_script(out, scratch, scratch, 'words')}"]
    floor_time = cpu_seconds(floor)
    tsv = f"import of a generated word list ({TSV_ENTRIES:,} lines, one run)"
    benchlib.row(tsv, import_time, "s CPU", "sqlite3 shell: .import of the same rows, FTS rebuild, ANALYZE",
                 floor_time, "<=1.2")
    benchlib.row(f"peak RSS of the import of the word list ({TSV_ENTRIES:,} lines)",
                 benchlib.peak_rss_mib(tsv_import), "MiB", target="<=64")


if __name__ == "__main__":
    main()

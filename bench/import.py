#!/usr/bin/env python3
"""`quillix import` of the real-data set (Debian's dictd packages, one file per
group, as bench/run.py builds it) against its floor, measured in the same run:
the sqlite3 shell loading the very rows the import writes (both tables, from
CSV with .import) into the same schema, then building the full-text index and
running ANALYZE. Times are CPU times (user + system) of all the groups
together, the median of QUILLIX_BENCH_IMPORT_ROUNDS interleaved rounds
(default 3). Beside them: one run of the Python converter the import replaced
(bench/dictd_to_db.py, the same packages into three files), and the highest
peak RSS of the groups' imports.

Rows are printed only when bench/run.py built the real-data set.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

import benchlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROUNDS = int(os.environ.get("QUILLIX_BENCH_IMPORT_ROUNDS", "3"))


def cpu_seconds(argv):
    return benchlib.run(argv) / 1000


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
    scripts = {}
    schema = os.path.join(ROOT, "tools", "schema.sql")
    for group, _ in benchlib.REAL_GROUPS:
        path = os.path.join(scratch, group + ".sql")
        with open(path, "w") as f:
            f.write(f".open --new {os.path.join(scratch, group + '.floor.db')}\n"
                    "PRAGMA journal_mode=OFF;\nPRAGMA synchronous=OFF;\n"
                    f".read {schema}\n.mode csv\n"
                    f".import {os.path.join(floor, group + '.entries.csv')} entries\n"
                    f".import {os.path.join(floor, group + '.raw_entries.csv')} raw_entries\n"
                    "INSERT INTO entries_fts(entries_fts) VALUES('rebuild');\nANALYZE;\n")
        scripts[group] = path
    return scripts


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
    benchlib.row(f"peak RSS of the import (the most of any group: {largest})", rss, "MiB", target="<=256")


if __name__ == "__main__":
    main()

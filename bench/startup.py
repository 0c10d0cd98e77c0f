#!/usr/bin/env python3
"""Start-up cost: `quillix groups` on the sample dictionary against the
sqlite3 shell running the same group query on each of its databases,
interleaved, median of many runs (target: within 1.5x)."""
import os

import benchlib

SQL = "SELECT dictionary_group_id FROM entries GROUP BY dictionary_group_id"


def main():
    sample = os.path.join(benchlib.BUILD, "sample")
    dbs = benchlib.database_files(sample)
    shell = ["sqlite3", dbs[0], SQL]
    for db in dbs[1:]:
        shell += [".open --readonly " + db, SQL]
    quillix = os.path.join(benchlib.BUILD, "quillix")
    res = benchlib.interleaved({
        "quillix": [[quillix, "--db", sample, "groups"]] * 5,
        "json": [[quillix, "--db", sample, "--output", "json", "groups"]] * 5,
        "sqlite3": [shell] * 5,
    }, rounds=40, warm=2)
    benchlib.row("start-up: groups", res["quillix"], "ms CPU", "sqlite3 shell, same query", res["sqlite3"], "<=1.5")
    benchlib.row("start-up: groups --output json", res["json"], "ms CPU", "sqlite3 shell, same query",
                 res["sqlite3"], "<=1.5")


if __name__ == "__main__":
    main()

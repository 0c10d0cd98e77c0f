#!/usr/bin/env python3
"""Whole-process prefix against exact lookups for two or more builds of
quillix, alternated command by command so that they share the machine's
load: for each word of bench/lookup_cli.py's workloads, every build runs the
exact lookup and the prefix lookup of the word once per round (the builds'
order reversed every other round), after one unmeasured round. Prints, per
build and set, the median over the rounds of the mean CPU ms per lookup,
prefix against exact, and the median of the per-round ratios, with the load
average before and after.

    bench/lookup_ab.py QUILLIX [QUILLIX...]    (rounds: QUILLIX_BENCH_ROUNDS)

The data are those of `make bench` ($QUILLIX_BENCH_DATA, default
build/bench-data). The dictionary forms are off (QUILLIX_FORMS=off): an
exact miss would otherwise load the language data, which takes far longer
than any lookup and is not what the figure compares.
"""
import os
import statistics
import sys

import benchlib
import lookup_cli


def measure(path, set_name, binaries, rounds):
    dbs = benchlib.database_files(path)
    benchlib.warm(dbs)
    workload = lookup_cli.real_workload if set_name == benchlib.REAL else lookup_cli.generated_workload
    commands = []
    for group, words, cut in workload(dbs)[0]:
        for w in words:
            commands.append(("exact", ["--group", group, "exact", "--term", w]))
            commands.append(("prefix", ["--group", group, "prefix", "--term", w[:cut]]))
    per_round = {(b, kind): [] for b in binaries for kind in ("exact", "prefix")}
    load = os.getloadavg()[0]
    for r in range(rounds + 1):
        total = dict.fromkeys(per_round, 0.0)
        for kind, args in commands:
            for b in binaries if r % 2 else binaries[::-1]:
                total[(b, kind)] += benchlib.run(
                    [b, "--db", path, "--limit", str(lookup_cli.LIMIT), "--output", "plain"] + args)
        if r > 0:
            for key, ms in total.items():
                per_round[key].append(ms / (len(commands) / 2))
    print(f"{set_name}: {len(dbs)} files, {rounds} rounds, load average {load:.1f} -> {os.getloadavg()[0]:.1f}")
    for b in binaries:
        exact, prefix = per_round[(b, "exact")], per_round[(b, "prefix")]
        ratios = [p / e for p, e in zip(prefix, exact)]
        print(f"  {b}: exact {statistics.median(exact):.2f} ms, prefix {statistics.median(prefix):.2f} ms, "
              f"{statistics.median(prefix) / statistics.median(exact):.3f}x "
              f"(per-round ratios: median {statistics.median(ratios):.3f}x)", flush=True)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    os.environ["QUILLIX_FORMS"] = "off"
    for path, set_name in benchlib.bench_sets():
        measure(path, set_name, sys.argv[1:], benchlib.ROUNDS)


if __name__ == "__main__":
    main()

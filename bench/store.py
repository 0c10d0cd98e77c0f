#!/usr/bin/env python3
"""In-process lookups against a bare SQLite loop running the plain statements,
and the formatting share of a lookup: build/store_bench (google-benchmark),
least CPU time of QUILLIX_BENCH_REPS repetitions, per lookup."""
import json
import os
import subprocess

import benchlib

REPS = os.environ.get("QUILLIX_BENCH_REPS", "3")


def main():
    out = subprocess.run(
        [os.path.join(benchlib.BUILD, "store_bench"), "--benchmark_format=json",
         f"--benchmark_repetitions={REPS}", "--benchmark_report_aggregates_only=true",
         "--benchmark_min_time=0.2", "--benchmark_enable_random_interleaving=true"],
        check=True, capture_output=True, text=True, env=dict(os.environ, QUILLIX_BENCH_DB=benchlib.generated_set()))
    ms = {}
    report, _ = json.JSONDecoder().raw_decode(out.stdout[out.stdout.index("{"):])
    for b in report["benchmarks"]:
        if b.get("aggregate_name") == "min":
            # CPU time of the benchmark thread (ms): it moves little with other work.
            ms[b["run_name"]] = b["cpu_time"] / b["words"]

    def vs_bare(kind, figure, target):
        benchlib.row(f"{figure}, in-process", ms[kind + "/store"], "ms", "bare SQLite loop, plain statement",
                     ms[kind + "/bare"], target)

    vs_bare("Exact", "exact", "<=1.15")
    vs_bare("PrefixEn3", "prefix of 3 letters", "<=0.1")
    vs_bare("PrefixKo2", "prefix of 2 Hangul syllables", "<=0.1")
    vs_bare("MeaningFast", "meaning fast", "<=1.15")
    vs_bare("MeaningRanked", "meaning ranked", "<=1.15")
    for kind, figure in (("Exact", "exact"), ("MeaningFast", "meaning fast")):
        benchlib.row(f"{figure} with duplicate sources, in-process", ms[f"{kind}/find"], "ms",
                     "the store lookup alone", ms[f"{kind}/store"])
        for mode in ("plain", "rich", "json"):
            benchlib.row(f"{figure} + {mode} output, in-process", ms[f"{kind}/find+{mode}"], "ms",
                         "the lookup alone (duplicates included)", ms[f"{kind}/find"])


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""In-process lookups against a bare SQLite loop running the plain statements,
and the formatting share of a lookup: build/store_bench (google-benchmark),
least CPU time of QUILLIX_BENCH_REPS repetitions, per lookup. Runs on the
generated set and, when bench/run.py built it, on the set made from Debian's
dictionaries; each row names its set."""
import json
import os
import subprocess
import tempfile

import benchlib

REPS = os.environ.get("QUILLIX_BENCH_REPS", "3")
MEANING_WORDS = ["apple", "water", "dictionary", "school", "history", "family", "go", "eat"]


def real_words(dbs):
    """The workload of store_bench for the Debian dictionaries, as its word
    file: headwords of en-en, en-de and de-en spread over the data, misses,
    English prefixes of 3 letters, German ones in the second prefix list,
    and English meaning queries on en-en and de-en."""
    lines = []
    english = []
    for group in ("en-en", "en-de", "de-en"):
        words = benchlib.group_words(dbs, group, 7919, 1, 10, min_len=3, letters="a-zäöüß")
        lines += [("exact", group, w) for w in words + ["zqxjvw", "qqqzzk"]]
        kind = "prefix_ko" if group == "de-en" else "prefix_en"
        lines += [(kind, group, w[:3]) for w in words[::3]]
        if group == "en-en":
            english = [w for w in words if w.isascii()]
    lines += [("prefix_en", "en-en", "zqxjvw"), ("prefix_ko", "de-en", "zqxjvö")]
    lines += [("meaning", "en-en", w) for w in MEANING_WORDS + ["zqxjvw"]]
    lines += [("meaning", "de-en", w) for w in english[:8] + ["zqxjvw"]]
    return "".join("\t".join(cells) + "\n" for cells in lines)


def run_store_bench(path, words):
    env = dict(os.environ, QUILLIX_BENCH_DB=path)
    with tempfile.NamedTemporaryFile("w", suffix=".tsv") as f:
        if words is not None:
            f.write(words)
            f.flush()
            env["QUILLIX_BENCH_WORDS"] = f.name
        out = subprocess.run(
            [os.path.join(benchlib.BUILD, "store_bench"), "--benchmark_format=json",
             f"--benchmark_repetitions={REPS}", "--benchmark_report_aggregates_only=true",
             "--benchmark_min_time=0.2", "--benchmark_enable_random_interleaving=true"],
            check=True, capture_output=True, text=True, env=env)
    ms = {}
    report, _ = json.JSONDecoder().raw_decode(out.stdout[out.stdout.index("{"):])
    for b in report["benchmarks"]:
        if b.get("aggregate_name") == "min":
            # CPU time of the benchmark thread (ms): it moves little with other work.
            ms[b["run_name"]] = b["cpu_time"] / b["words"]
    return ms


def measure(path, set_name):
    real = set_name == benchlib.REAL
    benchlib.warm(benchlib.database_files(path))
    ms = run_store_bench(path, real_words(benchlib.database_files(path)) if real else None)

    def vs_bare(kind, figure, target):
        benchlib.row(f"{figure}, in-process ({set_name})", ms[kind + "/store"], "ms",
                     "bare SQLite loop, plain statement", ms[kind + "/bare"], target)

    vs_bare("Exact", "exact", "<=1.15")
    vs_bare("PrefixEn3", "prefix of 3 letters", "<=0.1")
    vs_bare("PrefixKo2", "prefix of 3 letters, German headwords" if real else "prefix of 2 Hangul syllables", "<=0.1")
    vs_bare("MeaningFast", "meaning fast", "<=1.15")
    vs_bare("MeaningRanked", "meaning ranked", "<=1.15")
    for kind, figure in (("Exact", "exact"), ("MeaningFast", "meaning fast")):
        benchlib.row(f"{figure} with duplicate sources, in-process ({set_name})", ms[f"{kind}/find"], "ms",
                     "the store lookup alone", ms[f"{kind}/store"])
        for mode in ("plain", "rich", "json"):
            benchlib.row(f"{figure} + {mode} output, in-process ({set_name})", ms[f"{kind}/find+{mode}"], "ms",
                         "the lookup alone (duplicates included)", ms[f"{kind}/find"])


def main():
    for path, set_name in benchlib.bench_sets():
        measure(path, set_name)


if __name__ == "__main__":
    main()

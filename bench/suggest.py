#!/usr/bin/env python3
"""Near-miss suggestions ("did you mean") against the exact lookup of the
same terms: build/suggest_bench (google-benchmark), least CPU time of
QUILLIX_BENCH_REPS repetitions, per term, in-process, walking the files (as
the console does) and walking the headwords the servers hold in memory; the
time and memory that reading those headwords takes; and one suggestion list
in a fresh process against `quillix exact` of the same term (CPU ms, median
of interleaved rounds). Terms per class: short (under 6 units) and long
Latin and Hangul headwords with one slip in them ("hit": the headword is a
near miss), and made-up strings ("miss"). Runs on the generated set and,
when bench/run.py built it, on the set made from Debian's dictionaries
(Latin only)."""
import json
import os
import re
import subprocess
import tempfile

import benchlib

REPS = os.environ.get("QUILLIX_BENCH_REPS", "3")
PER_CLASS = 10
MISSES = {
    "latin-short-miss": ["qzxj", "xqvk", "jzqxw", "vkqz", "wqjx"],
    "latin-long-miss": ["qzxjvwkpq", "vkqzjxwqz", "zqxjvwkqzj", "jxqzvkwqx", "wqkzjxvq"],
    "hangul-short-miss": ["뷁", "쀄쮀", "뾍", "쮀뷁", "퀋"],
    "hangul-long-miss": ["뷁똠뷁", "쀍쮋쀍", "뾝뷁쀍", "쮋뷁똠", "뷁쀍쮋뷁"],
}


def units(word):
    """Edit units: a Hangul syllable is its lead, vowel and tail (if any)."""
    return sum((3 if (ord(c) - 0xAC00) % 28 else 2) if 0xAC00 <= ord(c) <= 0xD7A3 else 1 for c in word)


def slip(word):
    """One edit in the middle: the next letter, or for Hangul the next vowel."""
    i = len(word) // 2
    c = ord(word[i])
    if 0xAC00 <= c <= 0xD7A3:
        s = c - 0xAC00
        lead, vowel, tail = s // 588, s % 588 // 28, s % 28
        return word[:i] + chr(0xAC00 + lead * 588 + (vowel + 1) % 21 * 28 + tail) + word[i + 1:]
    return word[:i] + ("a" if word[i] == "z" else chr(ord(word[i]) + 1)) + word[i + 1:]


def terms(dbs, latin_groups, hangul_group):
    """[(class, group, term)]."""
    out = []
    for group in latin_groups:
        pool = list(dict.fromkeys(benchlib.group_words(dbs, group, 997, 3, 400, min_len=3, letters="a-z")))
        short = [w for w in pool if 3 <= units(w) < 6][:PER_CLASS]
        long = [w for w in pool if 7 <= units(w) <= 12][:PER_CLASS]
        out += [("latin-short-hit", group, slip(w)) for w in short]
        out += [("latin-long-hit", group, slip(w)) for w in long]
        out += [(name, group, t) for name in ("latin-short-miss", "latin-long-miss") for t in MISSES[name]]
    if hangul_group:
        pool = list(dict.fromkeys(benchlib.group_words(dbs, hangul_group, 997, 3, 400, min_len=2, letters="가-힣")))
        short = [w for w in pool if units(w) < 6][:PER_CLASS]
        long = [w for w in pool if units(w) >= 6][:PER_CLASS]
        out += [("hangul-short-hit", hangul_group, slip(w)) for w in short]
        out += [("hangul-long-hit", hangul_group, slip(w)) for w in long]
        out += [(name, hangul_group, t) for name in ("hangul-short-miss", "hangul-long-miss")
                for t in MISSES[name]]
    return out


def in_process(path, workload):
    with tempfile.NamedTemporaryFile("w", suffix=".tsv") as f:
        f.write("".join("\t".join(cells) + "\n" for cells in workload))
        f.flush()
        out = subprocess.run(
            [os.path.join(benchlib.BUILD, "suggest_bench"), "--benchmark_format=json",
             f"--benchmark_repetitions={REPS}", "--benchmark_report_aggregates_only=true",
             "--benchmark_min_time=0.2", "--benchmark_enable_random_interleaving=true"],
            check=True, capture_output=True, text=True,
            env=dict(os.environ, QUILLIX_BENCH_DB=path, QUILLIX_BENCH_WORDS=f.name))
    report, _ = json.JSONDecoder().raw_decode(out.stdout[out.stdout.index("{"):])
    built = re.search(r"headwords in memory: (\d+) groups, (\d+) keys, (\d+) bytes, built in ([0-9.]+) ms",
                      out.stderr)
    keys, size, ms = int(built.group(2)), int(built.group(3)), float(built.group(4))
    return {b["run_name"]: b for b in report["benchmarks"] if b.get("aggregate_name") == "min"}, (keys, size, ms)


def measure(path, set_name):
    real = set_name == benchlib.REAL
    dbs = benchlib.database_files(path)
    benchlib.warm(dbs)
    workload = terms(dbs, ["en-en", "de-en"] if real else ["en-ko"], None if real else "ko-en")
    got, (keys, size, build_ms) = in_process(path, workload)
    benchlib.row(f"headwords in memory: reading every group ({set_name}; {keys} keys)", build_ms, "ms")
    benchlib.row(f"headwords in memory: size ({set_name}; {size / keys:.1f} bytes per key)", size / 2**20, "MiB")
    classes = sorted({c for c, _, _ in workload})
    for c in classes:
        s, m, e = got[f"Suggest/{c}"], got[f"SuggestInMemory/{c}"], got[f"Exact/{c}"]
        benchlib.log(f"suggest {c} ({set_name}): {s['seeks']:.0f} seeks, {s['headwords']:.0f} headwords, "
                     f"{s['found']:.1f} found per term; in memory {m['seeks']:.0f} seeks, "
                     f"{m['headwords']:.0f} headwords")
        benchlib.row(f"suggest, {c}, in-process ({set_name}; {s['seeks']:.0f} seeks)",
                     s["cpu_time"] / s["terms"], "ms", "exact lookup of the same terms", e["cpu_time"] / e["terms"],
                     "<=2")
        benchlib.row(f"suggest, {c}, in-process, headwords in memory ({set_name}; {m['seeks']:.0f} seeks)",
                     m["cpu_time"] / m["terms"], "ms", "exact lookup of the same terms", e["cpu_time"] / e["terms"],
                     "<=2")
    # One term of each class in a fresh process, as the console runs it; the
    # row shows the slowest class.
    quillix = os.path.join(benchlib.BUILD, "quillix")
    bench = os.path.join(benchlib.BUILD, "suggest_bench")
    firsts = {c: next(t for t in workload if t[0] == c) for c in classes}
    cases = {c: [[bench, "--once", path, g, t]] for c, (_, g, t) in firsts.items()}
    cases["exact"] = [[quillix, "--db", path, "--group", g, "--output", "json", "exact", "--term", t]
                      for _, g, t in firsts.values()]
    res = benchlib.interleaved(cases)
    for c in classes:
        benchlib.log(f"suggest {c} ({set_name}), one process: {res[c]:.1f} ms CPU")
    slowest = max(classes, key=lambda c: res[c])
    benchlib.row(f"suggest in one process, slowest class ({slowest}; target <=50 ms) ({set_name})", res[slowest],
                 "ms CPU", "quillix exact, same terms", res["exact"])


def main():
    for path, set_name in benchlib.bench_sets():
        measure(path, set_name)


if __name__ == "__main__":
    main()

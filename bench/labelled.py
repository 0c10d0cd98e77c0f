#!/usr/bin/env python3
"""Dictionary forms of words as they stand in real prose: the labelled sets of
tests/lookup/labelled scored through the lookup (the LabelledText test of
build/quillix_lookup_tests, against hunspell-ko's base forms and WordNet's
lemmas), and what analysing a term costs.

Rows:
- per class of each set, the share of words whose first form shown is right
  (where the dictionary holds a right one), beside the same set scored on
  commit cfd2ddf, before the analyses (hunspell-ko's stems tried one by one);
- over each whole set, right first, wrong first and the share of the words
  the dictionary does not hold for which a form is claimed, beside cfd2ddf;
- the Korean analyses (CPU per term, each term new to the language data's
  memory of answers) of the longest term analysed (256 bytes) and of 4 KiB
  of Hangul and a thousand particles (past the bound), beside a labelled
  eojeol, from build/forms_bench.

    bench/labelled.py
"""
import json
import os
import re
import subprocess

import benchlib

# The same sets scored at cfd2ddf: right first, wrong first, claimed (%; None
# where the class has no word of that kind).
BEFORE = {
    "ko": {
        "auxiliary": (25.0, 12.5, None), "bare": (80.0, 0.0, 22.2), "compound": (36.4, 9.1, 0.0),
        "copula": (70.0, 10.0, None), "ending": (79.9, 2.2, None), "hada": (83.3, 1.7, 50.0),
        "irregular": (85.7, 0.0, None), "jida": (43.5, 8.7, None), "particle": (94.5, 2.0, 33.3),
        "particles": (82.6, 0.0, None), "suffix": (75.9, 0.0, 0.0), "all": (82.8, 2.6, 26.3),
    },
    "en": {
        "bare": (None, None, 0.0), "contraction": (4.2, 16.7, None), "derivation": (30.8, 0.0, None),
        "inflection": (98.2, 1.8, 0.0), "possessive": (100.0, 0.0, 0.0), "punctuation": (0.0, 0.0, None),
        "all": (62.6, 4.3, 0.0),
    },
}
REF = "cfd2ddf"


def percent(text):
    return None if text == "-" else float(text.rstrip("%"))


def scores():
    out = subprocess.run([os.path.join(benchlib.BUILD, "quillix_lookup_tests"), "--gtest_filter=LabelledText.*"],
                         capture_output=True, text=True)
    sets, current = {}, None
    for line in out.stdout.splitlines():
        m = re.match(r"(ko|en)\.tsv: ", line)
        if m:
            current = sets.setdefault(m.group(1), {})
            continue
        cols = line.strip().split("\t")
        if current is not None and line.startswith("  ") and len(cols) == 6:
            current[cols[0]] = (percent(cols[2]), percent(cols[3]), percent(cols[5]))
    return sets


def main():
    sets = scores()
    if not sets:
        benchlib.log("labelled: no scores (hunspell-ko or wordnet-base missing?)")
        return
    for lang, classes in sets.items():
        before = BEFORE.get(lang, {})
        for name, (right, wrong, claimed) in sorted(classes.items(), key=lambda kv: kv[0] == "all"):
            ref = before.get(name, (None, None, None))
            if name != "all":
                if right is not None:
                    benchlib.row(f"labelled {lang} {name}: right first", right, "%", REF, ref[0])
                continue
            benchlib.row(f"labelled {lang} all: right first", right, "%", REF, ref[0])
            benchlib.row(f"labelled {lang} all: wrong first", wrong, "%", REF, ref[1])
            if claimed is not None:
                benchlib.row(f"labelled {lang} all: form claimed, not held", claimed, "%", REF, ref[2])
    bench = os.path.join(benchlib.BUILD, "forms_bench")
    out = subprocess.run([bench, "--benchmark_filter=Analyses", "--benchmark_format=json"], capture_output=True,
                         text=True)
    # Microseconds of CPU per term.
    times = {b["name"].split("/")[0]: 1e6 / b["items_per_second"] for b in json.loads(out.stdout)["benchmarks"]}
    prose = times.get("BM_AnalysesKoreanProse")
    for name, figure in (("BM_AnalysesKoreanLongest", "Korean analyses, longest term (256 B)"),
                         ("BM_AnalysesKorean4KiB", "Korean analyses, 4 KiB of Hangul"),
                         ("BM_AnalysesKoreanThousandParticles", "Korean analyses, 1000 particles")):
        if name in times:
            benchlib.row(figure, times[name], "us", "a labelled eojeol", prose, "<=20")


if __name__ == "__main__":
    main()

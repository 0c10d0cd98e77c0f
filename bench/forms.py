#!/usr/bin/env python3
"""Dictionary forms and suggestions, whole process and in `serve`.

Rows, on each bench set:
- `suggest` (misspelt hits, misses) beside an exact lookup, whole process;
- an exact lookup of an inflected word that is answered through its
  dictionary form (forms on) beside an exact hit, whole process;
- the language data: the CPU time and peak RSS of an exact miss that loads
  them (forms on) beside the same miss with QUILLIX_FORMS=off;
- per source language (Korean, English) of the set: an exact lookup
  answered through a dictionary form and an exact miss beside an exact hit
  of that language, CPU and peak RSS, and the form-answered lookup with
  the language data's index not cached (built in memory for the run) beside
  the cached one;
- in `serve` (keep-alive requests from one client, median latency):
  /suggest and a form-answered /exact beside an exact hit, once the server
  holds the headwords in memory.

    bench/forms.py [DIR]      (default: every set of the bench data)
"""
import os
import statistics
import subprocess
import sys
import time
import urllib.parse

import benchlib
import lookup_cli

LIMIT = 20
# How long a server has to read what it reads in the background before it
# is measured.
WARM_SECONDS = 3
# Inflected words whose dictionary form the set may hold: (group, word, form).
FORM_WORDS = [
    ("ko-en", "사전을", "사전"), ("ko-en", "학교에서", "학교"), ("ko-en", "했습니다", "하다"),
    ("ko-en", "갔다", "가다"), ("ko-en", "봤어요", "보다"), ("ko-en", "나라의", "나라"),
    ("en-ko", "ran", "run"), ("en-ko", "went", "go"), ("en-ko", "children", "child"),
    ("en-ko", "dictionaries", "dictionary"), ("en-ko", "cats", "cat"), ("en-ko", "making", "make"),
    ("en-en", "ran", "run"), ("en-en", "went", "go"), ("en-en", "children", "child"),
    ("en-en", "dictionaries", "dictionary"), ("en-en", "running", "run"), ("en-en", "stopped", "stop"),
    # Words without an entry of their own in the Debian dictionaries.
    ("en-en", "lexicons", "lexicon"), ("en-en", "typewriters", "typewriter"), ("en-en", "glossaries", "glossary"),
    ("en-en", "translators", "translator"), ("en-en", "keyboards", "keyboard"), ("en-en", "proofreading", "proofread"),
]


def misspelt(word):
    """One substitution near the middle: the next code point of the same
    kind (a Hangul syllable's next tail, a Latin letter's neighbour)."""
    i = len(word) // 2
    c = word[i]
    if "가" <= c <= "힣":
        n = chr(ord(c) + 1) if (ord(c) - 0xAC00) % 28 < 27 else chr(ord(c) - 1)
    elif "a" <= c < "z":
        n = chr(ord(c) + 1)
    else:
        n = "a"
    return word[:i] + n + word[i + 1:]


def has_entry(dbs, group, word):
    sql = (f"SELECT 1 FROM entries WHERE dictionary_group_id = '{group}' AND normalized_headword = "
           f"{lookup_cli.lit(word)} LIMIT 1")
    return any(benchlib.sqlite_column(db, sql) for db in dbs)


def workload(path, set_name, dbs):
    """[(group, hits)] and [(group, inflected word)] of the set."""
    if set_name == benchlib.REAL:
        groups = [(g, ws[:-1]) for g, ws, _ in lookup_cli.real_workload(dbs)[0]]
    else:
        groups = [(g, ws[:-1]) for g, ws, _ in lookup_cli.generated_workload(dbs)[0]]
    forms = [(g, w) for g, w, base in FORM_WORDS if any(g == gg for gg, _ in groups) and has_entry(dbs, g, base)]
    return groups, forms


def serve_latency(quillix, path, groups, forms, rounds=200):
    """Median ms per request of /exact hits, /suggest and form-answered
    /exact, over one kept-alive connection, once the forms are loaded and
    the headwords read into memory (both in the background)."""
    port = benchlib.free_port()
    started = time.time()
    server = subprocess.Popen([quillix, "--db", path, "--limit", str(LIMIT), "serve", "--port", str(port)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        conn = benchlib.healthy_connection(port, 500, 0.02)
        if conn is None:
            sys.exit("serve did not start")

        def get(route, group, term):
            q = urllib.parse.urlencode({"group": group, "term": term, "limit": LIMIT})
            conn.request("GET", f"/{route}?{q}")
            return conn.getresponse().read()

        if forms:  # the language data load in the background: wait for them
            g, w = forms[0]
            deadline = time.time() + 60
            while get("exact", g, w) == b'{"results":[]}\n' and time.time() < deadline:
                time.sleep(0.05)
        kinds = {
            "exact": [("exact", g, w) for g, ws in groups for w in ws],
            "suggest": [("suggest", g, misspelt(w)) for g, ws in groups for w in ws],
            "form": [("exact", g, w) for g, w in forms],
        }
        # The headwords take about as long as the forms to read: unmeasured
        # rounds until the server has had WARM_SECONDS.
        while time.time() < started + WARM_SECONDS:
            for reqs in kinds.values():
                for req in reqs:
                    get(*req)
        times = {k: [] for k in kinds}
        for _ in range(rounds):
            for kind, reqs in kinds.items():
                for req in reqs:
                    start = time.perf_counter()
                    get(*req)
                    times[kind].append((time.perf_counter() - start) * 1000)
        return {k: statistics.median(v) if v else None for k, v in times.items()}
    finally:
        server.terminate()
        server.wait()


def language_of(group):
    return "Korean" if group.split("-")[0] == "ko" else "English"


def by_language(q, dbs, groups, forms, set_name):
    """Form-answered lookups and misses against hits, per source language:
    the inflected words that have no entry of their own, so that the answer
    comes through their dictionary form."""
    for lang in ["Korean", "English"]:
        hits = [q + ["--group", g, "exact", "--term", w] for g, ws in groups if language_of(g) == lang for w in ws]
        answered = [q + ["--group", g, "exact", "--term", w] for g, w in forms
                    if language_of(g) == lang and not has_entry(dbs, g, w)]
        if not hits or not answered:
            continue
        group = next(g for g, _ in groups if language_of(g) == lang)
        misses = [q + ["--group", group, "exact", "--term", "없는말씀" if lang == "Korean" else "zzqxvwk"]]
        ms = benchlib.interleaved({"hit": hits, "form": answered, "miss": misses})
        benchlib.row(f"{lang} exact answered by a dictionary form, whole process ({set_name})", ms["form"],
                     "ms CPU", "exact hit, whole process", ms["hit"], "<=2")
        benchlib.row(f"{lang} exact miss (forms, did you mean), whole process ({set_name})", ms["miss"], "ms CPU",
                     "exact hit, whole process", ms["hit"], "<=2")
        hit_rss = statistics.median(benchlib.peak_rss_mib(a) for a in hits[:5])
        form_rss = statistics.median(benchlib.peak_rss_mib(a) for a in answered[:5])
        miss_rss = benchlib.peak_rss_mib(misses[0])
        benchlib.row(f"peak RSS, {lang} exact answered by a dictionary form ({set_name})", form_rss, "MiB",
                     "exact hit", hit_rss, "<=2")
        benchlib.row(f"peak RSS, {lang} exact miss ({set_name})", miss_rss, "MiB", "exact hit", hit_rss, "<=2")
        # No cache to be had: the index of the language data is built in
        # memory by each process.
        os.environ["XDG_CACHE_HOME"] = "/proc/quillix-bench-no-cache"
        home = os.environ.pop("HOME", None)
        cold = benchlib.interleaved({"form": answered[:3]}, rounds=5)["form"]
        del os.environ["XDG_CACHE_HOME"]
        if home is not None:
            os.environ["HOME"] = home
        benchlib.row(f"{lang} exact answered by a dictionary form, language data not cached ({set_name})", cold,
                     "ms CPU", "the same, cached", ms["form"])


def measure(path, set_name):
    dbs = benchlib.database_files(path)
    benchlib.warm(dbs)
    quillix = os.path.join(benchlib.BUILD, "quillix")
    groups, forms = workload(path, set_name, dbs)
    q = [quillix, "--db", path, "--limit", str(LIMIT), "--output", "plain"]
    cases = {"exact": [], "suggest": [], "suggest miss": [], "form": []}
    for g, words in groups:
        for w in words:
            cases["exact"].append(q + ["--group", g, "exact", "--term", w])
            cases["suggest"].append(q + ["--group", g, "suggest", "--term", misspelt(w)])
        cases["suggest miss"].append(q + ["--group", g, "suggest", "--term", "zzqxvwk" if g[0] != "k" else "없는말씀"])
    for g, w in forms:
        cases["form"].append(q + ["--group", g, "exact", "--term", w])
    miss = q + ["--group", groups[0][0], "exact", "--term", "zzqxvwk"]
    cases = {k: v for k, v in cases.items() if v}
    ms = benchlib.interleaved(cases)
    files = f"{len(dbs)} files, {set_name}"
    benchlib.row(f"suggest, misspelt hits, whole process ({files})", ms["suggest"], "ms CPU", "-", None, "<=50")
    benchlib.row(f"suggest, misspelt hits, whole process ({files})", ms["suggest"], "ms CPU",
                 "exact, whole process", ms["exact"])
    benchlib.row(f"suggest, misses, whole process ({files})", ms["suggest miss"], "ms CPU", "-", None, "<=50")
    if "form" in ms:
        benchlib.row(f"exact answered by a dictionary form, whole process ({files})", ms["form"], "ms CPU",
                     "exact hit, whole process", ms["exact"])

    # The language data: an exact miss of the first group loads them.
    os.environ["QUILLIX_FORMS"] = "off"
    near = benchlib.interleaved({"suggest": cases["suggest"]})["suggest"]
    benchlib.row(f"suggest, misspelt hits, forms off, whole process ({files})", near, "ms CPU", "-", None, "<=50")
    off = benchlib.interleaved({"miss": [miss]})["miss"]
    off_rss = benchlib.peak_rss_mib(miss)
    del os.environ["QUILLIX_FORMS"]
    on = benchlib.interleaved({"miss": [miss]})["miss"]
    on_rss = benchlib.peak_rss_mib(miss)
    lang = "Korean" if groups[0][0].startswith("ko") else "English"
    benchlib.row(f"exact miss loading the {lang} data, whole process ({set_name})", on, "ms CPU",
                 "the same miss, forms off", off)
    benchlib.row(f"peak RSS, exact miss loading the {lang} data ({set_name})", on_rss, "MiB",
                 "the same miss, forms off", off_rss)

    by_language(q, dbs, groups, forms, set_name)

    lat = serve_latency(quillix, path, groups, forms)
    benchlib.row(f"serve /suggest, misspelt hits, median latency ({set_name})", lat["suggest"], "ms",
                 "/exact hit", lat["exact"], "<=2")
    if lat["form"] is not None:
        benchlib.row(f"serve /exact answered by a dictionary form, median latency ({set_name})", lat["form"], "ms",
                     "/exact hit", lat["exact"])


def main():
    benchlib.measure_sets(measure, sys.argv)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Korean typed any way, against an exact hit of the same headwords.

Whole process (CPU ms, median of interleaved rounds): `exact` of headwords
typed in the Latin layout of the Korean keyboard and romanized (Korean
groups), of English headwords typed in the Korean layout, and `prefix` of
their initial consonants and of their first syllable half-typed (the lead
of the next one as its tail, as an input method shows it), each beside
`exact` of the headwords as they are. In `serve`, with the forms and the
headwords loaded: /suggest of misspelt English headwords beside /exact of
the headwords, 16 connections under wrk, throughput and median latency.

    bench/typing.py [SET_DIR]
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import urllib.parse

import benchlib

LIMIT = 20
WORDS = 10
CONNECTIONS = 16

LEAD_KEYS = ["r", "R", "s", "e", "E", "f", "a", "q", "Q", "t", "T", "d", "w", "W", "c", "z", "x", "v", "g"]
VOWEL_KEYS = ["k", "o", "i", "O", "j", "p", "u", "P", "h", "hk", "ho", "hl", "y", "n", "nj", "np", "nl", "b", "m",
              "ml", "l"]
TAIL_KEYS = ["", "r", "R", "rt", "s", "sw", "sg", "e", "f", "fr", "fa", "fq", "ft", "fx", "fv", "fg", "a", "q", "qt",
             "t", "T", "d", "w", "c", "z", "x", "v", "g"]
LEAD_RR = ["g", "kk", "n", "d", "tt", "r", "m", "b", "pp", "s", "ss", "", "j", "jj", "ch", "k", "t", "p", "h"]
VOWEL_RR = ["a", "ae", "ya", "yae", "eo", "e", "yeo", "ye", "o", "wa", "wae", "oe", "yo", "u", "wo", "we", "wi",
            "yu", "eu", "ui", "i"]
TAIL_RR = ["", "k", "k", "k", "n", "n", "n", "t", "l", "k", "m", "l", "l", "l", "p", "l", "m", "p", "p", "t", "t",
           "ng", "t", "t", "k", "t", "p", "t"]
# Leads as lone letters, and the tail index of each lone letter that can be one.
LEAD_LETTERS = "ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ"
TAIL_OF_LEAD = {0: 1, 1: 2, 2: 4, 3: 7, 5: 8, 6: 16, 7: 17, 9: 19, 10: 20, 11: 21, 12: 22, 14: 23, 15: 24, 16: 25,
                17: 26, 18: 27}
# The keys of the Korean layout under each Latin letter, as lone letters.
KOREAN_KEYS = dict(zip("qwertyuiopasdfghjklzxcvbnm", "ㅂㅈㄷㄱㅅㅛㅕㅑㅐㅔㅁㄴㅇㄹㅎㅗㅓㅏㅣㅋㅌㅊㅍㅠㅜㅡ"))


def parts(word):
    for c in word:
        s = ord(c) - 0xAC00
        yield s // 588, s % 588 // 28, s % 28


def latin_layout(word):
    return "".join(LEAD_KEYS[l] + VOWEL_KEYS[v] + TAIL_KEYS[t] for l, v, t in parts(word))


def romanized(word):
    return "".join(LEAD_RR[l] + VOWEL_RR[v] + TAIL_RR[t] for l, v, t in parts(word))


def consonants(word):
    return "".join(LEAD_LETTERS[l] for l, _, _ in parts(word))


def half_typed(word):
    """The first syllable with the next one's lead as its tail (사전: 샂)."""
    (l, v, _), (nl, _, _) = list(parts(word))[:2]
    return chr(0xAC00 + (l * 21 + v) * 28 + TAIL_OF_LEAD.get(nl, 0))


def korean_layout(word):
    return "".join(KOREAN_KEYS[c] for c in word)


def misspelt(word):
    i = len(word) // 2
    return word[:i] + ("a" if word[i] == "z" else chr(ord(word[i]) + 1)) + word[i + 1:]


def wrk_script(paths, f):
    f.write("paths = {" + ",".join(f'"{p}"' for p in paths) + "}\ni = 0\n"
            "request = function()\n  i = i % #paths + 1\n  return wrk.format('GET', paths[i])\nend\n")
    f.flush()


def serve_wrk(quillix, path, group, words):
    """{route: (requests/s, median ms)} of /exact hits and /suggest of
    misspelt headwords at CONNECTIONS connections."""
    port = benchlib.free_port()
    server = subprocess.Popen([quillix, "--db", path, "--limit", str(LIMIT), "serve", "--port", str(port)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    out = {}
    try:
        origin = f"http://127.0.0.1:{port}"
        for _ in range(500):
            if subprocess.run(["curl", "-sf", "-o", "/dev/null", origin + "/healthz"]).returncode == 0:
                break
            time.sleep(0.02)
        time.sleep(8)  # the forms and the headwords load in the background
        for route, term in (("exact", lambda w: w), ("suggest", misspelt)):
            paths = [f"/{route}?" + urllib.parse.urlencode({"group": group, "term": term(w), "limit": LIMIT})
                     for w in words]
            with tempfile.NamedTemporaryFile("w", suffix=".lua") as f:
                wrk_script(paths, f)
                argv = ["wrk", "-t4", f"-c{CONNECTIONS}", "-d5s", "--latency", "-s", f.name, origin]
                subprocess.run(argv[:4] + ["-d2s"] + argv[5:], capture_output=True, check=True)  # warm
                report = subprocess.run(argv, capture_output=True, text=True, check=True).stdout
            benchlib.log(f"serve /{route} ({path}):\n{report}")
            rate = float(re.search(r"Requests/sec:\s+([0-9.]+)", report).group(1))
            m = re.search(r"50%\s+([0-9.]+)(us|ms|s)", report)
            median = float(m.group(1)) * {"us": 0.001, "ms": 1, "s": 1000}[m.group(2)]
            out[route] = (rate, median)
    finally:
        server.terminate()
        server.wait()
    return out


def measure(path, set_name):
    dbs = benchlib.database_files(path)
    benchlib.warm(dbs)
    quillix = os.path.join(benchlib.BUILD, "quillix")
    q = [quillix, "--db", path, "--limit", str(LIMIT), "--output", "plain"]
    files = f"{len(dbs)} files, {set_name}"
    english = "en-en" if set_name == benchlib.REAL else "en-ko"
    latin = benchlib.group_words(dbs, english, 997, 3, WORDS, min_len=4, letters="a-z")
    cases = {"exact": [q + ["--group", english, "exact", "--term", w] for w in latin],
             "korean layout": [q + ["--group", english, "exact", "--term", korean_layout(w)] for w in latin]}
    kinds = [("korean layout", f"exact of English headwords typed in the Korean layout, whole process ({files})")]
    if set_name != benchlib.REAL:
        hangul = benchlib.group_words(dbs, "ko-en", 997, 3, WORDS, min_len=2, letters="가-힣")
        cases["exact ko"] = [q + ["--group", "ko-en", "exact", "--term", w] for w in hangul]
        for name, term, command in (("latin layout", latin_layout, "exact"), ("romanized", romanized, "exact"),
                                    ("consonants", consonants, "prefix"), ("half-typed", half_typed, "prefix")):
            cases[name] = [q + ["--group", "ko-en", command, "--term", term(w)] for w in hangul]
        kinds += [("latin layout", f"exact typed in the Latin layout, whole process ({files})"),
                  ("romanized", f"exact romanized, whole process ({files})"),
                  ("consonants", f"prefix of initial consonants, whole process ({files})"),
                  ("half-typed", f"prefix with a half-typed last syllable, whole process ({files})")]
    ms = benchlib.interleaved(cases)
    for name, figure in kinds:
        ref = "exact ko" if name not in ("korean layout",) else "exact"
        benchlib.row(figure, ms[name], "ms CPU", "exact hit of the headwords, whole process", ms[ref])

    got = serve_wrk(quillix, path, english, latin)
    benchlib.row(f"serve /suggest of misspelt English headwords, {CONNECTIONS} connections ({set_name})",
                 got["suggest"][0], "requests/s", "/exact hit", got["exact"][0], ">=0.5")
    benchlib.row(f"serve /suggest of misspelt English headwords, median latency, {CONNECTIONS} connections "
                 f"({set_name})", got["suggest"][1], "ms", "/exact hit", got["exact"][1], "<=2")


def main():
    benchlib.measure_sets(measure, sys.argv)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""gloss and interactive: a real English text of about 10,000 words (the
GPL-3, GPL-2 and Apache-2.0 texts of /usr/share/common-licenses) glossed in
one process on the English dictionary of the Debian set (GCIDE and WordNet,
group en-en): words per second, and the CPU cost per word against an exact
hit answered in one process (a line of `interactive` fed from a file, the
process's start taken off both); the interactive answer to a line against a
whole `quillix exact` process of the same word; POST /gloss of a 50-word
sentence against GET /exact of a hit on a running server (wall time, median
of interleaved requests on one connection); and the peak RSS of a 100 MB
text on standard input against a 1 MB one."""
import glob
import os
import statistics
import subprocess
import tempfile
import time

import benchlib

TEXTS = ["GPL-3", "GPL-2", "Apache-2.0"]
LINES = 400       # exact hits fed to one interactive process
REQUESTS = 300    # of each kind on the server


def english_db():
    """en-en.db of the Debian set this importer built, else of the newest one there is."""
    for d in [benchlib.real_dir()] + sorted(glob.glob(os.path.join(benchlib.DATA, "real-*")),
                                            key=os.path.getmtime, reverse=True):
        path = os.path.join(d, "en-en.db")
        if os.path.exists(path):
            return path
    return None


def shell(quillix, db, args, stdin):
    """argv of a shell that runs quillix with `stdin` as its standard input
    (exec: the time and memory are quillix's own)."""
    cmd = " ".join([quillix, "--db", db, "--group", "en-en"] + args)
    return ["/bin/sh", "-c", f"exec {cmd} < {stdin}"]


def serve_figure(quillix, db, sentence, hit):
    port = benchlib.free_port()
    server = subprocess.Popen([quillix, "--db", db, "--group", "en-en", "serve", "--port", str(port)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        conn = benchlib.healthy_connection(port, 200, 0.05)
        if conn is None:
            raise SystemExit("gloss bench: the server did not start")
        body = sentence.encode()
        # The forms load in the background: wait until they answer.
        for _ in range(200):
            conn.request("POST", "/gloss", body=body, headers={"Content-Type": "text/plain"})
            if b'"forms":["' in conn.getresponse().read():
                break
            time.sleep(0.05)

        def once(kind):
            start = time.perf_counter()
            if kind == "gloss":
                conn.request("POST", "/gloss", body=body, headers={"Content-Type": "text/plain"})
            else:
                conn.request("GET", "/exact?term=" + hit)
            r = conn.getresponse()
            r.read()
            assert r.status == 200, r.status
            return time.perf_counter() - start

        times = {"gloss": [], "exact": []}
        for i in range(REQUESTS + 20):
            for kind in ("gloss", "exact"):
                t = once(kind)
                if i >= 20:
                    times[kind].append(t)
        return {k: statistics.median(v) * 1000 for k, v in times.items()}
    finally:
        server.terminate()
        server.wait()


def main():
    quillix = os.path.join(benchlib.BUILD, "quillix")
    db = english_db()
    paths = [os.path.join("/usr/share/common-licenses", t) for t in TEXTS]
    if db is None or not all(os.path.exists(p) for p in paths):
        benchlib.log("gloss bench: no English dictionary of the Debian set or no license texts: skipped")
        return
    benchlib.warm([db])
    text = "\n".join(open(p, encoding="utf-8").read() for p in paths)
    tmp = tempfile.mkdtemp()
    try:
        text_file = os.path.join(tmp, "text.txt")
        one_file = os.path.join(tmp, "one.txt")
        with open(text_file, "w", encoding="utf-8") as f:
            f.write(text)
        with open(one_file, "w") as f:
            f.write("dictionary\n")
        out = subprocess.run(shell(quillix, db, ["--output", "json", "gloss"], text_file), capture_output=True,
                             text=True, check=True).stdout
        words = out.count('"surface":')
        hits = benchlib.group_words([db], "en-en", 997, 3, LINES, min_len=3, letters="a-z")
        lines_file = os.path.join(tmp, "lines.txt")
        with open(lines_file, "w") as f:
            f.write("".join(w + "\n" for w in hits))
        t = benchlib.interleaved({
            "gloss": [shell(quillix, db, ["--output", "json", "gloss"], text_file)],
            "gloss-one": [shell(quillix, db, ["--output", "json", "gloss"], one_file)],
            "lines": [shell(quillix, db, ["--output", "json", "interactive"], lines_file)],
            "lines-one": [shell(quillix, db, ["--output", "json", "interactive"], one_file)],
            "exact": [[quillix, "--db", db, "--group", "en-en", "--output", "json", "exact", "--term", w]
                      for w in hits[:20]],
        })
        per_word = (t["gloss"] - t["gloss-one"]) / max(words - 1, 1)
        per_line = (t["lines"] - t["lines-one"]) / max(len(hits) - 1, 1)
        benchlib.row(f"gloss of a {words}-word English text, one process", words / (t["gloss"] / 1000),
                     "words/s")
        benchlib.row("gloss: CPU per word", per_word * 1000, "us", "an exact hit in one process (interactive line)",
                     per_line * 1000, "<=3")
        benchlib.row("interactive: CPU per line (exact hit)", per_line, "ms", "quillix exact, whole process",
                     t["exact"], "<=0.5")

        sentence = " ".join(text.split()[1000:1050])
        ms = serve_figure(quillix, db, sentence, hits[0])
        benchlib.row("POST /gloss, a 50-word sentence (wall, median)", ms["gloss"], "ms", "GET /exact of a hit",
                     ms["exact"], "<=10")

        big = os.path.join(tmp, "big.txt")
        small = os.path.join(tmp, "small.txt")
        with open(big, "w", encoding="utf-8") as f:
            chunk = text * (1_000_000 // len(text) + 1)
            chunk = chunk[:1_000_000]
            with open(small, "w", encoding="utf-8") as s:
                s.write(chunk)
            for _ in range(100):
                f.write(chunk)
        rss_big = benchlib.peak_rss_mib(shell(quillix, db, ["--output", "plain", "gloss"], big))
        rss_small = benchlib.peak_rss_mib(shell(quillix, db, ["--output", "plain", "gloss"], small))
        benchlib.row("gloss: peak RSS of a 100 MB text on stdin", rss_big, "MiB", "a 1 MB text", rss_small, "<=1.2")
    finally:
        subprocess.run(["rm", "-rf", tmp])


if __name__ == "__main__":
    main()

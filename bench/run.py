#!/usr/bin/env python3
"""`make bench`: every performance figure of the project beside its reference,
measured in the same run, as one table.

Runs each command of bench/suite (one per line; add a line to add a bench)
with QUILLIX_BUILD and QUILLIX_BENCH_DATA set, collects the rows they print
(format in bench/benchlib.py) and prints the table. The table also goes to
BUILD/bench/latest.md with the date and the machine; --readme copies it into
doc/benchmarks.md between the bench markers.

Bench data: $QUILLIX_BENCH_DATA, by default BUILD/bench-data. The generated
dictionary (QUILLIX_BENCH_ENTRIES entries, default 1,000,000, over 3 files) is
made there once by gen_dict and reused. The real-data set, made from Debian's
dictionary packages by `quillix import`, is built there once too (in real-<digest of the
importer>/, one file per group, from the packages unpacked in real-src/ unless they are
installed); without the packages and no way to fetch them its rows are
skipped.

    bench/run.py [--build build] [--readme] [--only NAME]
"""
import argparse
import datetime
import fcntl
import os
import platform
import re
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def ensure_generated(build, data):
    path = os.path.join(data, "gen")
    entries = os.environ.get("QUILLIX_BENCH_ENTRIES", "1000000")
    stamp = os.path.join(path, "entries")
    if os.path.exists(stamp) and open(stamp).read().strip() == entries:
        return
    print(f"bench: generating {entries} entries in {path} (once)", file=sys.stderr, flush=True)
    subprocess.run(["rm", "-rf", path], check=True)
    subprocess.run([os.path.join(build, "gen_dict"), "--out", path, "--entries", entries], check=True,
                   stdout=subprocess.DEVNULL)
    with open(stamp, "w") as f:
        f.write(entries + "\n")


def installed(package):
    out = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True)
    return out.returncode == 0 and out.stdout == "install ok installed"


def fetch_packages(packages, debs, root):
    """Unpacks the .deb files of `packages` into `root` without installing
    them: dict-gcide depends on a dictionary server, which the bench needs
    neither installed nor running. Returns an error text, or None."""
    subprocess.run(["rm", "-rf", debs, root], check=True)
    os.makedirs(debs)
    get = ["apt-get", "-qq", "download"] + packages
    done = subprocess.run(get, cwd=debs, capture_output=True, text=True)
    if done.returncode != 0 and os.geteuid() == 0:
        subprocess.run(["apt-get", "-qq", "update"], capture_output=True)
        done = subprocess.run(get, cwd=debs, capture_output=True, text=True)
    if done.returncode != 0:
        lines = (done.stderr or done.stdout).strip().splitlines()
        return lines[-1] if lines else f"apt-get download exited with {done.returncode}"
    for deb in sorted(os.listdir(debs)):
        subprocess.run(["dpkg-deb", "-x", os.path.join(debs, deb), root], check=True)
    return None


def ensure_real(build, data):
    """ensure_real_locked under a lock of the bench data: benches of other
    checkouts may build the same set at the same time."""
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "real.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        ensure_real_locked(build, data)


def ensure_real_locked(build, data):
    """The set made from Debian's dictionary packages, in DATA/real, built once
    by `quillix import` (again when the importer or the schema change). Uses
    the installed packages, else fetches them and keeps them unpacked in
    DATA/real-src (bench/import.py reads them again); without them the
    real-data rows are skipped. source-root in the set's folder names where
    they are. The set's folder is DATA/real-<digest> (benchlib.real_dir)."""
    path = benchlib.real_dir(data)
    stamp = os.path.join(path, "built")
    key = benchlib.real_key()
    if os.path.exists(stamp) and open(stamp).read().strip() == key:
        return
    packages = benchlib.real_packages()
    root = "/"
    debs, unpacked = os.path.join(data, "real-debs"), os.path.join(data, "real-src")
    if not all(installed(p) for p in packages):
        if not os.path.exists(os.path.join(unpacked, "unpacked")):
            print("bench: fetching Debian's dictionary packages for the real-data set", file=sys.stderr, flush=True)
            error = fetch_packages(packages, debs, unpacked)
            subprocess.run(["rm", "-rf", debs], check=True)
            if error:
                print(f"bench: note: no real-data rows: cannot get {' '.join(packages[:2])}...: {error}",
                      file=sys.stderr, flush=True)
                return
            open(os.path.join(unpacked, "unpacked"), "w").close()
        root = unpacked
    print(f"bench: building the real-data set in {path} (once)", file=sys.stderr, flush=True)
    subprocess.run(["rm", "-rf", path], check=True)
    os.makedirs(path)
    quillix = os.path.join(build, "quillix")
    for group, _ in benchlib.REAL_GROUPS:
        subprocess.run(benchlib.real_import_argv(quillix, root, group, os.path.join(path, group + ".db")), check=True,
                       stdout=subprocess.DEVNULL)
    with open(os.path.join(path, "source-root"), "w") as f:
        f.write(root + "\n")
    with open(stamp, "w") as f:
        f.write(key + "\n")


def machine():
    cpu = platform.processor() or platform.machine()
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return f"{cpu}, {os.cpu_count()} cores, {platform.system()} {platform.release()}"


def ratio_text(value, ref):
    try:
        return float(value) / float(ref)
    except (ValueError, ZeroDivisionError):
        return None


def verdict(ratio, target):
    m = re.fullmatch(r"(<=|>=)([0-9.]+)", target)
    if ratio is None or not m:
        return ""
    ok = ratio <= float(m.group(2)) if m.group(1) == "<=" else ratio >= float(m.group(2))
    return "met" if ok else "NOT met"


def table(rows):
    """A target applies to the ratio, or to the value itself when there is
    no reference."""
    head = ["figure", "value", "reference", "ratio", "target"]
    lines = [head]
    for figure, value, unit, reference, ref, target in rows:
        r = ratio_text(value, ref)
        if ref == "-":
            goal = "-" if target == "-" else f"{target} {unit} {verdict(ratio_text(value, 1), target)}".strip()
        else:
            goal = "-" if target == "-" else f"{target}x {verdict(r, target)}".strip()
        lines.append([figure, f"{value} {unit}", "-" if ref == "-" else f"{reference}: {ref} {unit}",
                      "-" if r is None else f"{r:.2f}x", goal])
    return lines


def markdown(lines):
    out = ["| " + " | ".join(lines[0]) + " |", "|" + "---|" * len(lines[0])]
    out += ["| " + " | ".join(cells) + " |" for cells in lines[1:]]
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--readme", action="store_true", help="write the table into doc/benchmarks.md")
    ap.add_argument("--only", help="run only the suite lines containing this text")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    data = os.path.abspath(os.environ.get("QUILLIX_BENCH_DATA") or os.path.join(build, "bench-data"))
    os.makedirs(data, exist_ok=True)
    ensure_generated(build, data)
    ensure_real(build, data)
    env = dict(os.environ, QUILLIX_BUILD=build, QUILLIX_BENCH_DATA=data,
               PYTHONPATH=os.path.join(ROOT, "bench"))

    rows = []
    os.makedirs(os.path.join(build, "bench"), exist_ok=True)
    log_path = os.path.join(build, "bench", "log.txt")
    with open(log_path, "w") as log:
        for line in open(os.path.join(ROOT, "bench", "suite")):
            line = line.strip()
            if not line or line.startswith("#") or (a.only and a.only not in line):
                continue
            print(f"bench: {line}", file=sys.stderr, flush=True)
            log.write(f"$ {line}\n")
            log.flush()
            proc = subprocess.Popen(shlex.split(line), cwd=ROOT, env=env, stdout=subprocess.PIPE,
                                    stderr=log, text=True)
            for out in proc.stdout:
                if out.startswith("row\t"):
                    rows.append(out.rstrip("\n").split("\t")[1:])
                else:
                    log.write(out)
            if proc.wait() != 0:
                print(f"bench: failed: {line} (see {log_path})", file=sys.stderr)
                return 1

    lines = table(rows)
    widths = [max(len(l[i]) for l in lines) for i in range(len(lines[0]))]
    for cells in lines:
        print("  ".join(c.ljust(w) for c, w in zip(cells, widths)).rstrip())
    stamp = f"{datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC on {machine()}"
    md = f"Measured {stamp} by `make bench`:\n\n{markdown(lines)}\n"
    with open(os.path.join(build, "bench", "latest.md"), "w") as f:
        f.write(md)
    if a.readme:
        path = os.path.join(ROOT, "doc", "benchmarks.md")
        text = open(path).read()
        begin, end = "<!-- bench:begin -->\n", "<!-- bench:end -->"
        i, j = text.find(begin), text.find(end)
        if i < 0 or j < i:
            print(f"bench: {path} has no bench markers", file=sys.stderr)
            return 1
        open(path, "w").write(text[:i + len(begin)] + md + text[j:])
    return 0


if __name__ == "__main__":
    sys.exit(main())

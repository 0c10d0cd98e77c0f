"""Shared helpers of the bench scripts run by bench/run.py (`make bench`).

A bench script prints its results as table rows, one per line, tab-separated:

    row  <figure>  <value>  <unit>  <reference>  <reference value>  <target>

`value` and `reference value` are numbers in `unit` (the reference value may
be "-" when there is none); the driver prints value / reference as the ratio
and checks it against `target` ("<=1.3", ">=10", or "-"). Any other output
line is progress text and goes to the log. Scripts find the build in
$QUILLIX_BUILD and the bench data in $QUILLIX_BENCH_DATA (both set by the
driver).
"""
import hashlib
import http.client
import os
import socket
import statistics
import subprocess
import sys
import time

BUILD = os.environ.get("QUILLIX_BUILD", "build")
DATA = os.environ.get("QUILLIX_BENCH_DATA", os.path.join(BUILD, "bench-data"))
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def real_key():
    """The digest of what the real-data set is made by (the schema and the
    importer's sources): the set is built again when they change."""
    digest = hashlib.sha256()
    sources = [os.path.join(ROOT, "tools", "schema.sql")]
    sources += sorted(os.path.join(ROOT, "src", "import", f) for f in os.listdir(os.path.join(ROOT, "src", "import")))
    for f in sources:
        digest.update(open(f, "rb").read())
    return digest.hexdigest()


def real_dir(data=None):
    """DATA/real-<digest>: one folder per version of the importer, so that
    checkouts with different importers can share the bench data (and run at
    the same time) without rebuilding each other's set."""
    return os.path.join(data or DATA, "real-" + real_key()[:12])
ROUNDS = int(os.environ.get("QUILLIX_BENCH_ROUNDS", "7"))


def free_port():
    """A port on 127.0.0.1 that was free a moment ago (for a server under bench)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def healthy_connection(port, tries, pause):
    """A kept-alive connection to the server on `port` once its /healthz has
    answered, trying `tries` times `pause` seconds apart; None if it never did."""
    for _ in range(tries):
        try:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
            conn.request("GET", "/healthz")
            conn.getresponse().read()
            return conn
        except OSError:
            time.sleep(pause)
    return None


def row(figure, value, unit, reference="-", ref_value=None, target="-"):
    ref = "-" if ref_value is None else f"{ref_value:.4g}"
    print(f"row\t{figure}\t{value:.4g}\t{unit}\t{reference}\t{ref}\t{target}", flush=True)


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def run(argv):
    """Runs argv with stdout and stderr to /dev/null; returns the CPU time
    (user + system) it took in milliseconds. CPU time, not wall time: on a
    machine shared with other work it moves far less with the load."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)])
        _, status, usage = os.wait4(pid, 0)
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"command failed ({os.waitstatus_to_exitcode(status)}): {' '.join(argv[:8])}")
    return (usage.ru_utime + usage.ru_stime) * 1000


def peak_rss_mib(argv):
    """The peak resident set size of argv in MiB, read by GNU time (the
    rusage of a child spawned from this process would count the parent's
    memory too)."""
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True, check=True).stderr
    return int(out.strip().splitlines()[-1]) / 1024


def interleaved(cases, rounds=ROUNDS, warm=1):
    """cases: {name: [argv, ...]}. Runs every argv of every case once per
    round, cases interleaved, after `warm` unmeasured rounds. Returns
    {name: median over the rounds of the mean CPU ms per argv}."""
    times = {name: [] for name in cases}
    for r in range(warm + rounds):
        for name, argvs in cases.items():
            total = sum(run(argv) for argv in argvs)
            if r >= warm:
                times[name].append(total / len(argvs))
    return {name: statistics.median(t) for name, t in times.items()}


def warm(files):
    """Reads files whole, so that every measurement starts from the page
    cache: a lookup's CPU time then does not depend on which pages an earlier
    run happened to leave there (and this machine may drop cached pages
    between benches)."""
    for f in files:
        with open(f, "rb", buffering=0) as src:
            while src.read(1 << 20):
                pass


def database_files(path):
    return sorted(os.path.join(path, f) for f in os.listdir(path) if f.endswith(".db"))


def generated_set():
    """The generated dictionary of the bench data folder (made by bench/run.py)."""
    path = os.path.join(DATA, "gen")
    if not os.path.isdir(path) or not database_files(path):
        sys.exit(f"no generated dictionary in {path}: run `make bench`")
    return path


GENERATED = "generated"
REAL = "Debian dictionaries"

# The real-data set: Debian's dictd packages, one dictionary file per group,
# each from the dictd files (/usr/share/dictd/NAME.index and .dict.dz) of its
# packages: [(group, [(package, dictd name)])].
_FREEDICT = {"deu": "de", "fra": "fr", "spa": "es", "ita": "it", "nld": "nl", "por": "pt", "swe": "sv", "pol": "pl"}
REAL_GROUPS = [("en-en", [("dict-gcide", "gcide"), ("dict-wn", "wn")])]
REAL_GROUPS += [(f"en-{two}", [(f"dict-freedict-eng-{three}", f"freedict-eng-{three}")])
                for three, two in _FREEDICT.items()]
REAL_GROUPS += [(f"{two}-en", [(f"dict-freedict-{three}-eng", f"freedict-{three}-eng")])
                for three, two in _FREEDICT.items()]


def real_packages():
    return [package for _, members in REAL_GROUPS for package, _ in members]


def real_import_argv(quillix, root, group, out):
    """The `quillix import` of one group of the real-data set from the
    packages under `root` into the file `out`."""
    members = dict(REAL_GROUPS)[group]
    return [quillix, "import", "--force", "--out", out, "--group", group] + [
        os.path.join(root, "usr", "share", "dictd", name + ".index") for _, name in members]


def bench_sets():
    """[(path, name)]: the generated set, then the set built from Debian's
    dictionary packages when bench/run.py could build it (DATA/real/built)."""
    sets = [(generated_set(), GENERATED)]
    real = real_dir()
    if os.path.exists(os.path.join(real, "built")) and database_files(real):
        sets.append((real, REAL))
    return sets


def measure_sets(measure, argv):
    """Runs measure(path, set name) on the set named by argv[1] (a folder;
    a name that begins with "real" is the Debian set), else on every set of the bench data."""
    if len(argv) > 1:
        measure(argv[1], REAL if os.path.basename(os.path.normpath(argv[1])).startswith("real") else GENERATED)
        return
    for path, set_name in bench_sets():
        measure(path, set_name)


def sqlite_column(db, sql):
    out = subprocess.run(["sqlite3", db, sql], capture_output=True, text=True, check=True).stdout
    return [w for w in out.splitlines() if w]


def group_words(dbs, group, modulo, rest, count, min_len=2, letters=None):
    """`count` normalized headwords of `group`, spread evenly over those whose
    id % modulo = rest, from the first of `dbs` that holds the group
    (deterministic). `letters` (a GLOB set such as "a-z") keeps only
    headwords made of those letters."""
    only = f" AND normalized_headword NOT GLOB '*[^{letters}]*'" if letters else ""
    for db in dbs:
        words = sqlite_column(db, f"SELECT normalized_headword FROM entries WHERE dictionary_group_id='{group}' "
                              f"AND id % {modulo} = {rest} AND length(normalized_headword) >= {min_len}{only}")
        if words:
            return [words[i * len(words) // count] for i in range(min(count, len(words)))]
    return []

#!/usr/bin/env python3
"""The Python converter that built the bench's real-data set before
`quillix import` did, kept as a reference row of bench/import.py: it builds
quillix dictionary databases from the dictd data files of Debian's
dictionary packages (dict-gcide, dict-wn, dict-freedict-*).

Each package installs ROOT/usr/share/dictd/NAME.index (headword TAB offset TAB
length, the numbers in dictd's base64 digits) and NAME.dict.dz (dictzip, a
gzip file), and its licence in ROOT/usr/share/doc/PACKAGE/copyright. ROOT is
"/" for installed packages, or a folder the .deb files were unpacked into.

One database per package family, in the schema of tools/schema.sql:

    english.db                 en-en   dict-gcide, dict-wn
    freedict-from-english.db   en-de, en-fr, ...   dict-freedict-eng-*
    freedict-into-english.db   de-en, fr-en, ...   dict-freedict-*-eng

A headword (lower-cased, NFC) that several sources of one group give is one
`entries` row, with the headword and text of the first source that has it and
overlap_count = the number of sources; every source's text is a row of
`raw_entries`. A source's own repeated headwords are one text, joined by a
blank line. Rows are written source by source in index order. The whole of
each family is held in memory while it is written.

    bench/dictd_to_db.py --out DIR [--root /]

Each file is written under a temporary name and renamed when complete; on an
error nothing is left of the file being written.
"""
import argparse
import gzip
import os
import re
import sqlite3
import sys
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCHEMA = os.path.join(ROOT, "tools", "schema.sql")

# ISO 639-3 codes of the FreeDict packages -> the two-letter codes of group ids.
LANGUAGES = {"eng": "en", "deu": "de", "fra": "fr", "spa": "es", "ita": "it", "nld": "nl", "por": "pt",
             "swe": "sv", "pol": "pl"}
FREEDICT = ("deu", "fra", "spa", "ita", "nld", "por", "swe", "pol")

# (database file, [(package, dictd name)]) in writing order.
FAMILIES = [
    ("english.db", [("dict-gcide", "gcide"), ("dict-wn", "wn")]),
    ("freedict-from-english.db", [(f"dict-freedict-eng-{x}", f"freedict-eng-{x}") for x in FREEDICT]),
    ("freedict-into-english.db", [(f"dict-freedict-{x}-eng", f"freedict-{x}-eng") for x in FREEDICT]),
]

B64 = {c: i for i, c in enumerate("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")}


class DataError(Exception):
    pass


def b64_number(text):
    """A number in dictd's index notation: base64 digits, most significant first."""
    n = 0
    for c in text:
        if c not in B64:
            raise DataError(f"bad number {text!r}")
        n = n * 64 + B64[c]
    return n


def normalize(headword):
    return unicodedata.normalize("NFC", unicodedata.normalize("NFC", headword).lower())


def is_metadata(headword):
    """dictd's own entries: 00-database-info, 00databaseshort, 00-gcide-url..."""
    return headword.startswith("00-") or headword.startswith("00database")


def languages(package):
    """(source, target) language of a package: en/en for gcide and wn."""
    m = re.fullmatch(r"dict-freedict-([a-z]{3})-([a-z]{3})", package)
    if not m:
        return "en", "en"
    return LANGUAGES.get(m.group(1), m.group(1)), LANGUAGES.get(m.group(2), m.group(2))


def license_tag(copyright_text, package):
    """The licence of the dictionary text: from a machine-readable copyright
    file the paragraph of the package's own data (FreeDict's "Files: eng-deu/*"),
    else that of "Files: *"; from a free-form one the GNU GPL version it names."""
    paragraphs = re.split(r"\n\s*\n", copyright_text)
    fields = []
    for p in paragraphs:
        files = re.search(r"^Files:\s*(.+)$", p, re.M)
        lic = re.search(r"^License:\s*(\S+)", p, re.M)
        if files and lic:
            fields.append((files.group(1).split(), lic.group(1)))
    pair = re.fullmatch(r"dict-freedict-(.+)", package)
    for wanted in ([f"{pair.group(1)}/*"] if pair else []) + ["*"]:
        for files, lic in fields:
            if wanted in files:
                return lic
    gpl = re.search(r"GNU General Public License.{0,200}?version (\d)(,\s+or\s+\(at\s+your\s+option\)\s+any\s+later)?",
                    copyright_text, re.S)
    if gpl:
        return f"GPL-{gpl.group(1)}" + ("+" if gpl.group(2) else "")
    return "unknown"


class Source:
    """One package's dictd data: its headwords in index order, each with its text."""

    def __init__(self, root, package, name):
        self.package = package
        self.source_language, self.target_language = languages(package)
        base = os.path.join(root, "usr", "share", "dictd", name)
        copyright_path = os.path.join(root, "usr", "share", "doc", package, "copyright")
        for path in (base + ".index", base + ".dict.dz", copyright_path):
            if not os.path.isfile(path):
                raise DataError(f"{package}: missing {path}")
        with open(copyright_path, encoding="utf-8", errors="replace") as f:
            self.license = license_tag(f.read(), package)
        self.entries = read_entries(base + ".index", base + ".dict.dz")

    @property
    def group(self):
        return f"{self.source_language}-{self.target_language}"


def read_entries(index_path, data_path):
    """{normalized headword: (headword, text)} in index order."""
    try:
        with gzip.open(data_path) as f:
            data = f.read()
    except (OSError, EOFError) as e:
        raise DataError(f"{data_path}: {e}") from e
    entries, seen = {}, set()
    with open(index_path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            cells = line.rstrip("\n").split("\t")
            if len(cells) < 3:
                raise DataError(f"{index_path}:{number}: not headword TAB offset TAB length")
            headword = cells[0].strip()
            if not headword or is_metadata(headword):
                continue
            offset, length = b64_number(cells[1]), b64_number(cells[2])
            if offset + length > len(data):
                raise DataError(f"{index_path}:{number}: entry beyond the end of the data")
            key = normalize(headword)
            if (key, offset, length) in seen:
                continue
            seen.add((key, offset, length))
            text = data[offset:offset + length].decode("utf-8", errors="replace").strip("\n")
            if key in entries:
                first, earlier = entries[key]
                entries[key] = (first, earlier + "\n\n" + text)
            else:
                entries[key] = (headword, text)
    return entries


ENTRY_SQL = ("INSERT INTO entries(dictionary_group_id, source_language, target_language, normalized_headword, "
             "headword, definition_text, source_dict, license_tag, overlap_count) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)")
RAW_SQL = ("INSERT INTO raw_entries(dictionary_group_id, source_language, target_language, normalized_headword, "
           "source_dict, definition_text, bad_char_count, definition_len) VALUES(?, ?, ?, ?, ?, ?, ?, ?)")


def write_group(db, sources):
    """The rows of one group: `sources` in order, all of that group."""
    counts = {}
    for s in sources:
        for key in s.entries:
            counts[key] = counts.get(key, 0) + 1
    written = set()
    for s in sources:
        lang = (s.group, s.source_language, s.target_language)
        rows = [(*lang, key, headword, text, s.package, s.license, counts[key])
                for key, (headword, text) in s.entries.items() if key not in written]
        db.executemany(ENTRY_SQL, rows)
        written.update(s.entries)
    for s in sources:
        lang = (s.group, s.source_language, s.target_language)
        db.executemany(RAW_SQL, ((*lang, key, s.package, text, text.count("\ufffd"), len(text.encode()))
                                 for key, (_, text) in s.entries.items()))
    return len(counts)


def write_file(path, sources):
    """Writes the database `path` (replacing it) from `sources`; returns its entry count."""
    tmp = path + ".tmp"
    if os.path.exists(tmp):
        os.remove(tmp)
    try:
        db = sqlite3.connect(tmp, isolation_level=None)
        try:
            db.executescript("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144;")
            # executescript commits a pending transaction first: begin within it.
            with open(SCHEMA) as f:
                db.executescript("BEGIN;\n" + f.read())
            groups = {}
            for s in sources:
                groups.setdefault(s.group, []).append(s)
            total = sum(write_group(db, members) for members in groups.values())
            db.execute("INSERT INTO entries_fts(entries_fts) VALUES('rebuild')")
            db.execute("COMMIT")
            db.execute("ANALYZE")
        finally:
            db.close()
        os.replace(tmp, path)
        return total
    except BaseException:
        if os.path.exists(tmp):
            os.remove(tmp)
        raise


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", help="folder for the .db files")
    ap.add_argument("--root", default="/", help="where usr/share/dictd and usr/share/doc are (default /)")
    a = ap.parse_args(argv)
    if not a.out:
        ap.error("--out is required")
    os.makedirs(a.out, exist_ok=True)
    try:
        for filename, members in FAMILIES:
            sources = [Source(a.root, package, name) for package, name in members]
            count = write_file(os.path.join(a.out, filename), sources)
            print(f"{filename}: {count} entries from {', '.join(s.package for s in sources)}")
    except (DataError, sqlite3.Error, OSError) as e:
        print(f"dictd_to_db: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

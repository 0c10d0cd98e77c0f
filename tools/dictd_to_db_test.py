#!/usr/bin/env python3
"""Tests of tools/dictd_to_db.py on small dictd files made here. With
QUILLIX_BIN set, the program also reads what the tool wrote."""
import gzip
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dictd_to_db as tool  # noqa: E402

DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"

GPL2_FREE_FORM = """GCIDE is free software; you can redistribute it and/or modify
it under the terms of the GNU General Public License as published by
the Free Software Foundation; either version 2, or (at your option)
any later version."""

DEP5 = """Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/

Files: debian/*
License: GPL-3+

Files: eng-deu/*
Copyright: 1995-2022 someone
License: GPL-3+

Files: pol-eng/*
License: CC-BY-SA-3.0
"""


def b64(n):
    out = DIGITS[n % 64]
    while n >= 64:
        n //= 64
        out = DIGITS[n % 64] + out
    return out


def write_dictd(root, name, package, entries, copyright_text=GPL2_FREE_FORM, index_extra=""):
    """entries: [(index headword, text bytes)], in index order."""
    dictd = os.path.join(root, "usr", "share", "dictd")
    doc = os.path.join(root, "usr", "share", "doc", package)
    os.makedirs(dictd, exist_ok=True)
    os.makedirs(doc, exist_ok=True)
    data, index = b"", ""
    for headword, text in entries:
        index += f"{headword}\t{b64(len(data))}\t{b64(len(text))}\n"
        data += text
    with open(os.path.join(dictd, name + ".index"), "w", encoding="utf-8") as f:
        f.write(index + index_extra)
    with gzip.open(os.path.join(dictd, name + ".dict.dz"), "wb") as f:
        f.write(data)
    with open(os.path.join(doc, "copyright"), "w") as f:
        f.write(copyright_text)


class Fixture(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.tmp.name, "root")
        self.out = os.path.join(self.tmp.name, "out")
        os.makedirs(self.out)
        # gcide: metadata, a blank headword, "Apple" twice (one text shared by
        # two index lines, one of its own), a text with a bad UTF-8 byte.
        write_dictd(self.root, "gcide", "dict-gcide", [
            ("00-database-info", b"converted from the original\n"),
            ("", b"no headword\n"),
            ("Apple", b"Apple \\Ap\"ple\\, n. The fruit of a tree.\n"),
            ("apple", b"apple, v. To grow apples.\n"),
            ("Caf\u00e9", "Caf\u00e9, n. A coffee house.\n".encode() + b"\xff\n"),
        ])
        # A second index line for the text of "Apple": kept once.
        index = os.path.join(self.root, "usr/share/dictd/gcide.index")
        with open(index) as f:
            apple = next(line for line in f if line.startswith("Apple\t"))
        with open(index, "a") as f:
            f.write("APPLE" + apple[len("Apple"):])
        write_dictd(self.root, "wn", "dict-wn", [
            ("apple", b"apple\n    n 1: fruit with red or yellow skin\n"),
            ("pear", b"pear\n    n 1: sweet juicy gritty-textured fruit\n"),
        ], copyright_text="Format: x\n\nFiles: *\nLicense: WordNet3.0\n\nFiles: debian/*\nLicense: GPL-2+\n")

    def tearDown(self):
        self.tmp.cleanup()

    def build(self):
        sources = [tool.Source(self.root, "dict-gcide", "gcide"), tool.Source(self.root, "dict-wn", "wn")]
        path = os.path.join(self.out, "english.db")
        return tool.write_file(path, sources), path


class MergeTest(Fixture):
    def test_shared_headwords_become_one_entry_with_a_raw_row_per_source(self):
        count, path = self.build()
        self.assertEqual(count, 3)
        db = sqlite3.connect(path)
        entries = db.execute("SELECT dictionary_group_id, source_language, target_language, normalized_headword, "
                             "headword, source_dict, license_tag, overlap_count, definition_text FROM entries "
                             "ORDER BY id").fetchall()
        self.assertEqual([e[:8] for e in entries], [
            ("en-en", "en", "en", "apple", "Apple", "dict-gcide", "GPL-2+", 2),
            ("en-en", "en", "en", "café", "Café", "dict-gcide", "GPL-2+", 1),
            ("en-en", "en", "en", "pear", "pear", "dict-wn", "WordNet3.0", 1),
        ])
        self.assertEqual(entries[0][8], 'Apple \\Ap"ple\\, n. The fruit of a tree.\n\napple, v. To grow apples.')
        raws = db.execute("SELECT normalized_headword, source_dict, bad_char_count, definition_len, "
                          "definition_text FROM raw_entries ORDER BY id").fetchall()
        self.assertEqual([r[:3] for r in raws], [("apple", "dict-gcide", 0), ("café", "dict-gcide", 1),
                                                 ("apple", "dict-wn", 0), ("pear", "dict-wn", 0)])
        for r in raws:
            self.assertEqual(r[3], len(r[4].encode()))
        self.assertIn("\ufffd", raws[1][4])
        hits = db.execute("SELECT rowid FROM entries_fts WHERE entries_fts MATCH 'juicy'").fetchall()
        self.assertEqual(hits, [(3,)])
        self.assertTrue(db.execute("SELECT count(*) FROM sqlite_stat1").fetchone()[0] > 0)

    @unittest.skipUnless(os.environ.get("QUILLIX_BIN"), "QUILLIX_BIN not set")
    def test_quillix_reads_the_merged_entry_and_its_sources(self):
        self.build()
        out = subprocess.run([os.environ["QUILLIX_BIN"], "--db", self.out, "--group", "en-en", "--output", "json",
                              "exact", "--term", "apple"], capture_output=True, text=True, check=True).stdout
        entries = json.loads(out)
        entries = entries.get("results", entries) if isinstance(entries, dict) else entries
        self.assertEqual(len(entries), 1)
        self.assertEqual(entries[0]["overlap_count"], 2)
        self.assertEqual(sorted(d["source_dict"] for d in entries[0]["duplicates"]), ["dict-gcide", "dict-wn"])


class ErrorTest(Fixture):
    def test_bad_data_fails_and_leaves_no_file(self):
        cases = [
            ("missing data file", lambda: os.remove(os.path.join(self.root, "usr/share/dictd/wn.dict.dz")),
             "missing"),
            ("entry beyond the data", lambda: self.append_index("wn", "orange\tA\tzzz\n"), "beyond the end"),
            ("bad number", lambda: self.append_index("wn", "orange\tA!\tB\n"), "bad number"),
            ("short line", lambda: self.append_index("wn", "orange\n"), "not headword TAB"),
        ]
        for name, damage, message in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                damage()
                with self.assertRaisesRegex(tool.DataError, message):
                    self.build()
                self.assertEqual(os.listdir(self.out), [])

    def append_index(self, name, line):
        with open(os.path.join(self.root, "usr/share/dictd", name + ".index"), "a") as f:
            f.write(line)


class FieldTest(unittest.TestCase):
    def test_index_numbers(self):
        for text, value in [("A", 0), ("B", 1), ("/", 63), ("BA", 64), ("Kj", 10 * 64 + 35)]:
            self.assertEqual(tool.b64_number(text), value, text)
        with self.assertRaises(tool.DataError):
            tool.b64_number("A=")

    def test_license_tags(self):
        cases = [
            (DEP5, "dict-freedict-eng-deu", "GPL-3+"),
            (DEP5, "dict-freedict-pol-eng", "CC-BY-SA-3.0"),
            ("Files: *\nLicense: WordNet3.0\n\nFiles: debian/*\nLicense: GPL-2+\n", "dict-wn", "WordNet3.0"),
            (GPL2_FREE_FORM, "dict-gcide", "GPL-2+"),
            ("the GNU General Public License, version 3.", "dict-x", "GPL-3"),
            ("All rights reserved.", "dict-x", "unknown"),
        ]
        for text, package, tag in cases:
            self.assertEqual(tool.license_tag(text, package), tag, package)

    def test_group_languages(self):
        self.assertEqual(tool.languages("dict-freedict-eng-deu"), ("en", "de"))
        self.assertEqual(tool.languages("dict-freedict-swe-eng"), ("sv", "en"))
        self.assertEqual(tool.languages("dict-gcide"), ("en", "en"))


if __name__ == "__main__":
    unittest.main()

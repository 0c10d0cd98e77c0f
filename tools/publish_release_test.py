#!/usr/bin/env python3
"""Tests of tools/publish_release.py. With QUILLIX_BIN set, the whole round
trip too: a word list imported, published, served on 127.0.0.1 and
downloaded by the program, then looked up."""
import functools
import hashlib
import http.server
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import publish_release as tool  # noqa: E402

SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "schema.sql")
QUILLIX = os.environ.get("QUILLIX_BIN")


def make_dictionary(path, rows):
    """rows: (group, headword, definition)."""
    db = sqlite3.connect(path)
    with open(SCHEMA) as f:
        db.executescript(f.read())
    for group, headword, definition in rows:
        source, target = group.split("-")
        db.execute("INSERT INTO entries(dictionary_group_id, source_language, target_language, normalized_headword,"
                   " headword, definition_text, source_dict, license_tag) VALUES(?, ?, ?, ?, ?, ?, 'src', 'x')",
                   (group, source, target, headword.lower(), headword, definition))
    db.commit()
    db.close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Served:
    """A folder served over HTTP on 127.0.0.1 on a free port."""

    def __init__(self, folder):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=folder))
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


class PublishTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.site = os.path.join(self.dir, "site")

    def tearDown(self):
        self.tmp.cleanup()

    def test_archives_metadata_and_release(self):
        ko = os.path.join(self.dir, "ko-words.db")
        make_dictionary(ko, [("ko-en", "사전", "dictionary"), ("ko-en", "가게", "shop"), ("en-ko", "shop", "가게")])
        release = tool.publish([ko], self.site, "http://example.test/feed/", "v1", "Korean words")
        self.assertEqual(sorted(os.listdir(self.site)), ["ko-words.zip", "metadata.json", "release.json"])
        with open(os.path.join(self.site, "metadata.json")) as f:
            self.assertEqual(json.load(f), {"dictionaries": [{
                "source_dict": "src", "asset_name": "ko-words.zip", "word_count": 3, "direction": "en-ko, ko-en",
                "description": "Korean words"}]})
        with open(os.path.join(self.site, "release.json")) as f:
            self.assertEqual(json.load(f), release)
        self.assertEqual(release["tag_name"], "v1")
        archive, metadata = release["assets"]
        path = os.path.join(self.site, "ko-words.zip")
        with open(path, "rb") as f:
            body = f.read()
        self.assertEqual(archive, {"name": "ko-words.zip", "browser_download_url": "http://example.test/feed/ko-words.zip",
                                   "size": len(body), "digest": "sha256:" + hashlib.sha256(body).hexdigest()})
        self.assertEqual(metadata["name"], "metadata.json")
        with zipfile.ZipFile(path) as z:
            self.assertEqual(z.namelist(), ["ko-words.db"])

    def test_refuses_what_is_no_dictionary(self):
        other = os.path.join(self.dir, "notes.db")
        with open(other, "w") as f:
            f.write("not sqlite")
        plain = os.path.join(self.dir, "words.tsv")
        make_dictionary(plain, [])
        for paths, message in (([other], "notes.db: not a quillix dictionary"),
                               ([plain], "words.tsv: a dictionary file's name ends in .db")):
            with self.assertRaises(tool.PublishError) as e:
                tool.publish(paths, self.site, "http://x", "t", "")
            self.assertIn(message, str(e.exception))
        self.assertFalse(os.path.exists(os.path.join(self.site, "release.json")))

    @unittest.skipUnless(QUILLIX, "QUILLIX_BIN names the program")
    def test_round_trip_import_publish_download_lookup(self):
        words = os.path.join(self.dir, "words.tsv")
        with open(words, "w") as f:
            f.write("apple\tfruit of the apple tree\nshop\ta place that sells things\n")
        db = os.path.join(self.dir, "words.db")
        run = functools.partial(subprocess.run, capture_output=True, text=True, timeout=60, cwd=self.dir)
        done = run([QUILLIX, "import", "--out", db, "--group", "en-ko", "--source", "my-words", words])
        self.assertEqual(done.returncode, 0, done.stderr)
        dl = os.path.join(self.dir, "dl")
        with Served(self.site) as served:
            tool.publish([db], self.site, served.url, "local", "")
            api = served.url + "/release.json"
            listing = run([QUILLIX, "download", "--release-api", api, "--list"])
            self.assertEqual(listing.stdout,
                             "Downloadable dictionaries (1)\n- words.zip | source_dict=my-words | en-ko | word_count=2\n")
            # The name the entries carry finds the archive, as its file name does.
            got = run([QUILLIX, "download", "--release-api", api, "--name", "my-words", "--out", dl])
            self.assertEqual(got.returncode, 0, got.stderr)
            found = run([QUILLIX, "--db", dl, "--group", "en-ko", "--output", "json", "exact", "--term", "apple"])
            self.assertEqual(found.returncode, 0, found.stderr)
            entry = json.loads(found.stdout)["results"][0]
            self.assertEqual((entry["headword"], entry["source_dict"], entry["definition"]),
                             ("apple", "my-words", "fruit of the apple tree"))
            # An archive changed after publishing fails its digest and is not kept.
            with open(os.path.join(self.site, "words.zip"), "ab") as f:
                f.write(b"tampered")
            bad = run([QUILLIX, "download", "--release-api", api, "--name", "words", "--out",
                       os.path.join(self.dir, "dl2")])
            self.assertEqual(bad.returncode, 1)
            self.assertFalse(os.path.exists(os.path.join(self.dir, "dl2", "words.db")))


if __name__ == "__main__":
    unittest.main()

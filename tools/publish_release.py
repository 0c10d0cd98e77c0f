#!/usr/bin/env python3
"""Publishes quillix dictionary files as a release feed that `quillix download`
reads: static files for any web server.

For each dictionary file DICT.db it writes, into --out:

    DICT.zip        the ZIP archive holding DICT.db
    metadata.json   {"dictionaries": [{"source_dict", "asset_name", "word_count",
                    "direction", "description"}, ...]}
    release.json    the release in the GitHub REST API's form: "assets", each
                    with "name", "browser_download_url" (--base-url + name),
                    "size" and "digest" ("sha256:<hex>"), which download checks

Serve --out at --base-url and point download at --base-url/release.json:

    tools/publish_release.py --out site --base-url http://127.0.0.1:8000 my.db
    (cd site && python3 -m http.server 8000 --bind 127.0.0.1)
    quillix download --release-api http://127.0.0.1:8000/release.json --list

The source_dict of a dictionary in metadata.json is the one its entries
carry (`quillix import` names them after their source), or its file name
without .db when they carry several; `download --name` takes either that or
the file name without .db. Its word_count is the number of its entries and
its direction its groups (ko-en, ...).
"""
import argparse
import hashlib
import json
import os
import sqlite3
import sys
import zipfile


class PublishError(Exception):
    pass


def describe(path):
    """(word_count, direction, source_dicts) of a quillix dictionary file."""
    try:
        db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
        try:
            count = db.execute("SELECT count(*) FROM entries").fetchone()[0]
            groups = [g for (g,) in db.execute(
                "SELECT DISTINCT dictionary_group_id FROM entries ORDER BY dictionary_group_id")]
            sources = [s for (s,) in db.execute(
                "SELECT DISTINCT source_dict FROM entries ORDER BY source_dict LIMIT 2")]
        finally:
            db.close()
    except sqlite3.Error as e:
        raise PublishError(f"{path}: not a quillix dictionary ({e})") from e
    return count, ", ".join(groups), sources


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def write_json(path, value):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, indent=2)
        f.write("\n")
    os.replace(tmp, path)


def asset(out, name, base_url):
    path = os.path.join(out, name)
    return {"name": name, "browser_download_url": f"{base_url.rstrip('/')}/{name}",
            "size": os.path.getsize(path), "digest": "sha256:" + sha256(path)}


def publish(dbs, out, base_url, tag, description):
    """Writes the archives, metadata.json and release.json; returns the release."""
    stems = {}
    for path in dbs:
        stem = os.path.basename(path)
        if not stem.endswith(".db") or stem == ".db":
            raise PublishError(f"{path}: a dictionary file's name ends in .db")
        stem = stem[:-3]
        if stem in stems:
            raise PublishError(f"{path}: a second dictionary named {stem}")
        stems[stem] = path
    os.makedirs(out, exist_ok=True)
    records, assets = [], []
    for stem, path in stems.items():
        count, direction, sources = describe(path)
        name = stem + ".zip"
        tmp = os.path.join(out, name + ".tmp")
        with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, allowZip64=True) as z:
            z.write(path, stem + ".db")
        os.replace(tmp, os.path.join(out, name))
        source_dict = sources[0] if len(sources) == 1 and sources[0].strip() else stem
        records.append({"source_dict": source_dict, "asset_name": name, "word_count": count, "direction": direction,
                        "description": description})
        assets.append(asset(out, name, base_url))
    write_json(os.path.join(out, "metadata.json"), {"dictionaries": records})
    assets.append(asset(out, "metadata.json", base_url))
    release = {"tag_name": tag, "name": tag, "assets": assets}
    write_json(os.path.join(out, "release.json"), release)
    return release


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", required=True, help="folder for the archives, metadata.json and release.json")
    ap.add_argument("--base-url", required=True, help="the address --out is served at")
    ap.add_argument("--tag", default="local", help="the release's tag_name (default: local)")
    ap.add_argument("--description", default="", help="description of every dictionary in metadata.json")
    ap.add_argument("dbs", nargs="+", metavar="DICT.db", help="quillix dictionary files")
    a = ap.parse_args(argv)
    try:
        release = publish(a.dbs, a.out, a.base_url, a.tag, a.description)
    except (PublishError, OSError) as e:
        print(f"publish_release: {e}", file=sys.stderr)
        return 1
    print(f"{len(release['assets']) - 1} archive(s), metadata.json and release.json in {a.out}; "
          f"--release-api {a.base_url.rstrip('/')}/release.json")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""One vocabulary: the command words and options of the table of operations,
those of each command's listing (`quillix WORD -h`) and those the bash, zsh
and fish completions and the man page name are the same.

    vocabulary_test.py SOURCE_DIR SAMPLE_DIR
    (QUILLIX_BIN: the program; QUILLIX_VOCABULARY: prints the table's words)
"""
import os
import re
import subprocess
import sys
import unittest

SOURCE, SAMPLE = sys.argv[1], sys.argv[2]
QUILLIX = os.environ["QUILLIX_BIN"]
VOCABULARY = os.environ["QUILLIX_VOCABULARY"]


def read(*parts):
    with open(os.path.join(SOURCE, *parts), encoding="utf-8") as f:
        return f.read()


def table():
    """{word: [options]} of the table of operations, the global options under ""."""
    lines = subprocess.run([VOCABULARY], capture_output=True, text=True, check=True).stdout.splitlines()
    out = {}
    for line in lines:
        word, *options = line.split()
        out["" if word == "-" else word] = sorted(options)
    return out


def table_words():
    """The command words of the table, with the option spellings of help (-h, --help)."""
    return [w for w in table() if w]


def command_words():
    """The command words, without the option spellings of help (-h, --help)."""
    return sorted(w for w in table_words() if not w.startswith("-"))


def listing_options(args):
    """The options of an option listing: `  -name type` lines."""
    proc = subprocess.run([QUILLIX, "--db", SAMPLE] + args, capture_output=True, text=True)
    text = proc.stdout + proc.stderr
    if "Usage of" not in text:
        raise AssertionError(f"no option listing for {args}: {text!r}")
    return sorted(set(re.findall(r"^  -([a-z][a-z-]*)", text, re.M)))


def vocabulary():
    """{command: [options]}, the global options under ""."""
    out = {"": listing_options(["-h"])}
    for word in command_words():
        out[word] = [] if word == "help" else listing_options([word, "-h"])
    return out


class Vocabulary(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.words = vocabulary()
        cls.table = table()
        cls.commands = sorted(w for w in cls.words if w)
        cls.all_options = sorted({o for opts in cls.words.values() for o in opts})

    def test_listings(self):
        """Each option listing names the options of the command's row."""
        for word, options in self.words.items():
            with self.subTest(command=word):
                self.assertEqual(options, self.table[word])

    def test_bash(self):
        text = read("packaging", "completions", "quillix.bash")
        self.assertEqual(sorted(re.search(r'_quillix_commands="([^"]*)"', text).group(1).split()), self.commands)
        glob = re.search(r'_quillix_global_options="([^"]*)"', text).group(1).split()
        self.assertEqual(sorted(o[2:] for o in glob), self.words[""])
        cases = re.search(r"_quillix_command_options\(\) \{(.*?)\n\}", text, re.S).group(1)
        named = {}
        for words, opts in re.findall(r"^\s+([a-z| ]+)\) echo \"([^\"]*)\"", cases, re.M):
            for w in words.split("|"):
                named[w.strip()] = sorted(o[2:] for o in opts.split())
        for word in self.commands:
            with self.subTest(command=word):
                self.assertEqual(named.get(word, []), self.words[word])
        self.assertEqual(sorted(set(named) - set(self.commands)), [])

    def test_zsh(self):
        text = read("packaging", "completions", "_quillix")
        listed = re.search(r"local -a commands=\((.*?)\n\s*\)", text, re.S).group(1)
        self.assertEqual(sorted(re.findall(r"'([a-z]+):", listed)), self.commands)
        blocks = {m.group(1): text[m.end():text.index(";;", m.end())]
                  for m in re.finditer(r"^[ \t]+\(([a-z|]+)\)\n", text, re.M)}
        named = {}
        for words, body in blocks.items():
            opts = sorted(set(re.findall(r"'--([a-z-]+)[=\[]|\"--([a-z-]+)[=\[]", body)))
            for w in words.split("|"):
                named[w] = sorted({a or b for a, b in opts})
        for word in self.commands:
            with self.subTest(command=word):
                self.assertEqual(named.get(word, []), self.words[word])
        self.assertEqual(sorted(set(named) - set(self.commands) - {"command", "argument"}), [])
        glob = re.search(r"_arguments -C(.*?)'1:", text, re.S)
        if glob:
            self.assertEqual(sorted(set(re.findall(r"--([a-z-]+)=", glob.group(1)))), self.words[""])

    def test_fish(self):
        text = read("packaging", "completions", "quillix.fish")
        self.assertEqual(sorted(re.findall(r"-n __quillix_no_command -a ([a-z]+) ", text)), self.commands)
        self.assertEqual(sorted(re.findall(r"-n __quillix_no_command -l ([a-z-]+)", text)), self.words[""])
        named = {}
        for words, opt in re.findall(r"-n '__quillix_command_is ([a-z ]+)' -l ([a-z-]+)", text):
            for w in words.split():
                named.setdefault(w, set()).add(opt)
        for word in self.commands:
            with self.subTest(command=word):
                self.assertEqual(sorted(named.get(word, [])), self.words[word])
        self.assertEqual(sorted(set(named) - set(self.commands)), [])

    def test_man_page(self):
        text = read("doc", "quillix.1.scd")
        section = re.search(r"^# COMMANDS\n(.*?)^# ", text, re.S | re.M).group(1)
        described = sorted(set(re.findall(r"^\*([a-z]+)\*", section, re.M)))
        self.assertEqual(described, self.commands)
        spelt = {w[2:] for w in table_words() if w.startswith("--")}  # quillix -- --help
        self.assertEqual(sorted(set(re.findall(r"\*--([a-z][a-z-]*)", text))), sorted(set(self.all_options) | spelt))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])

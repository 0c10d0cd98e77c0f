#!/usr/bin/env python3
"""`quillix interactive` driven through a pseudo-terminal (line editing,
history across sessions, Ctrl-C at the prompt and during a lookup that
waits for a locked dictionary, Ctrl-D, the pager) and as a batch from a
pipe.

    QUILLIX_BIN=build/quillix QUILLIX_SAMPLE_DIR=build/sample interactive_test.py
"""
import fcntl
import os
import pty
import select
import shutil
import sqlite3
import struct
import subprocess
import tempfile
import termios
import time
import unittest

QUILLIX = os.environ["QUILLIX_BIN"]
SAMPLE = os.environ["QUILLIX_SAMPLE_DIR"]
PROMPT = "quillix ko-en> "


class Terminal:
    """quillix interactive on a pseudo-terminal of `rows` lines."""

    def __init__(self, state, db=SAMPLE, rows=200, env=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            full = dict(os.environ, XDG_STATE_HOME=state, TERM="xterm", QUILLIX_PAGER="", NO_COLOR="1")
            full.update(env or {})
            os.execve(QUILLIX, [QUILLIX, "--db", db, "--output", "plain", "interactive"], full)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, 100, 0, 0))
        self.out = ""
        self.expect(PROMPT)

    def read(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    self.out += os.read(self.fd, 65536).decode(errors="replace")
                except OSError:
                    return

    def expect(self, text, seconds=10):
        """Reads until `text` follows what was read before; returns what came."""
        start = len(self.out)
        end = time.time() + seconds
        while text not in self.out[start:] and time.time() < end:
            self.read(0.05)
        if text not in self.out[start:]:
            raise AssertionError(f"no {text!r} in {self.out[start:]!r}")
        return self.out[start:]

    def send(self, keys):
        os.write(self.fd, keys.encode())

    def wait(self):
        self.read(0.3)
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)


class InteractiveTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.state = os.path.join(self.dir, "state")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_editing_history_and_the_end(self):
        t = Terminal(self.state)
        # One word: an exact lookup, with its dictionary form noted.
        t.send("사전을\r")
        got = t.expect(PROMPT)
        self.assertIn("표제어: 사전", got)
        self.assertIn("no entry for 사전을: showing its dictionary form 사전", got)
        # Several words: a gloss. Typed with a slip mended by the cursor keys.
        t.send("가게에서 밥을 먹었\x1b[D\x1b[D\x1b[C\x1b[C다\r")
        got = t.expect(PROMPT)
        self.assertIn("  먹었다    먹다  to eat", got)
        # Ctrl-C drops the line being typed; the prompt stays.
        t.send("고양이")
        t.read(0.3)
        t.send("\x03")
        t.expect(PROMPT)
        t.send("/group\r")
        self.assertIn("group ko-en", t.expect(PROMPT))
        t.send("\x04")
        self.assertEqual(t.wait(), 0)

        with open(os.path.join(self.state, "quillix", "history"), encoding="utf-8") as f:
            history = f.read()
        self.assertIn("사전을", history)
        self.assertNotIn("고양이", history)

        # The next session recalls the lines of the last one.
        t = Terminal(self.state)
        t.send("\x1b[A\x1b[A\r")
        got = t.expect(PROMPT)
        self.assertIn("가게에서 밥을 먹었다\r\n  가게에서", got)
        t.send("\x04")
        self.assertEqual(t.wait(), 0)

    def test_ctrl_c_cancels_a_lookup_and_keeps_the_prompt(self):
        db = os.path.join(self.dir, "dicts")
        shutil.copytree(SAMPLE, db)
        # A writer holds the file: the lookup waits for it (up to --timeout).
        writer = sqlite3.connect(os.path.join(db, "sample-1.db"), isolation_level=None)
        writer.execute("BEGIN EXCLUSIVE")
        t = Terminal(self.state, db=db)
        t.send("가게\r")
        t.read(0.5)
        self.assertNotIn("검색 결과", t.out)
        started = time.time()
        t.send("\x03")
        t.expect("canceled\r\n" + PROMPT)
        self.assertLess(time.time() - started, 5)
        writer.rollback()
        writer.close()
        t.send("가게\r")
        self.assertIn("표제어: 가게", t.expect(PROMPT))
        t.send("\x04")
        self.assertEqual(t.wait(), 0)

    def test_long_answers_go_through_the_pager(self):
        t = Terminal(self.state, rows=10, env={"QUILLIX_PAGER": "sed s/^/paged:/"})
        t.send("사전\r")
        got = t.expect(PROMPT)
        self.assertIn("paged:검색 결과", got)
        t.send("/group\r")  # a short answer is written as it is
        self.assertIn("\r\ngroup ko-en", t.expect(PROMPT))
        t.send("\x04")
        self.assertEqual(t.wait(), 0)

    def test_a_pager_that_cannot_run_leaves_the_answer_on_the_terminal(self):
        t = Terminal(self.state, rows=10, env={"QUILLIX_PAGER": "/nonexistent/pager"})
        t.send("사전\r")
        self.assertIn("표제어: 사전", t.expect(PROMPT))
        t.send("\x04")
        self.assertEqual(t.wait(), 0)

    def test_batch_from_a_pipe(self):
        lines = "사전을\n\n가게에서 밥을\n/output json\n/prefix 가\n/bogus\n"
        r = subprocess.run([QUILLIX, "--db", SAMPLE, "--limit", "1", "--output", "plain", "interactive"],
                           input=lines, capture_output=True, text=True, timeout=60,
                           env=dict(os.environ, XDG_STATE_HOME=self.state))
        self.assertEqual(r.returncode, 1)
        self.assertTrue(r.stdout.startswith("검색 결과: 1건\n\n그룹: ko-en\n표제어: 사전\n"), r.stdout)
        self.assertIn("가게에서 밥을\n  가게에서  가게  a shop; a store\n  밥을      밥    ", r.stdout)
        self.assertIn('output json\n{\n  "results": [\n    {\n      "group": "ko-en",\n      "headword": "가',
                      r.stdout)
        self.assertEqual(r.stderr, "no entry for 사전을: showing its dictionary form 사전\n"
                                   "error: unknown command /bogus; /help lists the commands\n"
                                   "error: 1 of 5 lines failed\n")
        # No history is written for a batch.
        self.assertFalse(os.path.exists(os.path.join(self.state, "quillix", "history")))


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The viewer's reading of the lines and its log, without a display: the levels by the port's
listener kind, one status row per tool, the filters, saving, and the command line."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written into tools/viewers, which is installed as it is
ROOT = os.environ.get("YLIB_SOURCE_ROOT", os.path.join(os.path.dirname(__file__), "..", ".."))
VIEWERS = os.path.join(ROOT, "tools", "viewers")
sys.path.insert(0, VIEWERS)

import viewer_log  # noqa: E402
from viewer_protocol import parse_line  # noqa: E402


class levels_by_kind(unittest.TestCase):
    def test_each_kind_reads_its_tags_as_their_true_level(self):
        cases = [
            ("windows", b"WARNbad", "error"),
            ("windows", b"UHOHcare", "warning"),
            ("mirexa", b"UHOHbad", "error"),
            ("mirexa", b"WARNcare", "warning"),
            ("zor", b"UHOHbad", "error"),
            ("zor", b"WARNcare", "warning"),
            ("windows", b"SPAMnote", "info"),
        ]
        for kind, line, level in cases:
            with self.subTest(kind=kind, line=line):
                self.assertEqual(parse_line(line, kind)[:2], ("message", level))


def feed(log, events):
    for stamp, tool, event in events:
        log.handle(stamp, tool, event)


class log_rows(unittest.TestCase):
    def setUp(self):
        self.log = viewer_log.viewer_log()
        feed(self.log, [
            (100.0, 1, ("connect", "mirexa", None)),
            (100.1, 1, ("hello", None, "molvar")),
            (100.2, 1, ("message", "info", "Crunching coupe.")),
            (100.3, 2, ("connect", "windows", None)),
            (100.4, 2, ("message", "error", "Could not find slot wheels.\n")),
            (100.5, 1, ("message", "warning", "Unknown variant type fast.")),
            (100.6, 1, ("bye", None, None)),
            (100.7, 1, ("disconnect", None, None)),
        ])

    def test_connect_hello_goodbye_and_close_fold_into_one_status_row_per_tool(self):
        status = [r.text for r in self.log.rows if r.level is None]
        self.assertEqual(len(status), 2)
        self.assertRegex(status[0], r"^molvar \(mirexa\), connected, said goodbye, closed at "
                                    r"\d\d:\d\d:\d\d\.700, 2 messages$")
        self.assertEqual(status[1], "tool 2 (windows), connected, 1 message")
        self.assertEqual(self.log.connected_tools(), ["tool 2"])

    def test_a_tool_is_named_by_its_program_and_process_id_where_known(self):
        feed(self.log, [(101.0, 2, ("peer", None, ("molvar", 4711))),
                        (101.1, 2, ("message", "info", "named")),
                        (101.2, 3, ("connect", "zor", None)),
                        (101.3, 3, ("peer", None, ("ylog-send", 99))),
                        (101.4, 3, ("hello", None, "farm"))])
        self.assertEqual(self.log.connected_tools(), ["molvar[4711]", "farm[99]"])
        self.assertRegex(self.log.shown_lines()[-2], r"^\d\d:\d\d:\d\d\.100  molvar\[4711\] {9}named$")
        self.assertTrue(self.log.tools[2].status_row.text.startswith("molvar[4711] (windows), connected"))

    def test_every_line_carries_its_time_tool_and_level(self):
        lines = self.log.shown_lines()
        self.assertEqual(len(lines), 5)
        self.assertRegex(lines[1], r"^\d\d:\d\d:\d\d\.200  molvar             Crunching coupe\.$")
        self.assertRegex(lines[2], r"^\d\d:\d\d:\d\d\.300  -- tool 2 \(windows\), connected")
        self.assertRegex(lines[3], r"^\d\d:\d\d:\d\d\.400  tool 2     error   Could not find slot wheels\.$")
        self.assertRegex(lines[4], r"^\d\d:\d\d:\d\d\.500  molvar     warning Unknown variant type fast\.$")

    def test_level_filter_and_search_narrow_the_shown_lines(self):
        self.log.shown_levels = {"error", "warning"}
        self.assertEqual([line[14:] for line in self.log.shown_lines() if "--" not in line],
                         ["tool 2     error   Could not find slot wheels.",
                          "molvar     warning Unknown variant type fast."])
        self.log.shown_levels = set(viewer_log.LEVELS)
        self.log.search = "VARIANT"
        self.assertEqual(len(self.log.shown_lines()), 1)
        self.log.search = "molvar"  # also finds the tool's status row
        self.assertEqual(len(self.log.shown_lines()), 3)

    def test_save_writes_the_shown_lines(self):
        self.log.shown_levels = {"error"}
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "saved.log")
            self.log.save(path)
            with open(path, encoding="latin-1") as saved:
                self.assertEqual(saved.read().splitlines(), self.log.shown_lines())


class bounded_history(unittest.TestCase):
    """A window open all day keeps the newest rows only, and what it counts stays exact."""

    def test_the_oldest_rows_go_once_the_history_is_full(self):
        log = viewer_log.viewer_log(history=50)
        evicted = []
        for stamp, tool, event in [(1.0, 1, ("connect", "zor", None))] + [
                (2.0 + i, 1, ("message", "info", "line %d" % i)) for i in range(120)]:
            evicted += log.handle(stamp, tool, event)[2]
        self.assertEqual(len(log.rows), 50)
        self.assertEqual(log.dropped, 71)
        self.assertEqual([r.text for r in evicted[1:3]], ["line 0", "line 1"])
        self.assertIsNone(evicted[0].level, "the status row is the oldest row")
        self.assertEqual(log.rows[0].text, "line 70")
        self.assertEqual(log.rows[-1].text, "line 119")
        self.assertEqual(len(log.shown_lines()), 50)

    def test_closed_tools_are_forgotten_and_the_connected_ones_listed(self):
        log = viewer_log.viewer_log(history=100)
        for tool in range(1, 1001):
            feed(log, [(tool, tool, ("connect", "zor", None)), (tool, tool, ("message", "info", "hi")),
                       (tool, tool, ("disconnect", None, None))])
        feed(log, [(2000.0, 5000, ("connect", "windows", None))])
        self.assertEqual(log.connected_tools(), ["tool 5000"])
        self.assertEqual(len(log.tools), 1)
        self.assertEqual(len(log.rows), 100)
        self.assertEqual(log.tools_seen, 1001)

    def test_the_history_is_a_setting_of_the_command_line(self):
        viewers = sys.modules.setdefault("log_viewer", __import__("log_viewer"))
        self.assertEqual(viewers.parse_arguments(["--history", "500"], "zor")[3], 500)
        self.assertEqual(viewers.parse_arguments([], "zor")[3], viewer_log.DEFAULT_HISTORY)
        for bad in (["--history", "0"], ["--history", "x"], ["--history"]):
            with self.assertRaises(viewers.usage_error):
                viewers.parse_arguments(bad, "zor")


class command_line(unittest.TestCase):
    def run_viewer(self, *arguments):
        return subprocess.run([sys.executable, os.path.join(VIEWERS, "ZOR_OutputWindow.py")] + list(arguments),
                              capture_output=True, text=True, timeout=30)

    def test_help_and_version_go_to_standard_output(self):
        for option in ("-h", "--help"):
            done = self.run_viewer(option)
            self.assertEqual(done.returncode, 0)
            self.assertTrue(done.stdout.startswith("Usage: ZOR_OutputWindow.py [options]\n"))
            for listed in ("--port", "--listen", "--text", "--version", "Examples:"):
                self.assertIn(listed, done.stdout)
        with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as cmake:
            import re

            version = re.search(r"project\([^)]*VERSION\s+([0-9.]+)", cmake.read()).group(1)
        done = self.run_viewer("--version")
        self.assertEqual((done.returncode, done.stdout), (0, "ZOR_OutputWindow.py %s\n" % version))

    def test_usage_errors_exit_two_on_standard_error(self):
        cases = [
            (["--bogus"], "ZOR_OutputWindow.py: unknown option '--bogus'"),
            (["--port", "0"], "ZOR_OutputWindow.py: bad port '0'"),
            (["--listen", "serial:1"], "ZOR_OutputWindow.py: unknown listener kind 'serial'"),
            (["--port"], "ZOR_OutputWindow.py: option '--port' needs a value"),
        ]
        for arguments, first_line in cases:
            with self.subTest(arguments=arguments):
                done = self.run_viewer(*arguments)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stderr.splitlines()[0], first_line)
                self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    unittest.main()

"""What a viewer window shows, kept apart from the window so it can be checked without a display.

The log is a list of rows. A message row carries its time, its tool and its level. Every tool
also gets one status row, made when it connects and rewritten in place as it greets, says
goodbye and disconnects, so that a day of short tool runs does not bury the messages under
connect and goodbye lines. Filters (levels, a search text) decide which rows are shown.

The log keeps the newest `history` rows (a setting, --history): older ones are dropped as new
ones come, so a window open all day costs the same per line in the evening as in the morning.
A tool is forgotten when it disconnects (its status row stays while the history holds it).
"""

import collections
import time

LEVELS = ("info", "warning", "error")
LEVEL_WORDS = {"info": "", "warning": "warning", "error": "error"}
DEFAULT_HISTORY = 100000


def clock_text(stamp):
    milliseconds = int(round(stamp * 1000))
    local = time.localtime(milliseconds // 1000)
    return "%s.%03d" % (time.strftime("%H:%M:%S", local), milliseconds % 1000)


class tool_state:
    def __init__(self, number, kind, stamp):
        self.number = number
        self.kind = kind
        self.name = None  # what it said in a greeting
        self.program = None  # the program at the other end, and its process id
        self.pid = None
        self.connected_at = stamp
        self.said_goodbye = False
        self.closed_at = None
        self.messages = 0

    def who(self):
        """The tool by its greeting or its program, with its process id: "molvar[4711]"."""
        name = self.name or self.program or "tool %d" % self.number
        return "%s[%d]" % (name, self.pid) if self.pid is not None else name

    def connected(self):
        return self.closed_at is None


class row:
    """One shown line: a message (level set) or a tool's status row (level None)."""

    def __init__(self, stamp, tool, level, text):
        self.stamp = stamp
        self.tool = tool
        self.level = level
        self.text = text
        self.text_lines = 0  # lines it takes in a window's text while shown there

    def line(self):
        if self.level is None:
            return "%s  -- %s" % (clock_text(self.stamp), self.text)
        word = LEVEL_WORDS[self.level]
        return "%s  %-10s %-8s%s" % (clock_text(self.stamp), self.tool.who(), word, self.text)


class viewer_log:
    def __init__(self, history=DEFAULT_HISTORY):
        self.history = history
        self.rows = collections.deque()
        self.dropped = 0  # rows that left the history
        self.tools = {}  # the connected tools by number
        self.tools_seen = 0
        self.shown_levels = set(LEVELS)
        self.search = ""

    # ---- what arrives ---------------------------------------------------------------------

    def handle(self, stamp, number, event):
        """Applies one event; answers (rows added, rows changed, rows dropped), each a list. The
        rows dropped are the oldest, in order, dropped to keep the history."""
        kind, scope, value = event
        if kind == "connect":
            tool = tool_state(number, scope, stamp)
            self.tools[number] = tool
            self.tools_seen += 1
            tool.status_row = row(stamp, tool, None, "")
            self.refresh_status(tool)
            return [tool.status_row], [], self.append(tool.status_row)
        tool = self.tools.get(number)
        if tool is None:
            return [], [], []
        if kind == "message":
            tool.messages += 1
            added = row(stamp, tool, scope, value.rstrip("\n"))
            self.refresh_status(tool)
            return [added], [tool.status_row], self.append(added)
        if kind == "hello":
            tool.name = value
        elif kind == "peer":
            tool.program, tool.pid = value
        elif kind == "bye":
            tool.said_goodbye = True
        elif kind == "disconnect":
            tool.closed_at = stamp
            del self.tools[number]
        else:
            return [], [], []
        self.refresh_status(tool)
        return [], [tool.status_row], []

    def append(self, r):
        self.rows.append(r)
        dropped = []
        while len(self.rows) > self.history:
            dropped.append(self.rows.popleft())
        self.dropped += len(dropped)
        return dropped

    def refresh_status(self, tool):
        parts = ["%s (%s)" % (tool.who(), tool.kind), "connected"]
        if tool.said_goodbye:
            parts.append("said goodbye")
        if tool.closed_at is not None:
            parts.append("closed at %s" % clock_text(tool.closed_at))
        parts.append("%d message%s" % (tool.messages, "" if tool.messages == 1 else "s"))
        tool.status_row.text = ", ".join(parts)
        return tool.status_row

    def connected_tools(self):
        return [tool.who() for tool in self.tools.values()]

    # ---- what is shown --------------------------------------------------------------------

    def shows(self, r):
        if r.level is not None and r.level not in self.shown_levels:
            return False
        return not self.search or self.search.lower() in r.line().lower()

    def shown_lines(self):
        return [r.line() for r in self.rows if self.shows(r)]

    def save(self, path):
        """Writes the rows shown now, one a line, as the window shows them."""
        with open(path, "w", encoding="latin-1", newline="\n") as out:
            for line in self.shown_lines():
                out.write(line + "\n")

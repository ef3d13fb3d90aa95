#!/usr/bin/env python3
"""Log viewer for the tools' line protocol.

Tools send text lines over TCP to 127.0.0.1: a four-letter tag, the payload, and a terminator
(a line feed, or the bell character for the ZOR form). This program listens on one port, accepts
any number of tools at once, splits each stream on its terminator and shows what the tools say:
messages coloured by kind, the current status, progress bars and a tick indicator, and the tool
names that greet it. With no display it prints the same as text lines on standard output.

It only displays what it receives: nothing received is ever run, evaluated or used as a format.

The same program answers to three names, which pick the port and terminator:
    ylib_log_ui            port 14282, line feed
    mirexaui               port 31337, line feed
    ZOR_OutputWindow.py    port 19882, bell
"""

"""Log viewer for the tools' line protocol.

Tools send text lines over TCP to 127.0.0.1 (viewer_protocol.py tells the lines). This program
listens on one port per listener kind, accepts any number of tools at once and shows what they
say: messages with their time, coloured by their true level (the windows listener's swapped tags
are read by the port they arrive on), one status line per tool, the connected tools, the current
status, progress bars and a tick indicator. With no display it prints the messages as text lines
on standard output.

It only displays what it receives: nothing received is ever run, evaluated or used as a format.

The same program answers to three names, which pick the listener kind it serves first:
    ylib_log_ui            windows kind, port 14282, line feed
    mirexaui               mirexa kind, port 31337, line feed
    ZOR_OutputWindow.py    zor kind, port 19882, bell
"""

import os
import queue
import re
import sys
import threading

from viewer_log import DEFAULT_HISTORY
from viewer_protocol import KINDS, line_server, usual_port

HELP = """Usage: %(name)s [options]
Shows what the tools report over the log line protocol, in a window (or as text lines).

  --port N            listen on N for this program's kind (default %(port)d)
  --listen KIND:PORT  listen on PORT too, for a listener of KIND (windows, mirexa, zor);
                      may be given again: one window for several kinds of tools
  --history N         keep the newest N lines in the window (default %(history)d); older
                      ones are dropped, so a window open all day stays fast
  --text              print text lines even when a display exists
  -h, --help          print this help and exit
  --version           print the version and exit

Examples:
  %(name)s --port 19882 --listen windows:14282

Exit status: 0 the window was closed, 1 a port could not be listened on, 2 usage error.
"""


class usage_error(Exception):
    pass


def kind_for(invoked_as):
    name = os.path.basename(invoked_as).lower()
    if name.startswith("zor"):
        return "zor"
    if name.startswith("mirexaui"):
        return "mirexa"
    return "windows"


def project_version():
    """The project's version, set in one place: the log_viewer.version file an install puts beside
    this program, or, run from the source tree, the project() line of the top CMakeLists.txt."""
    here = os.path.dirname(os.path.abspath(__file__))
    try:
        with open(os.path.join(here, "log_viewer.version"), encoding="ascii") as f:
            return f.read().strip()
    except OSError:
        pass
    try:
        with open(os.path.join(here, "..", "..", "CMakeLists.txt"), encoding="utf-8") as f:
            found = re.search(r"project\s*\([^)]*\bVERSION\s+([0-9][0-9.]*)", f.read())
            if found:
                return found.group(1)
    except OSError:
        pass
    return "unknown"


def parse_port(text):
    if not text.isdigit() or not 0 < int(text) < 65536:
        raise usage_error("bad port '%s'" % text)
    return int(text)


def parse_count(text):
    if not text.isdigit() or int(text) < 1:
        raise usage_error("bad line count '%s'" % text)
    return int(text)


def parse_arguments(argv, kind):
    """Answers (what to do, endpoints, text mode, history); raises usage_error."""
    port = usual_port(kind)
    extra = []
    text = False
    history = DEFAULT_HISTORY
    i = 0
    while i < len(argv):
        arg = argv[i]
        if arg in ("-h", "--help"):
            return "help", [], False, history
        if arg == "--version":
            return "version", [], False, history
        if arg == "--text":
            text = True
        elif arg in ("--port", "--listen", "--history"):
            if i + 1 >= len(argv):
                raise usage_error("option '%s' needs a value" % arg)
            i += 1
            if arg == "--port":
                port = parse_port(argv[i])
            elif arg == "--history":
                history = parse_count(argv[i])
            else:
                other, _, value = argv[i].partition(":")
                if other not in KINDS:
                    raise usage_error("unknown listener kind '%s'" % other)
                extra.append((other, parse_port(value)))
        else:
            raise usage_error("unknown option '%s'" % arg)
        i += 1
    return "run", [(kind, port)] + extra, text, history


def run_text(events, stream):
    """Prints each event as one text line; used when there is no display."""
    greeted = {}  # what a tool said in its greeting
    programs = {}  # the program and process id at the other end, where the system told

    def who_of(tool):
        program, pid = programs.get(tool, (None, None))
        name = greeted.get(tool) or program or "tool %d" % tool
        return "%s[%d]" % (name, pid) if pid is not None else name

    while True:
        _, tool, (kind, scope, value) = events.get()
        who = who_of(tool)
        if kind == "hello":
            greeted[tool] = value
            line = "%s: hello" % who_of(tool)
        elif kind == "peer":
            programs[tool] = value
            line = "%s is %s" % (who, who_of(tool))
        elif kind == "message":
            tag = {"info": "SPAM", "warning": "WARN", "error": "UHOH"}[scope]
            line = "%s [%s] %s" % (who, tag, value.rstrip("\n"))
        elif kind == "status":
            line = "%s status (%s): %s" % (who, scope, value)
        elif kind == "progress":
            line = "%s progress (%s): %d" % (who, scope, value)
        elif kind == "tick":
            continue
        elif kind in ("connect", "disconnect", "bye"):
            line = "%s %s" % (who, {"connect": "connected", "disconnect": "disconnected", "bye": "said goodbye"}[kind])
            if kind == "disconnect":  # a tool number never comes back
                greeted.pop(tool, None)
                programs.pop(tool, None)
        else:
            continue
        stream.write(line + "\n")
        stream.flush()


def main(argv, invoked_as=None):
    program = invoked_as or sys.argv[0]
    name = os.path.basename(program)
    kind = kind_for(program)
    try:
        action, endpoints, text, history = parse_arguments(argv, kind)
    except usage_error as error:
        sys.stderr.write("%s: %s\nTry '%s --help'.\n" % (name, error, name))
        return 2
    if action == "help":
        sys.stdout.write(HELP % {"name": name, "port": usual_port(kind), "history": DEFAULT_HISTORY})
        return 0
    if action == "version":
        sys.stdout.write("%s %s\n" % (name, project_version()))
        return 0

    events = queue.Queue()
    try:
        server = line_server(endpoints, events)
    except OSError as error:
        sys.stderr.write("%s: cannot listen on 127.0.0.1 at %s: %s\n"
                         % (name, ", ".join(str(port) for _, port in endpoints), error))
        return 1
    threading.Thread(target=server.serve, daemon=True).start()

    where = ", ".join("%d (%s)" % (port, k) for k, port in endpoints)
    if not text and os.environ.get("DISPLAY"):
        try:
            from viewer_window import run_window

            run_window(events, "%s (127.0.0.1:%s)" % (name, where), "listening on " + where, history)
            return 0
        except Exception as error:  # no usable display or no tkinter: fall back to text
            sys.stderr.write("%s: no window (%s); printing text\n" % (name, error))
    try:
        run_text(events, sys.stdout)
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""The tools' line protocol: the three listener kinds, their lines, and a server that reads them.

Tools send text lines over TCP to 127.0.0.1: a four-letter tag, the payload, and a terminator.
Which listener kind sent a line is known by the port it arrived on, and the kind decides the
terminator and what the message tags mean:

    kind      usual port  terminator  error tag  warning tag
    windows   14282       line feed   WARN       UHOH        (this listener swaps the two)
    mirexa    31337       line feed   UHOH       WARN
    zor       19882       bell        UHOH       WARN

Nothing received is ever run, evaluated or used as a format: it is only shown.
"""

import selectors
import socket
import time

from peer_process import peer_namer

KINDS = {
    "windows": (14282, b"\n", {b"SPAM": "info", b"WARN": "error", b"UHOH": "warning"}),
    "mirexa": (31337, b"\n", {b"SPAM": "info", b"UHOH": "error", b"WARN": "warning"}),
    "zor": (19882, b"\a", {b"SPAM": "info", b"UHOH": "error", b"WARN": "warning"}),
}

STATUS_TAGS = {b"STAT": "global", b"LSTA": "local"}
PROGRESS_TAGS = {b"GPRO": "global", b"LPRO": "local"}
TICK_TAGS = {b"GTIK": "global", b"LTIK": "local"}
MAX_LINE = 1 << 20  # a peer that never sends a terminator cannot grow a buffer forever


def usual_port(kind):
    return KINDS[kind][0]


def decode(payload):
    # The tools write 8-bit text in no declared encoding; Latin-1 shows every byte as one character.
    return payload.decode("latin-1")


def parse_line(line, kind="zor"):
    """Turns one received line (terminator removed) into an event tuple, or None."""
    tag, payload = line[:4], line[4:]
    levels = KINDS[kind][2]
    if tag in levels:
        return ("message", levels[tag], decode(payload))
    if tag in STATUS_TAGS:
        return ("status", STATUS_TAGS[tag], decode(payload))
    if tag in PROGRESS_TAGS:
        try:
            return ("progress", PROGRESS_TAGS[tag], int(payload.strip() or b"0"))
        except ValueError:
            return None
    if tag in TICK_TAGS:
        return ("tick", TICK_TAGS[tag], None)
    if tag == b"HELO":
        return ("hello", None, decode(payload))
    if tag == b"BYE!":
        return ("bye", None, None)
    return None


class line_server:
    """Accepts tools on 127.0.0.1 at one port per listener kind and turns their streams into
    events (time, tool number, event) on a queue. Tool numbers count across all ports; each
    connection is also named by the program at its other end where the system tells
    (peer_process.py), as a later ("peer", None, (program, pid)) event."""

    def __init__(self, endpoints, events):
        self.events = events
        self.selector = selectors.DefaultSelector()
        self.listeners = []
        for kind, port in endpoints:
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                listener.bind(("127.0.0.1", port))
                listener.listen(16)
            except OSError:
                listener.close()
                self.close()
                raise
            listener.setblocking(False)
            self.selector.register(listener, selectors.EVENT_READ, ("listener", kind))
            self.listeners.append(listener)
        self.buffers = {}
        self.next_id = 1
        self.running = True
        self.namer = peer_namer(self.post)

    def serve(self):
        while self.running:
            for key, _ in self.selector.select(timeout=0.2):
                role, value = key.data
                if role == "listener":
                    self.accept(key.fileobj, value)
                else:
                    self.receive(key.fileobj, *value)

    def post(self, tool, event):
        self.events.put((time.time(), tool, event))

    def accept(self, listener, kind):
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        conn.setblocking(False)
        tool = self.next_id
        self.next_id += 1
        self.buffers[tool] = b""
        self.selector.register(conn, selectors.EVENT_READ, ("tool", (tool, kind)))
        self.post(tool, ("connect", kind, None))
        try:
            self.namer.ask(tool, conn.getsockname()[1], conn.getpeername()[1])
        except OSError:
            pass  # already gone: it keeps its number

    def receive(self, conn, tool, kind):
        try:
            data = conn.recv(65536)
        except OSError:
            data = b""
        if not data:
            self.selector.unregister(conn)
            conn.close()
            self.buffers.pop(tool, None)
            self.post(tool, ("disconnect", None, None))
            return
        terminator = KINDS[kind][1]
        buffer = self.buffers[tool] + data
        *lines, rest = buffer.split(terminator)
        self.buffers[tool] = rest[-MAX_LINE:]
        for line in lines:
            event = parse_line(line, kind)
            if event is not None:
                self.post(tool, event)

    def stop(self):
        self.running = False

    def close(self):
        for listener in self.listeners:
            listener.close()
        self.listeners = []

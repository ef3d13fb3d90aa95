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

import argparse
import os
import queue
import selectors
import socket
import sys
import threading

PROFILES = {
    "ylib_log_ui": (14282, b"\n"),
    "mirexaui": (31337, b"\n"),
    "zor": (19882, b"\a"),
}

# Tags of the protocol and what they carry.
MESSAGE_TAGS = {b"SPAM": "info", b"WARN": "warning", b"UHOH": "error"}
STATUS_TAGS = {b"STAT": "global", b"LSTA": "local"}
PROGRESS_TAGS = {b"GPRO": "global", b"LPRO": "local"}
TICK_TAGS = {b"GTIK": "global", b"LTIK": "local"}
MAX_LINE = 1 << 20  # a peer that never sends a terminator cannot grow a buffer forever


def profile_for(invoked_as):
    name = os.path.basename(invoked_as)
    if name.lower().startswith("zor"):
        return PROFILES["zor"]
    if name.lower().startswith("mirexaui"):
        return PROFILES["mirexaui"]
    return PROFILES["ylib_log_ui"]


def decode(payload):
    # The tools write 8-bit text in no declared encoding; Latin-1 shows every byte as one character.
    return payload.decode("latin-1")


def parse_line(line):
    """Turns one received line (terminator removed) into an event tuple, or None."""
    tag, payload = line[:4], line[4:]
    if tag in MESSAGE_TAGS:
        return ("message", MESSAGE_TAGS[tag], decode(payload))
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
    """Accepts tools on 127.0.0.1 and turns their streams into events on a queue."""

    def __init__(self, port, terminator, events):
        self.terminator = terminator
        self.events = events
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(16)
        self.listener.setblocking(False)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.listener, selectors.EVENT_READ, None)
        self.buffers = {}
        self.next_id = 1
        self.running = True

    def serve(self):
        while self.running:
            for key, _ in self.selector.select(timeout=0.2):
                if key.data is None:
                    self.accept()
                else:
                    self.receive(key.fileobj, key.data)

    def accept(self):
        try:
            conn, _ = self.listener.accept()
        except OSError:
            return
        conn.setblocking(False)
        tool = self.next_id
        self.next_id += 1
        self.buffers[tool] = b""
        self.selector.register(conn, selectors.EVENT_READ, tool)
        self.events.put((tool, ("connect", None, None)))

    def receive(self, conn, tool):
        try:
            data = conn.recv(65536)
        except OSError:
            data = b""
        if not data:
            self.selector.unregister(conn)
            conn.close()
            self.buffers.pop(tool, None)
            self.events.put((tool, ("disconnect", None, None)))
            return
        buffer = self.buffers[tool] + data
        *lines, rest = buffer.split(self.terminator)
        self.buffers[tool] = rest[-MAX_LINE:]
        for line in lines:
            event = parse_line(line)
            if event is not None:
                self.events.put((tool, event))

    def stop(self):
        self.running = False


def run_text(events, stream):
    """Prints each event as one text line; used when there is no display."""
    names = {}
    while True:
        tool, (kind, scope, value) = events.get()
        who = names.get(tool, "tool %d" % tool)
        if kind == "hello":
            names[tool] = value
            line = "%s: hello" % value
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
        else:
            continue
        stream.write(line + "\n")
        stream.flush()


def run_window(events, title):
    import tkinter as tk
    from tkinter import ttk

    root = tk.Tk()
    root.title(title)
    root.geometry("900x520")

    header = tk.Frame(root)
    header.pack(fill=tk.X, padx=6, pady=4)
    tools_label = tk.Label(header, text="Tools: (none yet)", anchor="w")
    tools_label.pack(fill=tk.X)
    status_label = tk.Label(header, text="Status:", anchor="w", font=("TkDefaultFont", 11, "bold"))
    status_label.pack(fill=tk.X)
    global_bar = ttk.Progressbar(header, maximum=100)
    global_bar.pack(fill=tk.X, pady=2)
    local_label = tk.Label(header, text="Task:", anchor="w")
    local_label.pack(fill=tk.X)
    local_bar = ttk.Progressbar(header, maximum=100)
    local_bar.pack(fill=tk.X, pady=2)
    tick_label = tk.Label(header, text="", anchor="w")
    tick_label.pack(fill=tk.X)

    text = tk.Text(root, wrap="word", font=("TkFixedFont", 10))
    text.pack(fill=tk.BOTH, expand=True, padx=6, pady=4)
    text.tag_configure("info", foreground="#202020")
    text.tag_configure("warning", foreground="#a06000")
    text.tag_configure("error", foreground="#c00000", font=("TkFixedFont", 10, "bold"))
    text.tag_configure("note", foreground="#707070")

    names = {}
    spinner = "|/-\\"
    ticks = [0]
    # A transcript of what the window shows, for whoever must check it without looking.
    transcript_path = os.environ.get("YLIB_VIEWER_TRANSCRIPT")

    def append(line, tag):
        text.insert(tk.END, line + "\n", tag)
        text.see(tk.END)
        if transcript_path:
            with open(transcript_path, "a", encoding="latin-1") as transcript:
                transcript.write(line + "\n")

    def handle(tool, event):
        kind, scope, value = event
        who = names.get(tool, "tool %d" % tool)
        if kind == "hello":
            names[tool] = value
            tools_label.config(text="Tools: " + ", ".join(sorted(set(names.values()))))
        elif kind == "message":
            tag = {"info": "SPAM", "warning": "WARN", "error": "UHOH"}[scope]
            append("%s [%s] %s" % (who, tag, value.rstrip("\n")), scope)
        elif kind == "status":
            (status_label if scope == "global" else local_label).config(
                text=("Status: " if scope == "global" else "Task: ") + value)
        elif kind == "progress":
            (global_bar if scope == "global" else local_bar).config(value=max(0, min(100, value)))
        elif kind == "tick":
            ticks[0] += 1
            tick_label.config(text="working " + spinner[ticks[0] % len(spinner)])
        elif kind in ("connect", "disconnect", "bye"):
            append("%s %s" % (who, {"connect": "connected", "disconnect": "disconnected",
                                    "bye": "said goodbye"}[kind]), "note")

    def poll():
        try:
            while True:
                tool, event = events.get_nowait()
                handle(tool, event)
        except queue.Empty:
            pass
        root.after(50, poll)

    root.after(50, poll)
    root.mainloop()


def main(argv, invoked_as=None):
    parser = argparse.ArgumentParser(description="Shows what the tools report over the log line protocol.")
    parser.add_argument("--port", type=int, help="port to listen on (default: by program name)")
    parser.add_argument("--text", action="store_true", help="print text lines even when a display exists")
    args, _ = parser.parse_known_args(argv)

    port, terminator = profile_for(invoked_as or sys.argv[0])
    if args.port:
        port = args.port
    events = queue.Queue()
    try:
        server = line_server(port, terminator, events)
    except OSError as error:
        sys.stderr.write("log viewer: cannot listen on 127.0.0.1:%d: %s\n" % (port, error))
        return 1
    threading.Thread(target=server.serve, daemon=True).start()

    title = "%s (127.0.0.1:%d)" % (os.path.basename(invoked_as or sys.argv[0]), port)
    if not args.text and os.environ.get("DISPLAY"):
        try:
            run_window(events, title)
            return 0
        except Exception as error:  # no usable display or no tkinter: fall back to text
            sys.stderr.write("log viewer: no window (%s); printing text\n" % error)
    try:
        run_text(events, sys.stdout)
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

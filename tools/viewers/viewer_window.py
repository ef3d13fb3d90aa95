"""The viewer's window, made to be kept open all day.

Each line has its time; each tool has one status line that follows it from connect to close;
the connected tools are listed at the top with what they are doing; a level filter and a search
field narrow the lines; Save writes what is shown to a file. The newest line stays in view
unless the person scrolled up to read, and windows opened one after another cascade instead of
stacking on one spot.

Each line costs the same whenever it comes: the counter is kept, not recounted; the text holds
the log's bounded history, its oldest rows deleted as they leave the log; only the status rows
of connected tools carry a tag of their own (to be rewritten in place), since a text with a tag
per row slows with every row.
"""

import fcntl
import os
import queue

from viewer_log import DEFAULT_HISTORY, LEVELS, viewer_log

COLOURS = {"info": "#202020", "warning": "#a06000", "error": "#c00000", "status": "#707070"}
CASCADE_ORIGIN = 40
CASCADE_STEP = 32
CASCADE_SLOTS = 12
MOVING_KEYS = {"Up", "Down", "Left", "Right", "Prior", "Next", "Home", "End"}


def runtime_folder():
    return os.environ.get("XDG_RUNTIME_DIR") or "/tmp"


def take_window_slot():
    """The first slot no other open viewer window holds, and the open file that holds it (kept
    for the window's life; the system frees it when the viewer ends, however it ends)."""
    for slot in range(CASCADE_SLOTS):
        path = os.path.join(runtime_folder(), "ylib_viewer_window_%d_%d.lock" % (os.getuid(), slot))
        try:
            holder = open(path, "a")
        except OSError:
            return 0, None
        try:
            fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return slot, holder
        except OSError:
            holder.close()
    return 0, None


class viewer_window:
    def __init__(self, events, title, history=DEFAULT_HISTORY):
        import tkinter as tk
        from tkinter import ttk

        self.tk = tk
        self.events = events
        self.log = viewer_log(history)
        self.transcript_path = os.environ.get("YLIB_VIEWER_TRANSCRIPT")
        self.in_text = 0  # rows the text shows now
        self.ticks = 0

        self.root = tk.Tk()
        self.root.title(title)
        slot, self.slot_holder = take_window_slot()
        offset = CASCADE_ORIGIN + CASCADE_STEP * slot
        self.root.geometry("960x600+%d+%d" % (offset, offset))

        header = tk.Frame(self.root)
        header.pack(fill=tk.X, padx=6, pady=4)
        self.tools_label = tk.Label(header, text="Connected: (no tool yet)", anchor="w")
        self.tools_label.pack(fill=tk.X)
        self.status_label = tk.Label(header, text="Status:", anchor="w", font=("TkDefaultFont", 11, "bold"))
        self.status_label.pack(fill=tk.X)
        self.global_bar = ttk.Progressbar(header, maximum=100)
        self.global_bar.pack(fill=tk.X, pady=2)
        self.local_label = tk.Label(header, text="Task:", anchor="w")
        self.local_label.pack(fill=tk.X)
        self.local_bar = ttk.Progressbar(header, maximum=100)
        self.local_bar.pack(fill=tk.X, pady=2)
        self.tick_label = tk.Label(header, text="", anchor="w")
        self.tick_label.pack(fill=tk.X)

        bar = tk.Frame(self.root)
        bar.pack(fill=tk.X, padx=6)
        self.level_shown = {}
        for level, label in zip(LEVELS, ("Info", "Warnings", "Errors")):
            shown = tk.BooleanVar(value=True)
            tk.Checkbutton(bar, text=label, variable=shown, command=self.filters_changed).pack(side=tk.LEFT)
            self.level_shown[level] = shown
        tk.Label(bar, text="  Search:").pack(side=tk.LEFT)
        self.search_text = tk.StringVar()
        self.search_text.trace_add("write", lambda *_: self.filters_changed())
        tk.Entry(bar, textvariable=self.search_text, width=30).pack(side=tk.LEFT)
        tk.Button(bar, text="Save...", command=self.ask_save).pack(side=tk.RIGHT)
        self.count_label = tk.Label(bar, text="", anchor="e")
        self.count_label.pack(side=tk.RIGHT, padx=8)
        self.root.bind("<Control-s>", lambda _: self.ask_save())

        body = tk.Frame(self.root)
        body.pack(fill=tk.BOTH, expand=True, padx=6, pady=4)
        scroll = tk.Scrollbar(body)
        scroll.pack(side=tk.RIGHT, fill=tk.Y)
        self.text = tk.Text(body, wrap="word", font=("TkFixedFont", 10), yscrollcommand=scroll.set)
        self.text.pack(side=tk.LEFT, fill=tk.BOTH, expand=True)
        scroll.config(command=self.text.yview)
        for level in LEVELS + ("status",):
            self.text.tag_configure(level, foreground=COLOURS[level])
        self.text.tag_configure("error", font=("TkFixedFont", 10, "bold"))
        self.text.tag_configure("match", background="#fff080")
        # The person reads, the tools write: typing into the log is refused; moving about,
        # selecting and copying (Control keys) still work.
        self.text.bind("<Key>", lambda e: None if e.state & 4 or e.keysym in MOVING_KEYS else "break")

    # ---- rows in the text -----------------------------------------------------------------

    @staticmethod
    def tag_of(r):
        return "tool%d" % r.tool.number

    def insert_row(self, r):
        """Appends a row; it remembers how many text lines it took (a message may hold line
        feeds), so that it can be deleted again when it leaves the history."""
        style = r.level or "status"
        tags = (style, self.tag_of(r)) if r.level is None and r.tool.connected() else (style,)
        start = self.text.index("end-1c")
        line = r.line()
        self.text.insert(self.tk.END, line + "\n", tags)
        r.text_lines = line.count("\n") + 1
        self.in_text += 1
        self.highlight(start, "end-1c")

    def rewrite_row(self, r):
        ranges = self.text.tag_ranges(self.tag_of(r))
        if not ranges:
            return
        start, end = ranges[0], ranges[-1]
        self.text.delete(start, end)
        self.text.insert(start, r.line() + "\n", ("status", self.tag_of(r)))
        self.highlight(start, "%s lineend" % start)
        if not r.tool.connected():
            self.text.tag_delete(self.tag_of(r))  # its row is final now

    def drop_rows(self, dropped):
        """Deletes the rows that left the history from the top of the text."""
        lines = 0
        for r in dropped:
            if r.text_lines:
                lines += r.text_lines
                r.text_lines = 0
                self.in_text -= 1
        if lines:
            self.text.delete("1.0", "%d.0" % (lines + 1))

    def highlight(self, at, end):
        needle = self.log.search
        if not needle:
            return
        while True:
            found = self.text.search(needle, at, stopindex=end, nocase=True)
            if not found:
                return
            after = "%s+%dc" % (found, len(needle))
            self.text.tag_add("match", found, after)
            at = after

    def following(self):
        """True while the view shows the newest line: then new lines keep it in view."""
        return self.text.yview()[1] >= 0.999

    def render_all(self):
        self.text.delete("1.0", self.tk.END)
        self.in_text = 0
        for r in self.log.rows:
            r.text_lines = 0
            if self.log.shows(r):
                self.insert_row(r)
        self.text.see(self.tk.END)
        self.update_count()

    def update_count(self):
        text = "%d of %d lines" % (self.in_text, len(self.log.rows))
        if self.log.dropped:
            text += " (%d older dropped)" % self.log.dropped
        self.count_label.config(text=text)

    def filters_changed(self):
        self.log.shown_levels = {level for level, shown in self.level_shown.items() if shown.get()}
        self.log.search = self.search_text.get()
        self.render_all()

    def ask_save(self):
        from tkinter import filedialog

        path = filedialog.asksaveasfilename(parent=self.root, title="Save the shown lines",
                                            defaultextension=".log", initialfile="viewer.log")
        if path:
            self.log.save(path)

    # ---- events ---------------------------------------------------------------------------

    def note(self, line):
        if self.transcript_path:
            with open(self.transcript_path, "a", encoding="latin-1") as transcript:
                transcript.write(line + "\n")

    def handle(self, stamp, tool, event):
        kind, scope, value = event
        if kind == "status":
            label, prefix = (self.status_label, "Status: ") if scope == "global" else (self.local_label, "Task: ")
            label.config(text=prefix + value)
            return
        if kind == "progress":
            (self.global_bar if scope == "global" else self.local_bar).config(value=max(0, min(100, value)))
            return
        if kind == "tick":
            self.ticks += 1
            self.tick_label.config(text="working " + "|/-\\"[self.ticks % 4])
            return
        added, changed, dropped = self.log.handle(stamp, tool, event)
        self.drop_rows(dropped)
        for r in changed:
            self.rewrite_row(r)
            self.note(r.line())
        for r in added:
            if self.log.shows(r):
                self.insert_row(r)
            self.note(r.line())
        if kind in ("connect", "hello", "peer", "disconnect"):
            names = self.log.connected_tools()
            shown = "Connected: " + (", ".join(names) if names else "none (%d so far)" % self.log.tools_seen)
            self.tools_label.config(text=shown)
            self.note(shown)
        if added or dropped:
            self.update_count()

    def take(self, batch):
        """Shows a batch of events (stamp, tool, event). Whether the view follows the newest line
        is decided before the batch: the person's scrolling counts, not what the batch added."""
        follow = self.following()
        for stamp, tool, event in batch:
            self.handle(stamp, tool, event)
        if follow:
            self.text.see(self.tk.END)

    def poll(self):
        batch = []
        try:
            while len(batch) < 2000:
                batch.append(self.events.get_nowait())
        except queue.Empty:
            pass
        if batch:
            self.take(batch)
        self.root.after(50, self.poll)

    def note_position(self):
        self.note("window at +%d+%d" % (self.root.winfo_x(), self.root.winfo_y()))

    def run(self, ready_note):
        self.note(ready_note)
        self.root.after(50, self.poll)
        self.root.after(100, self.note_position)
        self.root.mainloop()


def run_window(events, title, ready_note, history=DEFAULT_HISTORY):
    viewer_window(events, title, history).run(ready_note)

#!/usr/bin/env python3
"""The log viewer in a real window: started under Xvfb, fed by the real listeners (through
ylog-send) of both kinds, looked at.

One viewer listens for the ZOR, windows and mirexa listeners at once. Every message must show
with its time and its true level (the windows listener sends its errors as WARN), every tool
must have one status line, and a screenshot must show the colours of the error and warning
lines. A second viewer must open its window further down the cascade. Then the window itself is
driven: the level filter, the search field, and the newest line kept in view unless the person
scrolled up. The screenshot is kept as viewer_window.png in the working folder for a person to
look at.

Exits 77 (skipped) with a message when no X server can be run here.
"""

import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.dont_write_bytecode = True  # nothing written into tools/viewers, which is installed as it is
ROOT = os.environ.get("YLIB_SOURCE_ROOT", os.path.join(os.path.dirname(__file__), "..", ".."))
VIEWER = os.path.join(ROOT, "tools", "viewers", "ZOR_OutputWindow.py")
YLOG_SEND = os.path.join(os.environ.get("YLIB_BINARY_DIR", os.path.join(ROOT, "build", "default")), "ylog-send")
ERROR_RGB = (0xC0, 0x00, 0x00)
WARNING_RGB = (0xA0, 0x60, 0x00)


def skip(reason):
    print("skipped: " + reason)
    sys.exit(77)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_xvfb():
    if shutil.which("Xvfb") is None or shutil.which("xwd") is None:
        skip("Xvfb or xwd is not installed (scripts/install-deps installs them)")
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.time() + 10
    while time.time() < deadline and not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        server.kill()
        skip("Xvfb did not start")
    return server, ":" + number.strip().decode()


def read_xwd(path):
    """Answers (width, height, rgb rows) of a 24/32-bit TrueColor XWD dump."""
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if bits_per_pixel != 32 or depth < 24:
        raise SystemExit("unexpected screenshot format: %d bits per pixel" % bits_per_pixel)
    pixels = data[header_size + 12 * ncolors:]
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = (shift(red_mask), shift(green_mask), shift(blue_mask))
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + 4 * width]
        values = struct.unpack(order + "%dI" % width, line)
        rows.append([((v & red_mask) >> shifts[0], (v & green_mask) >> shifts[1], (v & blue_mask) >> shifts[2])
                     for v in values])
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


def wait_for(predicate, seconds, what):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise SystemExit("timed out waiting for " + what)


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="latin-1") as f:
        return f.read().splitlines()


def start_viewer(env, transcript, *arguments):
    viewer = subprocess.Popen([sys.executable, VIEWER] + list(arguments), env=dict(env, YLIB_VIEWER_TRANSCRIPT=transcript),
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        wait_for(lambda: any(line.startswith("window at ") for line in read_lines(transcript)), 15,
                 "the viewer's window")
    except SystemExit:
        viewer.kill()
        raise
    return viewer


def send(env, *arguments):
    done = subprocess.run([YLOG_SEND] + list(arguments), env=env, capture_output=True, text=True, timeout=20)
    if done.returncode != 0:
        raise SystemExit("ylog-send %s failed (%d): %s%s" % (" ".join(arguments), done.returncode, done.stdout,
                                                            done.stderr))


# (ylog-send's level option, the level the window must show)
LEVELS = [("", "info"), ("--warning", "warning"), ("--error", "error")]
# A message line: time, two blanks, the tool in 10 columns, a blank, the level word in 8, the text.
LINE = re.compile(r"^\d\d:\d\d:\d\d\.\d\d\d  (?!-- )(.{10}) (.{8})(.*)$")


def check_messages(shown, sent):
    """Every sent (kind, level, text) shows once, with its time and true level."""
    found = {}
    for line in shown:
        match = LINE.match(line)
        if match:
            found.setdefault(match.group(3), []).append(match.group(2).strip() or "info")
    for kind, level, text in sent:
        if found.get(text) != [level]:
            raise SystemExit("%s %s line %r shows as %r in %r" % (kind, level, text, found.get(text), shown))


def screenshot(display, work):
    dump = os.path.join(work, "screen.xwd")
    subprocess.run(["xwd", "-root", "-silent", "-display", display, "-out", dump], check=True)
    width, height, rows = read_xwd(dump)
    write_png("viewer_window.png", width, height, rows)
    counts = {ERROR_RGB: 0, WARNING_RGB: 0}
    for row in rows:
        for pixel in row:
            if pixel in counts:
                counts[pixel] += 1
    return counts


def drive_window(display, work):
    """The window's own controls, driven in this process on the same display."""
    import queue

    sys.path.insert(0, os.path.dirname(VIEWER))
    os.environ["DISPLAY"] = display
    os.environ["XDG_RUNTIME_DIR"] = work
    os.environ.pop("YLIB_VIEWER_TRANSCRIPT", None)
    from viewer_window import viewer_window

    events = queue.Queue()
    window = viewer_window(events, "driven")
    now = time.time()
    window.root.update()
    window.take([(now, 1, ("connect", "zor", None))] +
                [(now, 1, ("message", ("info", "warning", "error")[i % 3], "line %d of the run" % i))
                 for i in range(200)])
    window.root.update()

    def text():
        return window.text.get("1.0", "end-1c").splitlines()

    if window.text.yview()[1] < 0.999:
        raise SystemExit("the newest line is not in view: %r" % (window.text.yview(),))
    # The counter counts the rows shown, the tool's status row too.
    if window.count_label.cget("text") != "201 of 201 lines":
        raise SystemExit("the counter says %r beside %d rows" % (window.count_label.cget("text"), len(text())))
    window.text.yview_moveto(0.0)
    window.root.update()
    window.take([(now, 1, ("message", "info", "after scrolling up"))])
    window.root.update()
    if window.text.yview()[0] != 0.0:
        raise SystemExit("a new line moved the view the person scrolled up: %r" % (window.text.yview(),))
    window.text.yview_moveto(1.0)
    window.root.update()
    window.take([(now, 1, ("message", "info", "back at the bottom"))])
    window.root.update()
    if window.text.yview()[1] < 0.999:
        raise SystemExit("the newest line is not kept in view once back at the bottom")

    window.level_shown["info"].set(False)
    window.level_shown["warning"].set(False)
    window.filters_changed()
    shown = text()
    if len(shown) != 1 + 66 or any(" error " not in line for line in shown[1:]):
        raise SystemExit("the level filter shows %d lines: %r" % (len(shown), shown[:5]))
    if window.count_label.cget("text") != "67 of 203 lines":
        raise SystemExit("the counter says %r beside 67 rows" % window.count_label.cget("text"))
    window.level_shown["info"].set(True)
    window.level_shown["warning"].set(True)
    window.search_text.set("LINE 12")
    window.root.update()
    shown = text()
    words = {"info": "", "warning": "warning", "error": "error"}
    expected = ["%-8s%s" % (words[("info", "warning", "error")[i % 3]], "line %d of the run" % i)
                for i in [12] + list(range(120, 130))]
    if [line[25:] for line in shown] != expected:
        raise SystemExit("the search shows %r" % shown)
    if not window.text.tag_ranges("match"):
        raise SystemExit("the search does not mark what it found")

    # Save writes what is shown, as shown (the file dialog answers a path here).
    from tkinter import filedialog

    saved = os.path.join(work, "saved.log")
    filedialog.asksaveasfilename = lambda **_: saved
    window.ask_save()
    if read_lines(saved) != shown:
        raise SystemExit("Save wrote %r, the window shows %r" % (read_lines(saved), shown))
    window.root.destroy()
    drive_bounded_window(now)


def drive_bounded_window(now):
    """A window with a short history keeps the newest rows only, a message of several lines
    leaving whole, and forgets the tools that came and went."""
    import queue

    from viewer_window import viewer_window

    window = viewer_window(queue.Queue(), "bounded", history=50)
    window.take([(now, 1, ("connect", "zor", None)), (now, 1, ("message", "info", "first\nof two lines"))] +
                [(now, 1, ("message", "info", "line %d" % i)) for i in range(120)])
    window.root.update()
    shown = window.text.get("1.0", "end-1c").splitlines()
    if len(shown) != 50 or not shown[0].endswith("line 70") or not shown[-1].endswith("line 119"):
        raise SystemExit("a history of 50 shows %d lines: %r" % (len(shown), shown[:2] + shown[-1:]))
    if window.count_label.cget("text") != "50 of 50 lines (72 older dropped)":
        raise SystemExit("the bounded counter says %r" % window.count_label.cget("text"))
    window.take([event for tool in range(2, 2002) for event in (
        (now, tool, ("connect", "windows", None)), (now, tool, ("disconnect", None, None)))])
    window.root.update()
    if window.tools_label.cget("text") != "Connected: tool 1":
        raise SystemExit("after 2000 short tools: %r" % window.tools_label.cget("text"))
    if len(window.text.get("1.0", "end-1c").splitlines()) != 50 or len(window.text.tag_names()) > 20:
        raise SystemExit("short tools left %d tags" % len(window.text.tag_names()))
    window.root.destroy()


def main():
    try:
        import tkinter  # noqa: F401
    except ImportError:
        skip("python3-tk is not installed (scripts/install-deps installs it)")
    if not os.access(YLOG_SEND, os.X_OK):
        skip("ylog-send is not built at " + YLOG_SEND)
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="ylib_viewer_window_")
    transcript = os.path.join(work, "transcript.txt")
    second_transcript = os.path.join(work, "second.txt")
    zor_port, windows_port, mirexa_port = free_port(), free_port(), free_port()
    # No viewer on PATH: ylog-send must reach the running one, never start another.
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=work, PATH="/usr/bin:/bin")
    viewers = []
    try:
        viewers.append(start_viewer(env, transcript, "--port", str(zor_port), "--listen", "windows:%d" % windows_port,
                                    "--listen", "mirexa:%d" % mirexa_port))
        send(env, "--viewer", "mirexa", "--port", str(mirexa_port), "--status", "TOOLNAME:molvar")
        # A tool that stays connected while the window is looked at, busy with a task.
        live = socket.create_connection(("127.0.0.1", mirexa_port), timeout=5)
        live.sendall(b"HELOcrunch-farm\nSTATcrunching 40 vehicles\nGPRO 60\n")
        sent = []
        for kind, port in (("zor", zor_port), ("windows", windows_port)):
            for option, level in LEVELS:
                # Strong colours need room: each level a few times.
                for i in range(3):
                    text = "%s listener, %s line %d" % (kind, level, i)
                    send(env, *([option] if option else []), "--viewer", kind, "--port", str(port), text)
                    sent.append((kind, level, text))
        tools = 1 + len(sent)  # the live tool stays
        wait_for(lambda: sum(1 for line in read_lines(transcript) if "closed at" in line) >= tools, 15,
                 "every tool's goodbye")
        shown = read_lines(transcript)
        check_messages(shown, sent)
        if not any(re.search(r"molvar(\[\d+\])? \(mirexa\), connected, said goodbye, closed at", line)
                   for line in shown):
            raise SystemExit("no status line for the tool that greeted: %r" % shown)
        # The live tool is this process: the window names it by its greeting and process id.
        live_name = "Connected: crunch-farm[%d]" % os.getpid()
        wait_for(lambda: read_lines(transcript)[-1] == live_name, 5,
                 "the connected tools to be the live one only, %r (%r)" % (live_name, read_lines(transcript)[-1]))

        time.sleep(0.5)  # let the window paint
        counts = screenshot(display, work)
        if counts[ERROR_RGB] < 50 or counts[WARNING_RGB] < 50:
            raise SystemExit("the screenshot lacks the line colours: %r" % counts)
        live.close()

        viewers.append(start_viewer(env, second_transcript, "--port", str(free_port())))
        first_at = [line for line in read_lines(transcript) if line.startswith("window at ")][0]
        second_at = [line for line in read_lines(second_transcript) if line.startswith("window at ")][0]
        if first_at == second_at:
            raise SystemExit("both windows opened %s" % first_at)
        for viewer in viewers:
            viewer.kill()
            viewer.wait()
        viewers = []
        drive_window(display, work)
        print("window shows %d lines from %d tools; %s, then %s; screenshot in viewer_window.png "
              "(error pixels %d, warning pixels %d)"
              % (len(shown), tools, first_at, second_at, counts[ERROR_RGB], counts[WARNING_RGB]))
    finally:
        for viewer in viewers:
            viewer.kill()
            viewer.wait()
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

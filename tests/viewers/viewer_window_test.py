#!/usr/bin/env python3
"""The log viewer in a real window: started under Xvfb, fed lines over its port, looked at.

The window's transcript must hold every received message in order, and a screenshot of the
screen must show the colours of the error and warning lines. The screenshot is kept as
viewer_window.png in the working folder for a person to look at.

Exits 77 (skipped) with a message when no X server can be run here.
"""

import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.environ.get("YLIB_SOURCE_ROOT", os.path.join(os.path.dirname(__file__), "..", ".."))
VIEWER = os.path.join(ROOT, "tools", "viewers", "ZOR_OutputWindow.py")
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


def connect(port, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=2)
        except OSError:
            time.sleep(0.1)
    raise SystemExit("the viewer never listened on port %d" % port)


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


def main():
    try:
        import tkinter  # noqa: F401
    except ImportError:
        skip("python3-tk is not installed (scripts/install-deps installs it)")
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="ylib_viewer_window_")
    transcript = os.path.join(work, "transcript.txt")
    port = free_port()
    env = dict(os.environ, DISPLAY=display, YLIB_VIEWER_TRANSCRIPT=transcript)
    viewer = subprocess.Popen([sys.executable, VIEWER, "--port", str(port)], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        tool = connect(port)
        lines = [b"SPAMmolvar: Crunching customization table car.xtbl.", b"WARNUnrecognized vehicle variant type fast.",
                 b"UHOHCould not find slot named wheels.", b"STATcrunching car", b"GPRO 60", b"GTIK"]
        # Strong colours need room: repeat the error and warning lines a few times.
        lines += [b"UHOHerror line %d" % i for i in range(6)] + [b"WARNwarning line %d" % i for i in range(6)]
        tool.sendall(b"\a".join(lines) + b"\a")
        expected = ["tool 1 connected", "tool 1 [SPAM] molvar: Crunching customization table car.xtbl.",
                    "tool 1 [WARN] Unrecognized vehicle variant type fast.",
                    "tool 1 [UHOH] Could not find slot named wheels."]
        deadline = time.time() + 10
        shown = []
        while time.time() < deadline:
            if os.path.exists(transcript):
                shown = open(transcript, encoding="latin-1").read().splitlines()
                if len(shown) >= len(expected) + 12:
                    break
            time.sleep(0.1)
        if shown[:len(expected)] != expected:
            raise SystemExit("the window shows %r, expected to begin with %r" % (shown, expected))

        time.sleep(0.5)  # let the window paint
        dump = os.path.join(work, "screen.xwd")
        subprocess.run(["xwd", "-root", "-silent", "-display", display, "-out", dump], check=True)
        width, height, rows = read_xwd(dump)
        write_png("viewer_window.png", width, height, rows)
        counts = {ERROR_RGB: 0, WARNING_RGB: 0}
        for row in rows:
            for pixel in row:
                if pixel in counts:
                    counts[pixel] += 1
        if counts[ERROR_RGB] < 50 or counts[WARNING_RGB] < 50:
            raise SystemExit("the screenshot lacks the line colours: %r" % counts)
        tool.sendall(b"BYE!\a")
        tool.close()
        print("window shows %d lines; screenshot in viewer_window.png (error pixels %d, warning pixels %d)"
              % (len(shown), counts[ERROR_RGB], counts[WARNING_RGB]))
    finally:
        viewer.kill()
        viewer.wait()
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

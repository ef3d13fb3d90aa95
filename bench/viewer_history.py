#!/usr/bin/env python3
"""Cost of a viewer window that stays open: lines and tools fed straight into the window (no
sockets), under a private Xvfb display, in batches as the window's poll takes them.

    bench/viewer_history.py [viewers folder]     (default: tools/viewers of this tree)

Prints the seconds per 1,000 lines for the first 5,000 lines and for lines 10,000 to 15,000
(they must be alike: a line costs the same whenever it comes), and the seconds for each 1,000
of 10,000 short tool connections (connect, one message, goodbye, close) after that. Needs Xvfb and
python3-tk (scripts/install-deps test); exits 77 without them.

Then the same through real sockets: the viewer program is started on a free port, 10,000
short connections (a message and a goodbye each) are made one after another, and the viewer's
processor time until it is idle again is printed (its own reading of /proc/<pid>/stat).
"""

import os
import queue
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
VIEWERS = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "tools", "viewers")
BATCH = 100  # lines per poll; the window takes up to 2000 at a time
SENDERS = 16


def start_xvfb():
    if shutil.which("Xvfb") is None:
        print("skipped: Xvfb is not installed")
        sys.exit(77)
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    return server, ":" + number.strip().decode()


def timed(window, events):
    start = time.perf_counter()
    for i in range(0, len(events), BATCH):
        window.take(events[i:i + BATCH])
        window.root.update()
    return time.perf_counter() - start


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def through_sockets(env):
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    viewer = subprocess.Popen([sys.executable, os.path.join(VIEWERS, "ZOR_OutputWindow.py"), "--port", str(port)],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.time() > deadline:
                    raise SystemExit("the viewer did not listen")
                time.sleep(0.05)
        time.sleep(1.0)
        start_cpu, start = cpu_seconds(viewer.pid), time.perf_counter()

        def send(first):
            for i in range(first, 10000, SENDERS):
                with socket.create_connection(("127.0.0.1", port), timeout=10) as tool:
                    tool.sendall(b"SPAMshort tool %d\aBYE!\a" % i)

        # Several senders at once: a loopback connect here now and then waits a second for a
        # retried handshake, whoever listens; one sender after another would mostly wait.
        senders = [threading.Thread(target=send, args=(first,)) for first in range(SENDERS)]
        for sender in senders:
            sender.start()
        for sender in senders:
            sender.join()
        sent = time.perf_counter() - start
        last = cpu_seconds(viewer.pid)
        while True:  # until the viewer has worked off what came
            time.sleep(1.0)
            now = cpu_seconds(viewer.pid)
            if now - last < 0.05 or time.perf_counter() - start > 600:
                break
            last = now
        print("10,000 short connections: sent in %.1f s; viewer busy %.1f s of processor time"
              % (sent, now - start_cpu), flush=True)
    finally:
        viewer.kill()
        viewer.wait()


def main():
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="viewer_bench_")
    os.environ.update(DISPLAY=display, XDG_RUNTIME_DIR=work)
    os.environ.pop("YLIB_VIEWER_TRANSCRIPT", None)
    sys.path.insert(0, VIEWERS)
    try:
        from viewer_window import viewer_window

        window = viewer_window(queue.Queue(), "bench")
        now = time.time()
        levels = ("info", "warning", "error")

        def lines(first, count):
            return [(now, 1, ("message", levels[i % 3], "crunching vehicle %d of the farm" % i))
                    for i in range(first, first + count)]

        window.take([(now, 1, ("connect", "zor", None))])
        print("lines 0-5,000:       %.3f s per 1,000 lines" % (timed(window, lines(0, 5000)) / 5), flush=True)
        timed(window, lines(5000, 5000))
        print("lines 10,000-15,000: %.3f s per 1,000 lines" % (timed(window, lines(10000, 5000)) / 5), flush=True)
        tools = [event for tool in range(2, 10002) for event in (
            (now, tool, ("connect", "zor", None)), (now, tool, ("message", "info", "done")),
            (now, tool, ("bye", None, None)), (now, tool, ("disconnect", None, None)))]
        for first in range(0, len(tools), 4000):  # 1,000 tools at a time
            print("short tools %5d-%5d: %.2f s" % (first // 4, first // 4 + 1000, timed(window, tools[first:first + 4000])),
                  flush=True)
        window.root.destroy()
        through_sockets(dict(os.environ))
    finally:
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Replays one recorded session through the real molvar-lsp and compares what it answers.

    replay_session.py SESSION_FILE      (molvar-lsp from YLIB_TOOL_MOLVAR_LSP, started through
                                         YLIB_TOOL_RUNNER when that names an emulator)

A session is a text file of lines:

    # a comment
    > {"jsonrpc": "2.0", ...}      a message the client sends (framed by the runner); lines
                                   that follow and start with a blank continue it
    >raw TEXT                      bytes sent as they stand; \\r \\n \\\\ are escapes
    >big N                         a header declaring N bytes, then N bytes that are no JSON
    < {...}                        the next message the server sends must contain this: every
                                   key given (deeply), arrays element by element and of the same
                                   length ("${MORE}" last: at least those first),
                                   "${ANY}" matching any value
    <@MS {...}                     the same, and not sooner than MS milliseconds after the last
                                   message sent
    file PATH                      the lines up to "end" become the file PATH
    copy FROM TO                   copies a file (TO's folders are made)
    exit CODE                      the server must end with CODE, having sent nothing unexpected

With LSP_SESSION_RECORD=1 the "<" lines are not compared: every message the server sends is
printed instead, to write a new session's expectations from (after checking them by eye).

Placeholders, replaced before a line is read: ${ROOT} the source tree, ${SESSION} the session's
folder, ${SCRATCH} a folder of this run; "${TEXT:PATH}" and "${TEXT:PATH|OLD|NEW...}" the JSON
string of a file's text (with OLD replaced by NEW, first occurrence, pair by pair); ${URI:PATH}
the file: URI of a path. Relative paths count from ${ROOT}.
"""
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

WAIT_SECONDS = 20


def fail(message):
    print("session failed: " + message)
    sys.exit(1)


def read_frames(stream, out):
    while True:
        headers = {}
        while True:
            line = stream.readline()
            if not line:
                out.put(None)
                return
            line = line.decode("ascii", "replace").rstrip("\r\n")
            if not line:
                break
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        body = stream.read(int(headers["content-length"]))
        out.put((time.monotonic(), json.loads(body.decode("utf-8"))))


def contains(actual, expected, path="$"):
    """None when `actual` holds `expected`, else where it differs."""
    if expected == "${ANY}":
        return None
    if isinstance(expected, dict):
        if not isinstance(actual, dict):
            return f"{path}: expected an object, got {json.dumps(actual)}"
        for key, value in expected.items():
            if key not in actual:
                return f"{path}: no key '{key}'"
            where = contains(actual[key], value, f"{path}.{key}")
            if where:
                return where
        return None
    if isinstance(expected, list):
        if expected and expected[-1] == "${MORE}":
            expected = expected[:-1]
            if not isinstance(actual, list) or len(actual) < len(expected):
                return f"{path}: expected at least {len(expected)} items, got {json.dumps(actual)}"
            actual = actual[: len(expected)]
        if not isinstance(actual, list) or len(actual) != len(expected):
            return f"{path}: expected {len(expected)} items, got {json.dumps(actual)}"
        for index, (a, e) in enumerate(zip(actual, expected)):
            where = contains(a, e, f"{path}[{index}]")
            if where:
                return where
        return None
    if actual != expected:
        return f"{path}: expected {json.dumps(expected)}, got {json.dumps(actual)}"
    return None


class session:
    def __init__(self, path):
        self.path = os.path.abspath(path)
        self.root = os.environ["YLIB_SOURCE_ROOT"]
        self.scratch = tempfile.mkdtemp(prefix="lsp-session-")
        self.places = {"ROOT": self.root, "SESSION": os.path.dirname(self.path), "SCRATCH": self.scratch}

    def absolute(self, path):
        path = self.expand_places(path)
        return path if os.path.isabs(path) else os.path.join(self.root, path)

    def expand_places(self, text):
        return re.sub(r"\$\{(ROOT|SESSION|SCRATCH)\}", lambda m: self.places[m.group(1)], text)

    def text_of(self, source):
        parts = source.split("|")
        with open(self.absolute(parts[0]), encoding="utf-8", newline="") as f:
            text = f.read()
        for old, new in zip(parts[1::2], parts[2::2]):
            if old not in text:
                fail(f"'{old}' is not in {parts[0]}")
            text = text.replace(old, new.replace("\\n", "\n"), 1)
        return json.dumps(text)

    def expand(self, text):
        text = self.expand_places(text)
        text = re.sub(r'"\$\{TEXT:([^}]*)\}"', lambda m: self.text_of(m.group(1)), text)
        text = re.sub(r"\$\{URI:([^}]*)\}",
                      lambda m: "file://" + urllib.parse.quote(self.absolute(m.group(1))), text)
        return text

    def lines(self):
        with open(self.path, encoding="utf-8") as f:
            raw = f.read().split("\n")
        index = 0
        while index < len(raw):
            line = raw[index]
            index += 1
            if line.startswith("file "):
                body = []
                while index < len(raw) and raw[index] != "end":
                    body.append(raw[index])
                    index += 1
                index += 1
                yield ("file", line[5:].strip(), "\n".join(body) + "\n")
                continue
            if line.startswith(">") or line.startswith("<"):
                while index < len(raw) and raw[index][:1] in (" ", "\t") and raw[index].strip():
                    line += "\n" + raw[index]
                    index += 1
            if line.strip() and not line.startswith("#"):
                yield ("line", line, None)

    def run(self):
        program = os.environ.get("YLIB_TOOL_MOLVAR_LSP")
        if not program or not os.path.exists(program):
            fail("molvar-lsp is not built (YLIB_TOOL_MOLVAR_LSP)")
        runner = os.environ.get("YLIB_TOOL_RUNNER", "").split()
        server = subprocess.Popen(runner + [program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  cwd=self.scratch)
        messages = queue.Queue()
        threading.Thread(target=read_frames, args=(server.stdout, messages), daemon=True).start()
        last_sent = time.monotonic()
        try:
            for kind, line, body in self.lines():
                if kind == "file":
                    target = self.absolute(line)
                    os.makedirs(os.path.dirname(target), exist_ok=True)
                    with open(target, "w", encoding="utf-8") as f:
                        f.write(self.expand(body))
                    continue
                if line.startswith("copy "):
                    source, target = (self.absolute(p) for p in line[5:].split())
                    os.makedirs(os.path.dirname(target), exist_ok=True)
                    shutil.copy(source, target)
                elif line.startswith(">big "):
                    size = int(line[5:])
                    server.stdin.write(b"Content-Length: %d\r\n\r\n" % size)
                    chunk = b"x" * (1 << 20)
                    for offset in range(0, size, len(chunk)):
                        server.stdin.write(chunk[: min(len(chunk), size - offset)])
                    server.stdin.flush()
                    last_sent = time.monotonic()
                elif line.startswith(">raw "):
                    data = line[5:].encode("utf-8").decode("unicode_escape").encode("latin-1")
                    server.stdin.write(data)
                    server.stdin.flush()
                    last_sent = time.monotonic()
                elif line.startswith(">"):
                    body = self.expand(line[1:]).encode("utf-8")
                    json.loads(body)
                    server.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
                    server.stdin.flush()
                    last_sent = time.monotonic()
                elif line.startswith("<") and os.environ.get("LSP_SESSION_RECORD"):
                    time.sleep(0.3)
                    while not messages.empty():
                        got = messages.get()
                        print("< " + json.dumps(got[1]) if got else "(closed)")
                elif line.startswith("<"):
                    match = re.match(r"<(?:@(\d+))?\s(.*)", line, re.S)
                    not_before = int(match.group(1) or 0) / 1000.0
                    expected = json.loads(self.expand(match.group(2)))
                    try:
                        got = messages.get(timeout=WAIT_SECONDS)
                    except queue.Empty:
                        fail(f"no message within {WAIT_SECONDS} s; expected {json.dumps(expected)}")
                    if got is None:
                        fail(f"the server closed its output; expected {json.dumps(expected)}")
                    at, message = got
                    where = contains(message, expected)
                    if where:
                        fail(f"{where}\n  expected: {json.dumps(expected)}\n  received: {json.dumps(message)}")
                    if not_before and at - last_sent < not_before:
                        fail(f"the message came {1000 * (at - last_sent):.0f} ms after the last one sent, "
                             f"not {1000 * not_before:.0f}: {json.dumps(message)}")
                elif line.startswith("exit "):
                    server.stdin.close()
                    code = server.wait(timeout=WAIT_SECONDS)
                    rest = []
                    while True:
                        got = messages.get(timeout=WAIT_SECONDS)
                        if got is None:
                            break
                        rest.append(got[1])
                    if rest and os.environ.get("LSP_SESSION_RECORD"):
                        print("\n".join("< " + json.dumps(m) for m in rest))
                    elif rest:
                        fail("unexpected messages: " + json.dumps(rest))
                    if code != int(line[5:]):
                        fail(f"exit code {code}, expected {line[5:]}")
                    return
                else:
                    fail("unknown line: " + line)
            fail("the session has no 'exit' line")
        finally:
            if server.poll() is None:
                server.kill()
                server.wait()
            shutil.rmtree(self.scratch, ignore_errors=True)


if __name__ == "__main__":
    session(sys.argv[1]).run()
    print("session passed: " + os.path.basename(sys.argv[1]))

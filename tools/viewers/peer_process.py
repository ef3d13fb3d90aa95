"""Which program is at the other end of a tool's connection, so that the window can name each
tool by its program and process id ("molvar[4711]") instead of by a number.

The line protocol carries no name for most listener kinds, so the viewer asks the system: the
connection's two ports give the tool's socket in /proc/net/tcp, and the process holding that
socket is found among /proc/<pid>/fd. Looking costs a walk over every process, so connections
are named in batches, at most one walk every MIN_INTERVAL seconds, on a thread of their own:
a flood of short connections costs one walk a second, never one each. A tool that is gone
before its batch is looked at keeps its number. Where there is no /proc, nothing is named.
"""

import os
import threading
import time

MIN_INTERVAL = 1.0


def tcp_sockets(wanted):
    """Inodes of the sockets whose (local port, remote port) is in wanted, by that pair."""
    found = {}
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table, encoding="ascii") as lines:
                next(lines, None)
                for line in lines:
                    fields = line.split()
                    if len(fields) < 10:
                        continue
                    pair = (int(fields[1].rsplit(":", 1)[1], 16), int(fields[2].rsplit(":", 1)[1], 16))
                    if pair in wanted and fields[9] != "0":
                        found[pair] = fields[9]
        except (OSError, ValueError):
            continue
    return found


def socket_owners(inodes):
    """The process id holding each socket inode, for those still held by a process."""
    links = {"socket:[%s]" % inode: inode for inode in inodes}
    owners = {}
    me = os.getpid()
    try:
        pids = [int(name) for name in os.listdir("/proc") if name.isdigit()]
    except OSError:
        return owners
    for pid in pids:
        if pid == me:
            continue
        folder = "/proc/%d/fd" % pid
        try:
            fds = os.listdir(folder)
        except OSError:
            continue
        for fd in fds:
            try:
                inode = links.get(os.readlink(os.path.join(folder, fd)))
            except OSError:
                continue
            if inode is not None:
                owners[inode] = pid
                if len(owners) == len(links):
                    return owners
    return owners


def program_name(pid):
    try:
        with open("/proc/%d/comm" % pid, encoding="latin-1") as comm:
            name = comm.read().strip()
    except OSError:
        return None
    # Shown in one line of the window: nothing that is not printable.
    return "".join(c if c.isprintable() else "?" for c in name) or None


class peer_namer:
    """Names connections in the background; each name found is posted as the event
    ("peer", None, (program, pid)) of its tool."""

    def __init__(self, post):
        self.post = post
        self.pending = []
        self.lock = threading.Condition()
        self.enabled = os.path.isdir("/proc/self/fd")
        if self.enabled:
            threading.Thread(target=self.run, daemon=True).start()

    def ask(self, tool, viewer_port, tool_port):
        if self.enabled:
            with self.lock:
                self.pending.append((tool, (tool_port, viewer_port)))
                self.lock.notify()

    def run(self):
        while True:
            with self.lock:
                while not self.pending:
                    self.lock.wait()
                batch, self.pending = self.pending, []
            started = time.monotonic()
            self.name_batch(batch)
            time.sleep(max(0.0, MIN_INTERVAL - (time.monotonic() - started)))

    def name_batch(self, batch):
        sockets = tcp_sockets({pair for _, pair in batch})
        owners = socket_owners(set(sockets.values()))
        for tool, pair in batch:
            pid = owners.get(sockets.get(pair))
            name = program_name(pid) if pid is not None else None
            if name is not None:
                self.post(tool, ("peer", None, (name, pid)))

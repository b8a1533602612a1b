#!/usr/bin/env python3
"""A long run of a headless server with players and watchers coming and going.

Starts `zindrel --server PORT --headless --ai` and, on loopback, three players
and 16 watchers made of raw sockets (second protocol, taking changes): one
player and one watcher stay the whole run and are measured; the others join,
play or watch, leave, drop, and stall (stop reading for some seconds, then
drop), at random times from a fixed seed. At the end every client leaves and
three players and 16 watchers must all be let in again: each one refused is a
slot leaked. Reports the server's memory (resident set, from /proc: growth
of the peak over the level after the first tenth of the run), the gaps
between updates at the measured clients longer than 50 ms (ticks late), the
longest gap, and the bytes per second each measured client received.

Gaps are timed twice: when the kernel took each update off loopback (its
receive timestamp: what the server did) and when this program read it (which
adds this program's own waits on a busy machine). For each late arrival the
report says how long the server's threads waited runnable but not running
over the gap (their run-queue waits, from /proc/PID/task/*/schedstat, as read
when the update is taken): a late tick that is mostly run-queue wait is the
machine's scheduling, not the server's work. A client that reads late also
makes the server skip its updates (its queue is full), which shows as a gap
on arrival too; so each update is also set against its tick's due time on
the server's 16 ms clock: only an update sent late arrives late for its tick.
--server-prefix runs the server under a command, e.g. "chrt -f 10" or
"nice -n -10", to give it a higher priority than the rest of the machine.

    tools/net-soak.py BINARY [minutes, default 10] [--seed N] [--server-prefix CMD]
"""
import argparse
import collections
import importlib.util
import os
import random
import shlex
import selectors
import socket
import statistics
import struct
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("netbytes", os.path.join(HERE, "net-bytes.py"))
netbytes = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(netbytes)

MAGIC2 = 0xB2BE
DELTAS, WATCH = 1, 2
LATE_MS = 50
TICK_S = 0.016
HELD = 64
SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)
CMSG_SPACE = socket.CMSG_SPACE(16)


def run_queue_ns(pid):
    # The server's threads' time spent waiting for a CPU while runnable: the
    # main thread's, and that of a reader holding the lock the step waits for.
    total = 0
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return 0
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[1])
        except (OSError, IndexError, ValueError):
            pass
    return total


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Client:
    def __init__(self, name, watcher, token, measured=False):
        self.name, self.watcher, self.token, self.measured = name, watcher, token, measured
        self.sock = None
        self.buf = bytearray()
        self.held = collections.OrderedDict()
        self.stall_until = None
        self.bytes = 0
        self.last_update = None
        self.gaps = []
        self.keys = 0
        # Measured clients: arrival times from the kernel, and the server's
        # run-queue wait over each late arrival.
        self.server_pid = None
        self.last_arrival = None
        self.last_run_queue = None
        self.arrival_gaps = []
        self.late_arrivals = []
        # Each update against its tick's due time: the server steps one
        # 16 ms tick per 16 ms of its clock, so an update that arrives later
        # than its tick's place on that clock (the earliest of the last 5 s)
        # was sent late; a client that read late only makes the server skip
        # updates, which is no lateness of a tick.
        self.offsets = collections.deque()
        self.tick_lateness = []

    @property
    def connected(self):
        return self.sock is not None

    def join(self, port):
        s = socket.create_connection(("127.0.0.1", port), timeout=5)
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        flags = DELTAS | (WATCH if self.watcher else 0)
        s.sendall(struct.pack("<HBBHHQ", MAGIC2, 2, flags, 1, 0, self.token))
        ack = netbytes.read_exact(s, 8)
        magic, ok, slot, reason, _, _ = struct.unpack("<HBBBBH", ack)
        if magic != MAGIC2 or ok == 0 or (ok == 3) != self.watcher:
            s.close()
            return False
        s.setblocking(False)
        if self.measured:
            s.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
        self.sock, self.buf, self.held = s, bytearray(), collections.OrderedDict()
        self.stall_until, self.last_update, self.last_arrival = None, None, None
        return True

    def close(self, leave):
        if self.sock is None:
            return
        if leave:
            try:
                self.sock.send(struct.pack("<BH", 2, 0))
            except OSError:
                pass
        self.sock.close()
        self.sock = None

    def send(self, data):
        try:
            self.sock.send(data)
        except (BlockingIOError, OSError):
            pass

    # A measured client reads one frame at a time, so that the kernel's
    # timestamp of each read is the arrival of that frame's last byte.
    def read_timed(self):
        need = 3
        if len(self.buf) >= 3:
            need = 3 + struct.unpack_from("<H", self.buf, 1)[0]
        data, ancillary, _, _ = self.sock.recvmsg(max(1, need - len(self.buf)), CMSG_SPACE)
        stamp = None
        for level, kind, value in ancillary:
            if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS and len(value) >= 16:
                sec, nsec = struct.unpack("<qq", value[:16])
                stamp = sec + nsec * 1e-9
        return data, stamp

    def note_arrival(self, stamp, tick):
        if stamp is None:
            return
        offset = stamp - tick * TICK_S
        while self.offsets and self.offsets[-1][1] >= offset:
            self.offsets.pop()
        while self.offsets and self.offsets[0][0] < stamp - 5.0:
            self.offsets.popleft()
        self.offsets.append((stamp, offset))
        self.tick_lateness.append((offset - self.offsets[0][1]) * 1000.0)
        queued = run_queue_ns(self.server_pid) if self.server_pid else 0
        if self.last_arrival is not None:
            gap = (stamp - self.last_arrival) * 1000.0
            self.arrival_gaps.append(gap)
            if gap > LATE_MS:
                self.late_arrivals.append((gap, (queued - self.last_run_queue) / 1e6))
        self.last_arrival, self.last_run_queue = stamp, queued

    # Reads what is there and answers each update; False when the server
    # closed the connection or sent something we cannot take.
    def pump(self, now):
        while True:
            stamp = None
            try:
                if self.measured:
                    chunk, stamp = self.read_timed()
                else:
                    chunk = self.sock.recv(1 << 16)
            except BlockingIOError:
                return True
            except OSError:
                return False
            if not chunk:
                return False
            if not self.take(chunk, now, stamp):
                return False
            if not self.measured:
                return True

    def take(self, chunk, now, stamp):
        self.bytes += len(chunk)
        self.buf += chunk
        while len(self.buf) >= 3:
            kind, length = struct.unpack_from("<BH", self.buf)
            if len(self.buf) < 3 + length:
                break
            payload = bytes(self.buf[3:3 + length])
            del self.buf[:3 + length]
            try:
                compared = (netbytes.compared_form(payload, 1) if kind == 0x81
                            else netbytes.apply_delta(self.held, payload))
            except (KeyError, IndexError, struct.error):
                return False
            tick = struct.unpack_from("<I", compared)[0]
            if self.measured:
                self.note_arrival(stamp, tick)
            self.held[tick] = compared
            while len(self.held) > HELD:
                self.held.popitem(last=False)
            if self.measured and self.last_update is not None:
                self.gaps.append((now - self.last_update) * 1000.0)
            self.last_update = now
            if self.watcher:
                self.send(struct.pack("<BHI", 3, 4, tick))
            else:
                if random.random() < 0.05:
                    self.keys = random.choice([1, 2, 4, 8]) | (16 if random.random() < 0.1 else 0)
                self.send(struct.pack("<BH", 1, 9) + struct.pack("<IBI", tick + 1, self.keys, tick))
        return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("minutes", nargs="?", type=float, default=10.0)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--server-prefix", default="",
                        help='a command the server runs under, e.g. "chrt -f 10"')
    args = parser.parse_args()
    random.seed(args.seed)
    port = netbytes.free_port()
    log = open(os.devnull, "w")
    server = subprocess.Popen(shlex.split(args.server_prefix) +
                              [args.binary, "--server", str(port), "--headless", "--ai"],
                              stdout=log, stderr=log)
    clients = []
    try:
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port)).close()
                break
            except OSError:
                time.sleep(0.1)
        clients = [Client("player0", False, 1001, measured=True),
                   Client("player1", False, 1002), Client("player2", False, 1003),
                   Client("watcher0", True, 0, measured=True)]
        clients += [Client("watcher%d" % i, True, 0) for i in range(1, 16)]
        for c in clients:
            c.server_pid = server.pid
        sel = selectors.DefaultSelector()
        events = collections.Counter()

        def connect(c):
            if c.join(port):
                sel.register(c.sock, selectors.EVENT_READ, c)
                events["joins"] += 1
            else:
                events["refused"] += 1

        def disconnect(c, leave):
            if c.connected:
                if c.stall_until is None:
                    sel.unregister(c.sock)
                c.close(leave)

        for c in clients:
            connect(c)
        start = time.monotonic()
        end = start + args.minutes * 60.0
        warm = start + max(10.0, args.minutes * 6.0)
        baseline, peak, samples = None, 0, []
        next_sample, next_action = start, start + 1.0
        measured_from = None
        while True:
            now = time.monotonic()
            if now >= end:
                break
            for key, _ in sel.select(timeout=0.005):
                c = key.data
                if not c.pump(time.monotonic()):
                    disconnect(c, False)
                    events["lost"] += 1
            now = time.monotonic()
            for c in clients:
                if c.stall_until is not None and now >= c.stall_until:
                    c.stall_until = None
                    c.close(False)  # a stalled peer gives up without a word
            if now >= next_action:
                next_action = now + random.uniform(0.2, 1.0)
                c = random.choice([c for c in clients if not c.measured])
                if not c.connected:
                    connect(c)
                elif c.stall_until is None:
                    action = random.choice(["leave", "drop", "stall", "stay"])
                    if action == "leave":
                        disconnect(c, True)
                    elif action == "drop":
                        disconnect(c, False)
                    elif action == "stall":
                        sel.unregister(c.sock)
                        c.stall_until = now + random.uniform(1.0, 6.0)
                    events[action] += 1
            if now >= next_sample:
                next_sample = now + 1.0
                r = rss_kib(server.pid)
                samples.append(r)
                if now >= warm:
                    if baseline is None:
                        baseline = r
                        measured_from = now
                        for c in clients:
                            if c.measured:
                                c.bytes, c.gaps = 0, []
                                c.arrival_gaps, c.late_arrivals = [], []
                                c.tick_lateness = []
                    peak = max(peak, r)
        seconds = time.monotonic() - (measured_from or start)
        measured = [c for c in clients if c.measured]
        rates = {c.name: c.bytes / seconds for c in measured}
        gaps = [g for c in measured for g in c.gaps]
        arrivals = [g for c in measured for g in c.arrival_gaps]
        late_arrivals = sorted((a for c in measured for a in c.late_arrivals), reverse=True)
        lateness = [x for c in measured for x in c.tick_lateness]
        load = os.getloadavg()

        # Everyone leaves (a dropped player first takes its reservation back),
        # then the full house must come in again.
        for c in clients:
            if c.stall_until is not None:
                c.stall_until = None
                c.close(False)
        for c in clients:
            if not c.watcher and not c.connected:
                connect(c)
        for c in clients:
            disconnect(c, True)
        time.sleep(1.0)
        again = [Client("p%d" % i, False, 0) for i in range(3)]
        again += [Client("w%d" % i, True, 0) for i in range(16)]
        let_in = 0
        for c in again:
            try:
                let_in += 1 if c.join(port) else 0
            except OSError:
                pass
        for c in again:
            c.close(True)
    finally:
        for c in clients:
            c.close(False)
        server.terminate()
        server.wait(timeout=10)
    late = sum(1 for g in gaps if g > LATE_MS)
    print("conditions: load average %.2f %.2f %.2f at the end, server %s"
          % (load[0], load[1], load[2], args.server_prefix or "at this program's priority"))
    print("soak: %.1f min, %d joins, %d refused, %d lost, %d leave, %d drop, %d stall"
          % (args.minutes, events["joins"], events["refused"], events["lost"], events["leave"],
             events["drop"], events["stall"]))
    print("server memory: %.1f MiB after warm-up, peak %.1f MiB, growth %.2f MiB "
          "(start %.1f, end %.1f MiB)"
          % (baseline / 1024.0, peak / 1024.0, (peak - baseline) / 1024.0,
             samples[0] / 1024.0, samples[-1] / 1024.0))
    print("slots leaked: %d (of 3 players and 16 watchers let in again: %d)"
          % (19 - let_in, let_in))
    print("updates at the measured clients: %d" % len(gaps))
    print("  as read here:        gaps over %d ms: %d, longest %.1f ms, median %.1f ms"
          % (LATE_MS, late, max(gaps) if gaps else 0.0, statistics.median(gaps) if gaps else 0.0))
    print("  as arrived (kernel): gaps over %d ms: %d, over 100 ms: %d, longest %.1f ms, "
          "median %.1f ms"
          % (LATE_MS, len(late_arrivals), sum(1 for g, _ in late_arrivals if g > 100),
             max(arrivals) if arrivals else 0.0,
             statistics.median(arrivals) if arrivals else 0.0))
    print("  against the tick's due time: late over %d ms: %d, over 100 ms: %d, latest %.1f ms, "
          "median %.1f ms" % (LATE_MS, sum(1 for x in lateness if x > LATE_MS),
                              sum(1 for x in lateness if x > 100),
                              max(lateness) if lateness else 0.0,
                              statistics.median(lateness) if lateness else 0.0))
    if late_arrivals:
        waits = [w for _, w in late_arrivals]
        print("  late arrivals: server's run-queue waits over the gap median %.1f ms; "
              "longest five (gap/wait ms): %s"
              % (statistics.median(waits),
                 ", ".join("%.0f/%.0f" % a for a in late_arrivals[:5])))
    for name, rate in rates.items():
        print("%-8s %7.0f bytes/s" % (name, rate))


if __name__ == "__main__":
    main()

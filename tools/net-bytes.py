#!/usr/bin/env python3
"""Bytes per second from a headless server to one client of each protocol.

Starts `zindrel --server PORT --headless --ai`, seats a first-protocol client
(slot 1), a second-protocol client that takes whole updates (slot 2) and one
that takes changes against the update it acknowledged (slot 3), made of raw
sockets, which
walk their ants left and right and lay a bomb now and then while the
computer plays slot 0, and counts what each socket receives for a
number of seconds, in windows of one second. Prints the median of the
windows, the updates a second and the mean message size, and the loopback
round trip (median time of a TCP connect to the server).

    tools/net-bytes.py BINARY [seconds, default 20]
"""
import socket
import statistics
import struct
import subprocess
import sys
import threading
import time

MAGIC1, MAGIC2 = 0xB0BE, 0xB2BE
SNAPSHOT = 1446
TICK_MS = 16
FIXED = 833  # an update without bombs and flames
ROUND_CLOCK_AT, BOMB_COUNT_AT = 788, 830


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def read_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


class Counter:
    def __init__(self):
        self.lock = threading.Lock()
        self.bytes = 0
        self.messages = 0

    def add(self, n):
        with self.lock:
            self.bytes += n
            self.messages += 1

    def take(self):
        with self.lock:
            b, m = self.bytes, self.messages
            self.bytes = self.messages = 0
            return b, m


def keys_at(t):
    # left for half a second, right for half a second, a bomb every 3 s
    phase = int(t * 2) % 2
    bomb = int(t * 10) % 30 == 0
    return phase, bomb


def first_client(port, counter, stop):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(struct.pack("<HQ", MAGIC1, 0))
    magic, ok, slot = struct.unpack("<HBB", read_exact(s, 4))
    assert magic == MAGIC1 and ok, "first-protocol client refused"

    def send():
        start = time.monotonic()
        while not stop.is_set():
            left, bomb = keys_at(time.monotonic() - start)
            s.sendall(struct.pack("<H5B", MAGIC1, 0, 0, left, 1 - left, int(bomb)))
            time.sleep(0.016)

    threading.Thread(target=send, daemon=True).start()
    while not stop.is_set():
        read_exact(s, SNAPSHOT)
        counter.add(SNAPSHOT)
    s.close()


def compared_form(payload, sign):
    """The payload with its clocks shifted by its tick (sign +1) or back (-1)."""
    p = bytearray(payload)
    if sign > 0:
        p[4:8] = b"\0\0\0\0"
    if len(p) < FIXED:
        return p
    up = (struct.unpack_from("<I", p)[0] * TICK_MS * sign) & 0xFFFFFFFF

    def add(at, value):
        struct.pack_into("<I", p, at, (struct.unpack_from("<I", p, at)[0] + value) & 0xFFFFFFFF)

    add(ROUND_CLOCK_AT, -up)
    at = BOMB_COUNT_AT + 1
    for _ in range(p[BOMB_COUNT_AT]):
        add(at + 11, up)
        at += 15
    flames = struct.unpack_from("<H", p, at)[0]
    at += 2
    for _ in range(flames):
        add(at + 2, up)
        at += 6
    return p


def varint(data, pos):
    value, shift = 0, 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, pos


def apply_delta(held, delta):
    base_tick, last_input, size = struct.unpack_from("<IIH", delta)
    base = held[base_tick]
    out = bytearray(size)
    pos, at = 10, 0
    while pos < len(delta):
        skip, pos = varint(delta, pos)
        count, pos = varint(delta, pos)
        out[at:at + skip] = base[at:at + skip]
        at += skip
        out[at:at + count] = delta[pos:pos + count]
        at += count
        pos += count
    out[at:] = base[at:size]
    return out


def second_client(port, counter, stop, deltas=False):
    s = socket.create_connection(("127.0.0.1", port))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    s.sendall(struct.pack("<HBBHHQ", MAGIC2, 2, 1 if deltas else 0, 1, 0, 0))
    magic, ok, slot, reason, tick_ms, rules = struct.unpack("<HBBBBH", read_exact(s, 8))
    assert magic == MAGIC2 and ok, "second-protocol client refused (reason %d)" % reason
    start = time.monotonic()
    sent = 0
    held = {}
    while not stop.is_set():
        kind, length = struct.unpack("<BH", read_exact(s, 3))
        payload = read_exact(s, length)
        counter.add(3 + length)
        compared = compared_form(payload, 1) if kind == 0x81 else apply_delta(held, payload)
        tick = struct.unpack_from("<I", compared)[0]
        held[tick] = compared
        held.pop(tick - 200, None)
        if tick + 1 > sent:
            sent = tick + 1
            left, bomb = keys_at(time.monotonic() - start)
            keys = (4 if left else 8) | (16 if bomb else 0)
            s.sendall(struct.pack("<BH", 1, 9) + struct.pack("<IBI", sent, keys, tick))
    s.sendall(struct.pack("<BH", 2, 0))  # leave
    s.close()


def round_trip_ms(port, samples=50):
    times = []
    for _ in range(samples):
        t0 = time.perf_counter()
        c = socket.create_connection(("127.0.0.1", port))
        times.append((time.perf_counter() - t0) * 1000.0)
        c.close()
        time.sleep(0.01)
    return statistics.median(times)


def main():
    binary = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    port = free_port()
    server = subprocess.Popen([binary, "--server", str(port), "--headless", "--ai"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port)).close()
                break
            except OSError:
                time.sleep(0.1)
        stop = threading.Event()
        counters = {"first": Counter(), "second": Counter(), "deltas": Counter()}
        threading.Thread(target=first_client, args=(port, counters["first"], stop),
                         daemon=True).start()
        time.sleep(0.5)
        threading.Thread(target=second_client, args=(port, counters["second"], stop),
                         daemon=True).start()
        time.sleep(0.5)
        threading.Thread(target=second_client, args=(port, counters["deltas"], stop, True),
                         daemon=True).start()
        time.sleep(1.0)
        for c in counters.values():
            c.take()
        windows = {name: [] for name in counters}
        for _ in range(seconds):
            time.sleep(1.0)
            for name, c in counters.items():
                windows[name].append(c.take())
        stop.set()
        rtt = round_trip_ms(port)
    finally:
        server.terminate()
        server.wait(timeout=10)
    print("loopback round trip (median TCP connect): %.3f ms" % rtt)
    for name, w in windows.items():
        rates = [b for b, _ in w]
        counts = [m for _, m in w]
        mean = sum(rates) / max(1, sum(counts))
        print("%-6s client: median %6.0f bytes/s, %5.1f messages/s, mean message %5.0f bytes "
              "(%d one-second windows)" % (name, statistics.median(rates),
                                          statistics.median(counts), mean, len(w)))


if __name__ == "__main__":
    main()

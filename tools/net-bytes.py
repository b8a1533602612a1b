#!/usr/bin/env python3
"""Bytes per second from a headless server to one client of each protocol.

Starts `zindrel --server PORT --headless --ai`, seats a first-protocol client
(slot 1) and a second-protocol client (slot 2) made of raw sockets, which
walk their ants left and right and lay a bomb now and then while the
computer plays slots 0 and 3, and counts what each socket receives for a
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


def second_client(port, counter, stop):
    s = socket.create_connection(("127.0.0.1", port))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    s.sendall(struct.pack("<HBBHHQ", MAGIC2, 2, 0, 1, 0, 0))
    magic, ok, slot, reason, tick_ms, rules = struct.unpack("<HBBBBH", read_exact(s, 8))
    assert magic == MAGIC2 and ok, "second-protocol client refused (reason %d)" % reason
    start = time.monotonic()
    sent = 0
    while not stop.is_set():
        kind, length = struct.unpack("<BH", read_exact(s, 3))
        payload = read_exact(s, length)
        counter.add(3 + length)
        tick = struct.unpack_from("<I", payload)[0]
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
        first, second = Counter(), Counter()
        threading.Thread(target=first_client, args=(port, first, stop), daemon=True).start()
        time.sleep(0.5)
        threading.Thread(target=second_client, args=(port, second, stop), daemon=True).start()
        time.sleep(1.0)
        first.take(), second.take()
        windows = {"first": [], "second": []}
        for _ in range(seconds):
            time.sleep(1.0)
            windows["first"].append(first.take())
            windows["second"].append(second.take())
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
        print("%-6s protocol: median %6.0f bytes/s, %5.1f messages/s, mean message %5.0f bytes "
              "(%d one-second windows)" % (name, statistics.median(rates),
                                          statistics.median(counts), mean, len(w)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Time from starting `zindrel.bin --menu` to its "Start menu shown" log line.

Usage: menu-start-time.py [-n RUNS] BIN [BIN ...]

Each BIN is a zindrel.bin with its data/ beside it. With several, the runs
alternate between them (A B A B ...) so that a machine whose speed drifts
treats all alike. One run per binary first warms the caches and is not
counted. Prints every run and the median, min and max per binary in ms.
Needs a display (xvfb-run is fine).
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import time

LINE = b"Start menu shown"


def one_run(binary, patience_s):
    """Milliseconds until the menu's line appears, or None."""
    log = os.path.join(os.path.dirname(os.path.abspath(binary)), "menu-start-time.log")
    if os.path.exists(log):
        os.remove(log)
    start = time.monotonic()
    child = subprocess.Popen([binary, "--menu", "--log", log], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = None
    while time.monotonic() - start < patience_s and child.poll() is None:
        try:
            with open(log, "rb") as f:
                if LINE in f.read():
                    shown = (time.monotonic() - start) * 1000.0
                    break
        except FileNotFoundError:
            pass
        time.sleep(0.002)
    child.send_signal(signal.SIGKILL)
    child.wait()
    return shown


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", "--runs", type=int, default=15)
    parser.add_argument("--patience", type=float, default=20.0, help="seconds per run")
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()

    times = {b: [] for b in args.binaries}
    for b in args.binaries:
        one_run(b, args.patience)
    for i in range(args.runs):
        for b in args.binaries:
            ms = one_run(b, args.patience)
            print(f"run {i + 1:2d} {b}: " + ("no menu" if ms is None else f"{ms:.0f} ms"),
                  flush=True)
            if ms is not None:
                times[b].append(ms)
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    for b, ms in times.items():
        if ms:
            print(f"{b}: median {statistics.median(ms):.0f} ms, min {min(ms):.0f}, "
                  f"max {max(ms):.0f}, {len(ms)} runs, load {load}")
        else:
            print(f"{b}: no menu in any run")
    return 0 if all(times.values()) else 1


if __name__ == "__main__":
    sys.exit(main())

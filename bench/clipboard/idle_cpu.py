#!/usr/bin/env python3
"""What a large text held on the clipboard costs Scrivo while nothing changes.

Runs the real scrivo with a home of its own on the current X display, lets
xclip hold a text of the given size on the clipboard, waits until Scrivo has
recorded it, then reads Scrivo's CPU time from /proc/PID/stat over a quiet
period and prints the share of one core it used.

    scripts/with-display bench/clipboard/idle_cpu.py [--binary build/scrivo]
        [--megabytes 20] [--seconds 10]
"""

import argparse
import json
import os
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        # The command name may hold spaces; the fields after it are fixed.
        fields = f.read().rsplit(")", 1)[1].split()
    utime, stime = int(fields[11]), int(fields[12])
    return (utime + stime) / os.sysconf("SC_CLK_TCK")


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.05)
    sys.exit(f"idle_cpu: gave up waiting for {what}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--binary", default=os.path.join(root, "build", "scrivo"))
    parser.add_argument("--megabytes", type=float, default=20)
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("idle_cpu: needs an X display; run it under scripts/with-display")

    home = tempfile.TemporaryDirectory(prefix="scrivo-bench-")
    env = dict(os.environ)
    env.update({
        "HOME": home.name,
        "XDG_CONFIG_HOME": os.path.join(home.name, "config"),
        "XDG_DATA_HOME": os.path.join(home.name, "data"),
        "XDG_CACHE_HOME": os.path.join(home.name, "cache"),
        "XDG_RUNTIME_DIR": os.path.join(home.name, "runtime"),
        "QT_QPA_PLATFORM": "xcb",
    })
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "scrivo"))
    with open(os.path.join(env["XDG_CONFIG_HOME"], "scrivo", "defaults.json"), "w") as f:
        json.dump({"OnboardingShownKey": {"bool": True}, "playSoundOnCopyKey": {"bool": False}}, f)
    store = os.path.join(env["XDG_DATA_HOME"], "scrivo", "Dupelo.sqlite")

    line = "The quick brown fox jumps over the lazy dog, 0123456789 \u00e4\u00f6\u00fc \u20ac.\n"
    text = (line * int(args.megabytes * 1024 * 1024 / len(line.encode()) + 1)).encode()
    text = text[: int(args.megabytes * 1024 * 1024)].decode(errors="ignore").encode()

    log = open(os.path.join(home.name, "scrivo.log"), "w+")
    scrivo = subprocess.Popen([args.binary], env=env, stdout=log, stderr=subprocess.STDOUT)
    xclip = None
    try:
        def ready():
            log.seek(0)
            return "Global shortcuts ready" in log.read()
        wait_for(ready, 60, "Scrivo to start")

        started = time.monotonic()
        xclip = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        xclip.stdin.write(text)
        xclip.stdin.close()

        def recorded():
            if not os.path.exists(store):
                return False
            try:
                with sqlite3.connect(f"file:{store}?mode=ro", uri=True) as db:
                    row = db.execute("SELECT max(length(CAST(title AS BLOB))) FROM SBMenuItem").fetchone()
                return row[0] is not None and row[0] >= len(text) - 4
            except sqlite3.Error:
                return False
        wait_for(recorded, 120, "Scrivo to record the text")
        recorded_after = time.monotonic() - started

        # Let the first read settle (freeing its buffers, the store's checkpoint).
        time.sleep(1)
        before, wall = cpu_seconds(scrivo.pid), time.monotonic()
        time.sleep(args.seconds)
        used, wall = cpu_seconds(scrivo.pid) - before, time.monotonic() - wall
        print(f"recorded a {len(text) / 1048576:.1f} MB text {recorded_after:.2f} s after xclip took the clipboard")
        print(f"idle CPU while xclip holds it: {100 * used / wall:.2f} % of one core over {wall:.1f} s "
              f"({used:.2f} s of CPU time)")
    finally:
        if scrivo.poll() is None:
            scrivo.send_signal(signal.SIGTERM)
            try:
                scrivo.wait(30)
            except subprocess.TimeoutExpired:
                scrivo.kill()
        if xclip and xclip.poll() is None:
            xclip.kill()
            xclip.wait()


if __name__ == "__main__":
    main()

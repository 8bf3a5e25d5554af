#!/usr/bin/env python3
"""Resident size of the running application: once it has started, right
after a few captures of whole windows, and after it has sat idle long enough
to let the recognition engines beyond the first go.

usage: scripts/with-display bench/memory/idle_memory.py [--build DIR] [--captures N] [--idle SECONDS]

Starts the real scrivo with a home of its own, a region picker that hands
over a page drawn by scrivo-ocr-corpus, presses the Capture Text shortcut
with xdotool and waits for each capture's notice. Prints a Markdown table.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

NOTICE = "Notice: Text copied to Clipboard !"
READY = "Global shortcuts ready"
RELEASED = "Released the idle text recognition engines beyond the first"


def largest_mappings(pid, count=12):
    """The mappings holding most resident memory, anonymous ones by kind."""
    sizes = {}
    name = None
    with open(f"/proc/{pid}/smaps", encoding="utf-8", errors="replace") as smaps:
        for line in smaps:
            fields = line.split()
            if len(fields) >= 5 and "-" in fields[0] and ":" in fields[3]:
                name = fields[5] if len(fields) > 5 else "[anonymous]"
                if os.environ.get("IDLE_MEMORY_RANGES") and name == "[anonymous]":
                    start, end = (int(x, 16) for x in fields[0].split("-"))
                    name = f"[anonymous {(end - start) // 1024} kB at {fields[0]}]"
            elif fields and fields[0] == "Rss:":
                sizes[name] = sizes.get(name, 0) + int(fields[1])
    return sorted(sizes.items(), key=lambda item: -item[1])[:count]


def resident_kib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Output:
    """The application's output, read on a thread of its own."""

    def __init__(self, stream):
        self.lines = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.read, args=(stream,), daemon=True)
        self.thread.start()

    def read(self, stream):
        for line in stream:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def count(self, text):
        with self.lock:
            return sum(1 for line in self.lines if text in line)

    def wait_for(self, text, times, timeout):
        deadline = time.monotonic() + timeout
        while self.count(text) < times:
            if time.monotonic() > deadline:
                with self.lock:
                    tail = "\n".join(self.lines[-20:])
                sys.exit(f"idle_memory: no '{text}' after {timeout} s; the application said:\n{tail}")
            time.sleep(0.05)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--captures", type=int, default=5)
    parser.add_argument("--idle", type=float, default=40.0)
    parser.add_argument("--mappings", action="store_true", help="also list where the idle resident memory lies")
    parser.add_argument("--no-release-line", dest="wait_for_release", action="store_false",
                        help="do not wait for the engines' release to be logged (builds that do not log it)")
    parser.add_argument("--corpus-tool", default=None, help="scrivo-ocr-corpus to draw the page with")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("idle_memory: needs a display; run it under scripts/with-display")
    for tool in ("xdotool",):
        if not shutil.which(tool):
            sys.exit(f"idle_memory: {tool} is missing")

    with tempfile.TemporaryDirectory(prefix="scrivo-idle-memory-") as root:
        home = os.path.join(root, "home")
        runtime = os.path.join(root, "run")
        config = os.path.join(home, ".config")
        os.makedirs(os.path.join(config, "scrivo"))
        os.makedirs(runtime, mode=0o700)
        # Onboarding stays closed, as for a user who has been through it.
        with open(os.path.join(config, "scrivo", "defaults.json"), "w", encoding="utf-8") as f:
            json.dump({"OnboardingShownKey": {"bool": True}}, f)

        corpus = os.path.join(root, "corpus")
        tool = args.corpus_tool or os.path.join(args.build, "bench", "ocr", "scrivo-ocr-corpus")
        subprocess.run([tool, corpus, "1"], check=True, capture_output=True)
        region = os.path.join(corpus, "page-dejavusans-13px-light-1x-1.png")
        picker = os.path.join(root, "picker")
        with open(picker, "w", encoding="utf-8") as f:
            f.write(f'#!/bin/sh\nfor out; do :; done\ncp "{region}" "$out"\n')
        os.chmod(picker, 0o700)

        environment = dict(os.environ)
        environment.update({
            "HOME": home,
            "XDG_CONFIG_HOME": config,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
            "SCRIVO_SCREENCAPTURE": picker,
            "QT_QPA_PLATFORM": "xcb",
            "QT_LOGGING_RULES": "com.halvern.scrivo.TextRecognition.debug=true",
        })
        scrivo = subprocess.Popen([os.path.join(args.build, "scrivo")], env=environment, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
        output = Output(scrivo.stdout)
        try:
            output.wait_for(READY, 1, 60)
            time.sleep(3)
            started = resident_kib(scrivo.pid)
            started_mappings = largest_mappings(scrivo.pid) if args.mappings else []

            peak = started
            for capture in range(1, args.captures + 1):
                subprocess.run(["xdotool", "key", "shift+super+2"], check=True)
                deadline = time.monotonic() + 120
                while output.count(NOTICE) < capture and time.monotonic() < deadline:
                    peak = max(peak, resident_kib(scrivo.pid))
                    time.sleep(0.02)
                output.wait_for(NOTICE, capture, 1)
                time.sleep(1)
            after = resident_kib(scrivo.pid)

            time.sleep(args.idle)
            if args.wait_for_release:
                output.wait_for(RELEASED, 1, 30)
            idle = resident_kib(scrivo.pid)
            mappings = largest_mappings(scrivo.pid) if args.mappings else []
        finally:
            scrivo.send_signal(signal.SIGTERM)
            try:
                scrivo.wait(30)
            except subprocess.TimeoutExpired:
                scrivo.kill()

    mib = lambda kib: f"{kib / 1024:.1f} MiB"
    print(f"{args.captures} captures of a 13 px window of {os.path.basename(region)}; "
          f"load average {', '.join(f'{v:.1f}' for v in os.getloadavg())}\n")
    print("| moment | resident size |")
    print("|---|---:|")
    print(f"| started, before any capture | {mib(started)} |")
    print(f"| highest during the captures | {mib(peak)} |")
    print(f"| just after the last capture | {mib(after)} |")
    print(f"| idle {args.idle:.0f} s after it, extra engines released | {mib(idle)} |")
    if args.mappings:
        for title, listing in (("started", started_mappings), ("idle", mappings)):
            print(f"\nLargest resident mappings, {title}:\n")
            for name, kib in listing:
                print(f"    {kib:8d} kB  {name}")


if __name__ == "__main__":
    main()

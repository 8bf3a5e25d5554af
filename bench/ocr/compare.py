#!/usr/bin/env python3
"""Character error rate and median time of scrivo-ocr-bench and of the
tesseract command-line tool (its defaults), side by side on the same images
in one run, for paragraphs and for whole pages apart.

usage: compare.py [--bench PATH] [--corpus DIR] [--corpus-tool PATH] [--tesseract PATH]

Without --corpus a fresh corpus is drawn with scrivo-ocr-corpus into a
temporary folder. The two tools take turns image by image, so that both meet
the same load on a shared machine. Prints Markdown tables.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SETS = (("paragraph", "paragraphs"), ("page", "pages"))


def normalise(text):
    # Both tools are judged on the words and their order; how lines and
    # paragraphs are broken is not counted.
    return re.sub(r"\s+", " ", text).strip()


def banded_distance(a, b, k):
    """Levenshtein distance of a and b if it is at most k, else some value above k."""
    n, m = len(a), len(b)
    if abs(n - m) > k:
        return k + 1
    far = k + 1
    previous = list(range(min(m, k) + 1)) + [far] * (m - min(m, k))
    for i in range(1, n + 1):
        low, high = max(1, i - k), min(m, i + k)
        current = [far] * (m + 1)
        if i <= k:
            current[0] = i
        ca = a[i - 1]
        for j in range(low, high + 1):
            best = previous[j - 1] + (ca != b[j - 1])
            if previous[j] + 1 < best:
                best = previous[j] + 1
            if current[j - 1] + 1 < best:
                best = current[j - 1] + 1
            current[j] = best
        previous = current
    return previous[m]


def distance(a, b):
    # Only cells near the diagonal can hold a small distance; widen the band
    # until the distance found fits in it.
    k = 32
    while True:
        d = banded_distance(a, b, k)
        if d <= k or k >= max(len(a), len(b)):
            return d
        k *= 4


class Scrivo:
    """scrivo-ocr-bench answering image by image."""

    def __init__(self, bench):
        self.process = subprocess.Popen([bench, "--serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def read(self, path):
        self.process.stdin.write(path + "\n")
        self.process.stdin.flush()
        while True:
            line = self.process.stdout.readline()
            if not line:
                sys.exit("scrivo-ocr-bench ended early")
            if line.startswith("{"):
                record = json.loads(line)
                if "error" in record:
                    sys.exit(f"scrivo-ocr-bench: {record['file']}: {record['error']}")
                return record["text"], float(record["ms"])

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def run_tesseract(tool, path):
    start = time.perf_counter()
    done = subprocess.run([tool, path, "stdout"], capture_output=True, text=True)
    elapsed = (time.perf_counter() - start) * 1000.0
    return (done.stdout if done.returncode == 0 else ""), elapsed


def group_of(name):
    # page-dejavusans-11px-dark-1x-1.png
    parts = name[:-4].split("-")
    return {"set": parts[0], "font": parts[1], "size": parts[2], "theme": parts[3], "scale": parts[4]}


def summarise(results, truths, names):
    errors = sum(distance(normalise(results[n][0]), truths[n]) for n in names)
    chars = sum(len(truths[n]) for n in names)
    return 100.0 * errors / max(chars, 1), statistics.median(results[n][1] for n in names)


def load_text():
    return ", ".join(f"{v:.1f}" for v in os.getloadavg())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", default=os.path.join(here, "..", "..", "build", "bench", "ocr", "scrivo-ocr-bench"))
    parser.add_argument("--corpus-tool", default=None)
    parser.add_argument("--corpus", default=None)
    parser.add_argument("--tesseract", default=shutil.which("tesseract") or "tesseract")
    args = parser.parse_args()

    corpus = args.corpus
    temporary = None
    if corpus is None:
        temporary = tempfile.TemporaryDirectory(prefix="scrivo-ocr-corpus-")
        corpus = temporary.name
        tool = args.corpus_tool or os.path.join(os.path.dirname(args.bench), "scrivo-ocr-corpus")
        subprocess.run([tool, corpus], check=True, capture_output=True)

    names = sorted(n for n in os.listdir(corpus) if n.endswith(".png"))
    truths = {}
    for n in names:
        with open(os.path.join(corpus, n[:-4] + ".txt"), encoding="utf-8") as f:
            truths[n] = normalise(f.read())

    load_before = load_text()
    scrivo, tesseract = {}, {}
    reader = Scrivo(args.bench)
    for n in names:
        path = os.path.join(corpus, n)
        scrivo[n] = reader.read(path)
        tesseract[n] = run_tesseract(args.tesseract, path)
    reader.close()
    load_after = load_text()

    print(f"{len(names)} images; {os.cpu_count()} processors; load average {load_before} before the run, "
          f"{load_after} after it\n")
    print("| set | images | characters | scrivo CER | tesseract CER | scrivo median ms | tesseract median ms | time ratio |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for key, label in SETS:
        group = [n for n in names if group_of(n)["set"] == key]
        if not group:
            continue
        s_cer, s_ms = summarise(scrivo, truths, group)
        t_cer, t_ms = summarise(tesseract, truths, group)
        chars = sum(len(truths[n]) for n in group)
        print(f"| {label} | {len(group)} | {chars} | {s_cer:.2f} % | {t_cer:.2f} % | {s_ms:.0f} | {t_ms:.0f} | "
              f"{s_ms / t_ms:.2f} |")

    for key, label in SETS:
        group = [n for n in names if group_of(n)["set"] == key]
        if not group:
            continue
        print(f"\n{label.capitalize()} by variant:\n")
        print("| images | scrivo CER | tesseract CER | scrivo median ms | tesseract median ms |")
        print("|---|---:|---:|---:|---:|")
        for part in ("size", "font", "theme", "scale"):
            values = sorted({group_of(n)[part] for n in group}, key=lambda v: (len(v), v))
            for value in values:
                subset = [n for n in group if group_of(n)[part] == value]
                s_cer, s_ms = summarise(scrivo, truths, subset)
                t_cer, t_ms = summarise(tesseract, truths, subset)
                print(f"| {part} {value} ({len(subset)}) | {s_cer:.2f} % | {t_cer:.2f} % | {s_ms:.0f} | {t_ms:.0f} |")

    if os.environ.get("SCRIVO_OCR_DETAILS"):
        for n in names:
            print(n, distance(normalise(scrivo[n][0]), truths[n]), distance(normalise(tesseract[n][0]), truths[n]),
                  f"{scrivo[n][1]:.0f}", f"{tesseract[n][1]:.0f}", file=sys.stderr)


if __name__ == "__main__":
    main()

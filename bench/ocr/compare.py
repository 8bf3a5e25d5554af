#!/usr/bin/env python3
"""Character error rate and median time of scrivo-ocr-bench and of the
tesseract command-line tool (its defaults), side by side on the same images
in one run.

usage: compare.py [--bench PATH] [--corpus DIR] [--tesseract PATH]

Without --corpus a fresh corpus is drawn with scrivo-ocr-corpus into a
temporary folder. Prints a Markdown table.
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


def normalise(text):
    # Both tools are judged on the words and their order; how lines and
    # paragraphs are broken is not counted.
    return re.sub(r"\s+", " ", text).strip()


def distance(a, b):
    if len(a) < len(b):
        a, b = b, a
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def run_scrivo(bench, corpus):
    out = subprocess.run([bench, corpus], check=True, capture_output=True, text=True).stdout
    results = {}
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("{"):
            record = json.loads(line)
            results[record["file"]] = (record["text"], float(record["ms"]))
    return results


def run_tesseract(tool, corpus, files):
    results = {}
    for name in files:
        start = time.perf_counter()
        done = subprocess.run([tool, os.path.join(corpus, name), "stdout"], capture_output=True, text=True)
        elapsed = (time.perf_counter() - start) * 1000.0
        results[name] = (done.stdout if done.returncode == 0 else "", elapsed)
    return results


def group_of(name):
    # dejavusans-11px-dark-1x-1.png
    parts = name[:-4].split("-")
    return {"font": parts[0], "size": parts[1], "theme": parts[2], "scale": parts[3]}


def summarise(results, truths, names):
    errors = sum(distance(normalise(results[n][0]), truths[n]) for n in names)
    chars = sum(len(truths[n]) for n in names)
    return 100.0 * errors / max(chars, 1), statistics.median(results[n][1] for n in names)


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

    scrivo = run_scrivo(args.bench, corpus)
    missing = [n for n in names if n not in scrivo]
    if missing:
        sys.exit("scrivo-ocr-bench gave no result for: " + ", ".join(missing))
    tesseract = run_tesseract(args.tesseract, corpus, names)

    rows = [("all images", names)]
    for key in ("size", "font", "theme", "scale"):
        values = sorted({group_of(n)[key] for n in names}, key=lambda v: (len(v), v))
        for value in values:
            rows.append((f"{key} {value}", [n for n in names if group_of(n)[key] == value]))

    print(f"{len(names)} images, {sum(len(truths[n]) for n in names)} characters of ground truth\n")
    print("| images | scrivo-ocr-bench CER | tesseract CLI CER | scrivo median ms | tesseract median ms |")
    print("|---|---:|---:|---:|---:|")
    for label, group in rows:
        s_cer, s_ms = summarise(scrivo, truths, group)
        t_cer, t_ms = summarise(tesseract, truths, group)
        print(f"| {label} ({len(group)}) | {s_cer:.2f} % | {t_cer:.2f} % | {s_ms:.0f} | {t_ms:.0f} |")
    if os.environ.get("SCRIVO_OCR_DETAILS"):
        for n in names:
            print(n, distance(normalise(scrivo[n][0]), truths[n]), distance(normalise(tesseract[n][0]), truths[n]),
                  file=sys.stderr)


if __name__ == "__main__":
    main()

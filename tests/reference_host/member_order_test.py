#!/usr/bin/env python3
"""Designs whose root members come in another order read to the same report:
member_order_test.py PE_KV_HOST STATUS DESIGN [OPTION...]

JSON tools that sort keys (Python's json.dump(sort_keys=True), jq -S) put
"blocks" before "format_version". Each such copy of DESIGN, read from a file
and from a pipe, must give the report of its ordered original, byte for
byte: the same members, with the root's in the order that streams best.
The inner objects of all three are sorted alike, so that only the root's
order differs.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ORDER = ["format_version", "description", "units"]


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def sorted_within(value):
    if isinstance(value, dict):
        return {key: sorted_within(value[key]) for key in sorted(value)}
    if isinstance(value, list):
        return [sorted_within(item) for item in value]
    return value


def ordered(design):
    """The root's head first, then the blocks, each object inside sorted."""
    inner = sorted_within(design)
    root = {key: inner[key] for key in ORDER if key in inner}
    root.update({key: inner[key] for key in inner if key not in root})
    return root


def run(host, folder, name, options, status, from_pipe):
    arguments = [host, "-" if from_pipe else name] + options
    with open(os.path.join(folder, name), "rb") as design:
        completed = subprocess.run(arguments, cwd=folder, capture_output=True, timeout=120,
                                   stdin=design if from_pipe else subprocess.DEVNULL)
    if completed.returncode != status:
        fail(f"{name} ({'pipe' if from_pipe else 'file'}) {options}: status "
             f"{completed.returncode}, expected {status}: {completed.stderr.decode()[:400]}")
    return completed.stdout


def main(host, status, design_path, options):
    with open(design_path, encoding="utf-8") as f:
        design = json.load(f)
    folder = tempfile.mkdtemp(prefix="pe-kv-member-order.")
    try:
        with open(os.path.join(folder, "ordered.json"), "w", encoding="utf-8") as f:
            json.dump(ordered(design), f, indent=2)
        with open(os.path.join(folder, "sort_keys.json"), "w", encoding="utf-8") as f:
            json.dump(design, f, indent=2, sort_keys=True)
        with open(os.path.join(folder, "jq.json"), "wb") as f:
            subprocess.run(["jq", "-S", ".", design_path], stdout=f, check=True)
        for from_pipe in (False, True):
            expected = run(host, folder, "ordered.json", options, status, from_pipe)
            for name in ("sort_keys.json", "jq.json"):
                got = run(host, folder, name, options, status, from_pipe)
                # The report names its design file: the same name for all.
                if got.replace(name.encode(), b"ordered.json") != expected:
                    fail(f"{name} ({'pipe' if from_pipe else 'file'}) {options}: the report "
                         "differs from the ordered original's")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"{os.path.basename(design_path)} {' '.join(options)}: the same report in any order")
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]))

#!/usr/bin/env python3
"""The power by hierarchy level against pandas: hierarchy_test.py PE_KV_HOST GEN_DESIGN DESIGN

For the design and a generated one, at depths 1, 2 and 3, every level of the
JSON report's `hierarchy` must hold the sums that a pandas group-by of the
CSV report's instance paths, cut to that level, gives: the powers before and
after the scaling of those that were scaled, and the elements. The levels
come in tree order: each after its parent, which is its path's prefix.
"""
import io
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

import pandas


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def report(host, design, *options):
    completed = subprocess.run([host, design, *options], capture_output=True, timeout=300)
    if completed.returncode not in (0, 3, 4):
        fail(f"{design} {options}: exit status {completed.returncode}: "
             f"{completed.stderr.decode(errors='replace')}")
    return completed.stdout.decode()


def level_of(path, depth):
    return "/".join(path.split("/")[:depth])


def expected_levels(rows, depth):
    """The sums of each level down to `depth`, by pandas."""
    levels = {}
    for level in range(1, depth + 1):
        # A path of fewer levels stops at its own.
        rows = rows.assign(level=rows["instance_path"].map(lambda path: level_of(path, level)))
        rows = rows[rows["instance_path"].map(lambda path: len(path.split("/")) >= level)]
        scaled = rows[rows["state"] == "scaled"]
        sums = scaled.groupby("level")[["before", "after"]].sum()
        elements = rows.groupby("level")["id"].nunique()
        for path, count in elements.items():
            before = sums["before"].get(path, 0.0)
            after = sums["after"].get(path, 0.0)
            levels[path] = (int(count), float(before), float(after))
    return levels


def check(design, host, depth):
    rows = pandas.read_csv(io.StringIO(report(host, design, "--format", "csv")),
                           keep_default_na=False, na_values={"before": [""], "after": [""]},
                           dtype={"instance_path": str, "state": str})
    full = json.loads(report(host, design, "--format", "json", "--depth", str(depth)))
    if full["hierarchy_depth"] != depth:
        fail(f"{design}: depth {full['hierarchy_depth']}, asked {depth}")
    levels = full["hierarchy"]
    expected = expected_levels(rows, depth)
    got = {level["path"]: level for level in levels}
    if set(got) != set(expected):
        fail(f"{design} at depth {depth}: levels {sorted(set(got) ^ set(expected))[:5]} "
             "differ from pandas'")
    for place, level in enumerate(levels):
        parent = level["parent"]
        if level["depth"] == 1:
            if parent is not None:
                fail(f"{level['path']}: a first level with a parent")
        elif parent is None or parent >= place or \
                levels[parent]["path"] != level_of(level["path"], level["depth"] - 1):
            fail(f"{level['path']}: parent {parent} is not its prefix, before it")
        elements, before, after = expected[level["path"]]
        if level["elements"] != elements:
            fail(f"{level['path']}: {level['elements']} elements, pandas {elements}")
        for side, value in (("before", before), ("after", after)):
            if not math.isclose(level[side], value, rel_tol=1e-9, abs_tol=1e-12):
                fail(f"{level['path']} {side}: {level[side]}, pandas {value}")
    return len(levels)


def main(host, gen_design, design):
    folder = tempfile.mkdtemp(prefix="pe-kv-hierarchy-test.")
    try:
        generated = os.path.join(folder, "generated.json")
        subprocess.run([sys.executable, gen_design, "--blocks", "300", "--seed", "7",
                        "--output", generated], check=True, timeout=300)
        for path in (design, generated):
            for depth in (1, 2, 3):
                count = check(path, host, depth)
                print(f"{os.path.basename(path)} at depth {depth}: {count} levels equal "
                      "pandas' group-by")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

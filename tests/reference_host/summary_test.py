#!/usr/bin/env python3
"""The JSON summary for scripts: summary_test.py PE_KV_HOST GEN_DESIGN MISLEADING_DESIGN

On a generated design and on one with failed, skipped, overflowed and
negative powers, the summary (--format summary) must follow its own schema,
hold the full JSON report's counts, totals per rail, per class and per
hierarchy level exactly (pe-kv-host compare finds no difference), sum the levels it does not list into its lines of
the rest, and stay small: the same few kilobytes whatever the design's size.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import validate_json

SUMMARY_SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                              "reference_host", "report", "summary.schema.json")
# Far above what any summary holds at the default --top: its size does not
# follow the design's.
MOST_BYTES = 16 * 1024

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(host, design, *options):
    completed = subprocess.run([host, design, "--keep-going", *options], capture_output=True,
                               timeout=300)
    check(completed.returncode in (0, 3, 4), f"{options}: exit status {completed.returncode}")
    return completed.stdout.decode()


def sums(entry):
    return {side: entry[side] for side in ("before", "after", "left_out", "overflowed",
                                           "sum_overflowed")}


def compare(name, host, design):
    text = run(host, design, "--format", "summary")
    summary = json.loads(text)
    for problem in validate_json.problems(SUMMARY_SCHEMA, summary):
        check(False, f"{name}: the schema refuses {problem}")
    full = json.loads(run(host, design, "--format", "json"))
    elements = full["elements"]
    counts = summary["counts"]
    check(counts["elements"] == len(elements), f"{name}: {counts['elements']} elements")
    for status in ("ok", "internal_error", "skipped"):
        check(counts[status] == sum(element["status"] == status for element in elements),
              f"{name}: {status} {counts[status]}")
    for key in ("overflows", "negative_powers"):
        check(counts[key] == full[key], f"{name}: {key} {counts[key]}, report {full[key]}")
    check(summary["internal_errors"] == full["internal_errors"], f"{name}: internal errors")
    check([{"rail": rail["rail"], "elements": rail["elements"], **sums(rail)}
           for rail in summary["totals"]] == full["totals"], f"{name}: rails differ")
    levels = {level["path"]: level for level in full["hierarchy"]}
    children = {}
    for level in full["hierarchy"]:
        parent = None if level["parent"] is None else full["hierarchy"][level["parent"]]["path"]
        children.setdefault(parent, []).append(level)
    for entry in summary["hierarchy"]:
        if entry["path"] is not None:
            level = levels.get(entry["path"])
            check(level is not None and sums(level) == sums(entry) and
                  level["elements"] == entry["elements"],
                  f"{name}: level {entry['path']} differs from the report's")
            continue
        # The rest of a parent's children: those the summary does not list.
        listed = {other["path"] for other in summary["hierarchy"]
                  if other["parent"] == entry["parent"] and other["path"] is not None}
        rest = [level for level in children[entry["parent"]] if level["path"] not in listed]
        check(len(rest) == entry["levels"], f"{name}: the rest under {entry['parent']}")
        check(sum(level["elements"] for level in rest) == entry["elements"],
              f"{name}: the rest under {entry['parent']} has other elements")
    # A reader of reports takes the summary's totals for the report's.
    with tempfile.TemporaryDirectory(prefix="pe-kv-summary-compare.") as folder:
        paths = []
        for label, content in (("full", json.dumps(full)), ("summary", text)):
            paths.append(os.path.join(folder, f"{label}.json"))
            with open(paths[-1], "w", encoding="utf-8") as document:
                document.write(content)
        compared = subprocess.run([host, "compare", *paths], capture_output=True, timeout=300)
        check(compared.returncode == 0,
              f"{name}: compare of the report and its summary: status {compared.returncode}, "
              f"{compared.stdout.decode(errors='replace')[:300]}")
    return len(text.encode())


def main(host, gen_design, misleading):
    folder = tempfile.mkdtemp(prefix="pe-kv-summary-test.")
    sizes = {}
    try:
        for blocks in (100, 2000):
            design = os.path.join(folder, f"design_{blocks}.json")
            subprocess.run([sys.executable, gen_design, "--blocks", str(blocks), "--output",
                            design], check=True, timeout=300)
            sizes[blocks] = compare(f"{blocks} blocks", host, design)
        compare("misleading", host, misleading)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    check(max(sizes.values()) <= MOST_BYTES, f"a summary of {sizes} bytes")
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    if not failures:
        print(f"the summaries follow their schema and the reports' totals, in {sizes} bytes")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

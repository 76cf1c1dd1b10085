#!/usr/bin/env python3
"""Loads the CSV report with Python's csv module and matches it, row by row,
against the JSON report of the same run: csv_report_test.py PE_KV_HOST STATUS DESIGN [OPTION...]

The run must exit with STATUS. Every power entry of the JSON report must be
one row of the CSV report, in order, with the same values, read back exactly
(the design's texts once unmarked as the report's documentation says); an
element without power one row without a rail. No cell of a design's text
may start as a spreadsheet's formula or hold a character that a terminal
obeys or that hides itself.
"""
import csv
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import validate_json

COLUMNS = ["id", "block", "instance_path", "class", "role", "kind", "kind_text", "status",
           "rail", "state", "before", "after", "factor", "unit", "design_place", "design_inputs",
           "reason", "nominal_voltage", "vid_max_voltage"]


def check_schema(report):
    """Fails unless `report` follows the JSON report's schema."""
    refusal = validate_json.report_refusal(report)
    if refusal:
        fail(refusal)


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def report(host, design, status, options, report_format, folder):
    path = os.path.join(folder, f"report.{report_format}")
    completed = subprocess.run([host, design, "--format", report_format, "--output", path] +
                               options, capture_output=True, text=True, timeout=120)
    if completed.returncode != status:
        fail(f"exit status {completed.returncode}, expected {status}:\n{completed.stderr}")
    return path


# The columns of the design's texts, which the report marks where they could
# deceive.
TEXT_COLUMNS = ["block", "instance_path", "kind_text"]
FORMULA_START = tuple("=+-@\t\r")
HIDDEN = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f\u061c\u180e\u200b-\u200f"
                    "\u2028-\u202e\u2060-\u2064\u2066-\u2069\ufeff]")


def unmarked(cell):
    """A text cell read back as the report's documentation says: a cell that
    starts with ' loses it, and its \\\\ and \\uXXXX are read back."""
    if not cell.startswith("'"):
        return cell
    return re.sub(r"\\(\\|u[0-9A-F]{4})",
                  lambda m: "\\" if m.group(1) == "\\" else chr(int(m.group(1)[1:], 16)),
                  cell[1:])


def deceiving(cell):
    return cell.startswith(FORMULA_START) or HIDDEN.search(cell) is not None


def number_cell(value):
    """A JSON number as the CSV writes it: empty for null, read back exactly."""
    return None if value is None else float(value)


def main(host, status, design, options):
    folder = tempfile.mkdtemp(prefix="pe-kv-csv-test.")
    try:
        with open(report(host, design, status, options, "json", folder), encoding="utf-8") as f:
            json_report = json.load(f)
        check_schema(json_report)
        elements = json_report["elements"]
        # RFC 4180 keeps line breaks inside quoted fields: the file is read
        # with newline="" as the csv module asks.
        with open(report(host, design, status, options, "csv", folder), encoding="utf-8",
                  newline="") as f:
            raw = f.read()
            f.seek(0)
            rows = list(csv.reader(f, strict=True))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    # Every record ends in CR LF; a line break inside a quoted field is the
    # design's own.
    if not raw.endswith("\r\n") or raw.count("\r\n") != len(rows):
        fail("the records do not all end in CR LF")
    if rows[0] != COLUMNS:
        fail(f"header {rows[0]}")
    expected = []
    for element in elements:
        common = [str(element["id"]), element["block"], element["instance_path"],
                  element["class"], element["role"], str(element["kind"]), element["kind_text"],
                  element["status"]]
        error = element["internal_error"]
        place = "" if error is None else "line {line}, column {column}, {pointer}".format(
            **error["design"])
        if not element["power"]:
            expected.append(common + [""] * 6 + [place, "", "", "", ""])
        for power in element["power"]:
            as_cell = lambda value: "" if value is None else str(value)
            expected.append(common + [str(power["rail"]), power["state"], power["before"],
                                      power["after"], power["factor"], "", place, "",
                                      as_cell(power["reason"]),
                                      as_cell(power["nominal_voltage"]),
                                      as_cell(power["vid_max_voltage"])])
    if len(rows) - 1 != len(expected):
        fail(f"{len(rows) - 1} rows, {len(expected)} power entries in the JSON report")
    for line, (row, wanted) in enumerate(zip(rows[1:], expected), start=2):
        if len(row) != len(COLUMNS):
            fail(f"line {line}: {len(row)} fields")
        for column in TEXT_COLUMNS:
            at = COLUMNS.index(column)
            if deceiving(row[at]):
                fail(f"line {line}: {column} {row[at]!r} could deceive a spreadsheet or a terminal")
            row[at] = unmarked(row[at])
        if row[:10] != wanted[:10]:
            fail(f"line {line}: {row[:10]}, expected {wanted[:10]}")
        if row[14] != wanted[14]:
            fail(f"line {line}: design place {row[14]!r}, the JSON report {wanted[14]!r}")
        if row[16:] != wanted[16:]:
            fail(f"line {line}: reason and voltages {row[16:]}, the JSON report {wanted[16:]}")
        if wanted[8] == "":
            if row[10:14] != [""] * 4:
                fail(f"line {line}: an element without power has numbers: {row[10:]}")
            continue
        for column, value in zip(COLUMNS[10:13], wanted[10:13]):
            cell = row[COLUMNS.index(column)]
            read = None if cell == "" else float(cell)
            if read != number_cell(value) or (read is not None and not math.isfinite(read)):
                fail(f"line {line}: {column} {cell!r}, the JSON report {value!r}")
        if row[13] == "":
            fail(f"line {line}: no unit")
    print(f"{len(expected)} rows match the JSON report's power entries exactly")
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]))

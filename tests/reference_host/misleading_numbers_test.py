#!/usr/bin/env python3
"""Numbers that never mislead, in every format: misleading_numbers_test.py PE_KV_HOST DESIGN

DESIGN holds a power that overflows in the scaling, one near the range of a
double, a negative power, an element that fails and one that is skipped. In
every format no number reads "inf" or "nan" (the HTML page's script aside),
no SVG attribute is other than a finite number where it is a number, every
element's before is shown as the JSON report knows it, and the negative
power is counted.
"""
import csv
import io
import json
import math
import re
import subprocess
import sys

NOT_A_NUMBER = re.compile(r"(?<![A-Za-z_])(inf|infinity|nan)(?![A-Za-z_])", re.IGNORECASE)
SVG_NUMBERS = re.compile(r'\s(x|y|x1|x2|y1|y2|width|height|viewBox|d)="([^"]*)"')

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def report(host, design, *options):
    completed = subprocess.run([host, design, "--keep-going", *options], capture_output=True,
                               timeout=120)
    check(completed.returncode == 3, f"{options}: exit status {completed.returncode}, not 3")
    return completed.stdout.decode()


def readable_text(text):
    """The text a person reads: without the page's script and style."""
    return re.sub(r"<(script|style)>.*?</\1>", "", text, flags=re.S)


def known_befores(report_json):
    return {element["id"]: sum(power["before"] for power in element["power"])
            for element in report_json["elements"]}


def main(host, design):
    report_json = json.loads(report(host, design, "--format", "json"))
    befores = known_befores(report_json)
    check(report_json["negative_powers"] == 1,
          f"negative_powers: {report_json['negative_powers']}, not 1")
    check(report_json["overflows"] == 1, f"overflows: {report_json['overflows']}")

    texts = {name: report(host, design, "--format", name, "--detail", "--top", "100")
             for name in ("text", "json", "csv", "html", "summary")}
    for name, text in texts.items():
        found = NOT_A_NUMBER.search(readable_text(text))
        check(found is None, f"{name}: reads {found.group(0) if found else ''!r}")

    page = texts["html"]
    for attribute, value in SVG_NUMBERS.findall(page):
        for number in re.findall(r"-?[0-9.]+(?:e-?[0-9]+)?|[A-Za-z]+", value):
            if attribute == "d" and number in "MmLlHhVvZz":
                continue
            try:
                check(math.isfinite(float(number)), f"SVG {attribute}=\"{value}\"")
            except ValueError:
                check(False, f"SVG {attribute}=\"{value}\" is not a number")
    # Every element's row in the HTML table carries its known before.
    rows = re.findall(r'<tr[^>]*><td class="number" data-v="(\d+)">#\d+</td>.*?'
                      r'<td class="number" data-v="([^"]*)">', page)
    check(len(rows) == len(befores), f"HTML: {len(rows)} element rows of {len(befores)}")
    for element, before in rows:
        check(float(before) == befores[int(element)],
              f"HTML: #{element} before {before}, JSON {befores[int(element)]}")

    # Every power row of the CSV report has its before, scaled or not.
    for row in csv.DictReader(io.StringIO(texts["csv"])):
        if row["rail"]:
            check(row["before"] != "", f"CSV: #{row['id']} rail {row['rail']} has no before")
    csv_befores = {}
    for row in csv.DictReader(io.StringIO(texts["csv"])):
        if row["rail"]:
            csv_befores[int(row["id"])] = csv_befores.get(int(row["id"]), 0.0) + \
                float(row["before"])
    for element, before in csv_befores.items():
        check(before == befores[element], f"CSV: #{element} before {before}")

    # The text's table of the highest elements shows each known before, and
    # why an after is missing.
    text = texts["text"]
    for element in report_json["elements"]:
        line = re.search(rf"^ +#{element['id']} .*$", text, re.M)
        check(line is not None, f"text: no line of #{element['id']} among the highest")
        if line is None:
            continue
        states = {power["state"] for power in element["power"]}
        if "overflow" in states:
            check(" overflow " in line.group(0), f"text: #{element['id']} {line.group(0)!r}")
        elif "not_scaled" in states:
            check(" not scaled " in line.group(0), f"text: #{element['id']} {line.group(0)!r}")
        if befores[element["id"]] != 0:
            check(" 0 W " not in line.group(0),
                  f"text: #{element['id']} shows no before: {line.group(0)!r}")
    # The design names one rail: every format for people shows it beside
    # the rail, and the JSON reports keep it.
    check(re.search(r"^ +3036 +VCC_NEAR_LIMIT ", text, re.M) is not None,
          "text: rail 3036 without its name")
    check(">VCC_NEAR_LIMIT<" in page, "HTML: rail 3036 without its name")
    check(report_json["design"]["rail_names"] == {"3036": "VCC_NEAR_LIMIT"},
          f"JSON: rail names {report_json['design']['rail_names']}")
    check(json.loads(texts["summary"])["design"]["rail_names"] == {"3036": "VCC_NEAR_LIMIT"},
          "summary: no rail names")
    check("1 power is below zero" in text, "text: the negative power is not flagged")
    check("1 power is below zero" in page, "HTML: the negative power is not flagged")

    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    if not failures:
        print(f"{len(befores)} elements: no inf or nan in any format, every before shown")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

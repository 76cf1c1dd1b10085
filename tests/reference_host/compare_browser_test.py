#!/usr/bin/env python3
"""Opens the HTML page of `pe-kv-host compare` in headless Chromium:
compare_browser_test.py PE_KV_HOST DESIGN SCREENSHOT

Runs DESIGN as it stands and at other voltages, compares the two JSON
reports as JSON and as HTML, and reads the page as a reader would: it must
load without a script error, and its charts of the change per rail and per
hierarchy level must hold a bar for each sum that differs in the JSON, with
its exact change, a length in proportion to it and on the side of its sign,
and no attribute that is not a number. A screenshot is kept at SCREENSHOT.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import validate_json
from browser_test import check, fail, probe, run, take_screenshot

# The schema of compare's JSON, which the comparison must follow.
COMPARE_SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                              "reference_host", "compare", "compare.schema.json")

PROBE = """<script>
(function () {
    const result = {errors: window.browserTestErrors, charts: {}};
    try {
        for (const id of ["rail-chart", "level-chart"]) {
            const chart = document.getElementById(id);
            const axis = chart.querySelector("line");
            result.charts[id] = {
                axis: Number(axis.getAttribute("x1")),
                bars: Array.from(chart.querySelectorAll("g.bar")).map((bar) => {
                    const rect = bar.querySelector("rect");
                    const box = rect.getBBox();
                    return {name: bar.dataset.name, change: bar.dataset.change,
                            x: box.x, width: box.width};
                }),
                attributes: Array.from(chart.querySelectorAll("*")).flatMap((node) =>
                    Array.from(node.attributes).map((attribute) => attribute.value)),
            };
        }
        result.summary = document.getElementById("summary").textContent;
    } catch (error) {
        result.errors.push("probe: " + String(error));
    }
    const out = document.createElement("pre");
    out.id = "browser-test-result";
    out.textContent = JSON.stringify(result);
    document.body.appendChild(out);
}());
</script>
"""


def compare(host, old, new, output_format, output):
    completed = subprocess.run([host, "compare", old, new, "--format", output_format, "--output",
                                output], capture_output=True, timeout=120)
    if completed.returncode != 1:
        fail(f"compare exited with {completed.returncode}, not 1 (the reports differ):\n"
             f"{completed.stderr.decode(errors='replace')}")


def check_chart(name, chart, sums):
    differing = [total for total in sums if total["differs"]]
    bars = chart["bars"]
    check([bar["name"] for bar in bars] == [total["name"] for total in differing],
          f"{name}: bars {[bar['name'] for bar in bars]}, "
          f"the JSON's sums that differ {[total['name'] for total in differing]}")
    check(bars, f"{name}: no bar, although the reports differ")
    largest = max(abs(total["change"]) for total in differing)
    widest = max(bar["width"] for bar in bars)
    for bar, total in zip(bars, differing):
        check(float(bar["change"]) == total["change"],
              f"{name} {total['name']}: bar {bar['change']}, JSON {total['change']}")
        check(abs(bar["width"] / widest - abs(total["change"]) / largest) < 0.01,
              f"{name} {total['name']}: a bar of {bar['width']} of {widest} for "
              f"{total['change']} of {largest}")
        if total["change"] < 0:
            check(abs(bar["x"] + bar["width"] - chart["axis"]) < 0.5,
                  f"{name} {total['name']}: a fall does not end at the axis")
        else:
            check(abs(bar["x"] - chart["axis"]) < 0.5,
                  f"{name} {total['name']}: a rise does not start at the axis")
    for value in chart["attributes"]:
        check(not re.search(r"\b(inf|nan)\b", value, re.I), f"{name}: an attribute {value!r}")


def main(host, design, screenshot):
    folder = tempfile.mkdtemp(prefix="pe-kv-compare-browser-test.")
    try:
        host = os.path.abspath(host)
        screenshot = os.path.abspath(screenshot)
        base = os.path.join(folder, "base.json")
        what_if = os.path.join(folder, "what_if.json")
        run([host, design, "--format", "json", "--output", base])
        run([host, design, "--format", "json", "--vid-max", "0.9V", "--supply", "3030=750",
             "--output", what_if])
        comparison_json = os.path.join(folder, "comparison.json")
        page_path = os.path.join(folder, "comparison.html")
        compare(host, base, what_if, "json", comparison_json)
        compare(host, base, what_if, "html", page_path)
        with open(comparison_json, encoding="utf-8") as json_file:
            comparison = json.load(json_file)
        refused = validate_json.problems(COMPARE_SCHEMA, comparison)
        check(not refused, f"the comparison does not follow its schema: {refused[:5]}")
        with open(page_path, encoding="utf-8") as page_file:
            page = page_file.read()
        check("://" not in page and not re.search(r"\b(src|href)=", page),
              "the page refers to something outside itself")

        result = probe(page, folder, "comparison", PROBE)
        check(result["errors"] == [], f"script errors on the page: {result['errors']}")
        check("elements changed" in result["summary"],
              f"the summary reads {result['summary']!r}")
        check_chart("rail chart", result["charts"]["rail-chart"], comparison["rails"])
        check_chart("level chart", result["charts"]["level-chart"], comparison["levels"])

        take_screenshot(folder, page_path, screenshot, "1000,1600")
        print(f"the comparison page loads, its charts hold the JSON's "
              f"{len(result['charts']['rail-chart']['bars'])} rails and "
              f"{len(result['charts']['level-chart']['bars'])} levels that differ; "
              f"screenshot: {screenshot}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

#!/usr/bin/env python3
"""Opens the example's HTML report in headless Chromium, as a reader would:
browser_test.py PE_KV_HOST DESIGN SCREENSHOT NEAR_LIMIT_DESIGN

The page must load without a script error, its rail chart must hold one pair
of bars per rail with the JSON report's totals on a labelled axis, linear or
logarithmic as the rails' spread asks, its hierarchy tree must open and close
and hold the JSON report's levels, and its element table must sort and
filter. On NEAR_LIMIT_DESIGN (powers near the range of a double, overflowed,
negative) no SVG attribute may read inf or nan. A screenshot of the page is kept at SCREENSHOT. Chromium is
driven through its own command line (--dump-dom of the page with a test
script added to it, --screenshot); without it the test fails.
"""
import html
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import validate_json

# Catches every error of the page's own script, which runs after it.
ERROR_CATCHER = """<script>
window.browserTestErrors = [];
window.addEventListener("error", (event) => browserTestErrors.push(String(event.message)));
</script>
"""

# Reads the chart, then sorts and filters the element table as a reader
# does, and writes what it saw into the page for --dump-dom.
PROBE = """<script>
(function () {
    const result = {errors: window.browserTestErrors};
    try {
        result.rails = Array.from(document.querySelectorAll("#rail-chart g.rail")).map((group) => ({
            rail: group.dataset.rail,
            before: group.dataset.before,
            after: group.dataset.after,
            beforeBars: Array.from(group.querySelectorAll("rect.before"))
                .map((bar) => Number(bar.getAttribute("height"))),
            afterBars: Array.from(group.querySelectorAll("rect.after"))
                .map((bar) => Number(bar.getAttribute("height"))),
        }));
        const chart = document.getElementById("rail-chart");
        result.scale = chart.dataset.scale;
        result.decade = Number(chart.dataset.decade);
        const axisLabel = chart.querySelector("text.axis-label");
        result.axisLabel = axisLabel === null ? null : axisLabel.textContent;
        result.ticks = chart.querySelectorAll("text.tick-label").length;
        result.badSvg = [];
        document.querySelectorAll("svg, svg *").forEach((node) => {
            for (const attribute of node.attributes) {
                if (/inf|nan/i.test(attribute.value)) {
                    result.badSvg.push(node.tagName + " " + attribute.name + "=" + attribute.value);
                }
            }
        });
        result.tree = Array.from(document.querySelectorAll("#hierarchy-tree [data-path]"))
            .map((level) => ({path: level.dataset.path, depth: Number(level.dataset.depth),
                              before: level.dataset.before, after: level.dataset.after,
                              shown: level.getClientRects().length > 0}));
        const first = document.querySelector("#hierarchy-tree > details");
        if (first !== null) {
            const child = first.querySelector(".level");
            // A closed level's children are not laid out: they have no box.
            const seen = () => child.getBoundingClientRect().height > 0 &&
                (child.checkVisibility === undefined || child.checkVisibility());
            result.treeToggles = [[first.open, seen()]];
            first.querySelector("summary").click();
            result.treeToggles.push([first.open, seen()]);
            first.querySelector("summary").click();
            result.treeToggles.push([first.open, seen()]);
        }
        const table = document.getElementById("element-table");
        const headings = Array.from(table.tHead.rows[0].cells);
        const column = (name) => headings.findIndex((heading) => heading.textContent.trim() === name);
        const values = (name) => Array.from(table.tBodies[0].rows)
            .filter((row) => !row.hidden)
            .map((row) => row.cells[column(name)].dataset.v);
        result.initial = values("element");
        headings[column("element")].click();
        result.byElement = values("element");
        headings[column("element")].click();
        result.byElementDescending = values("element");
        headings[column("before")].click();
        result.byBefore = values("before");
        const filter = document.getElementById("element-filter");
        filter.value = "duv";
        filter.dispatchEvent(new Event("input"));
        result.filtered = values("element");
        result.shownCount = document.getElementById("shown-count").textContent;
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


def check_schema(report):
    """Fails unless `report` follows the JSON report's schema."""
    refusal = validate_json.report_refusal(report)
    if refusal:
        fail(refusal)


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def chromium_command(profile):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if chromium is None:
        fail("chromium is not installed: the HTML report cannot be checked in a browser "
             "(Debian package chromium; scripts/test installs it)")
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    return command


def take_screenshot(folder, page, screenshot, window_size):
    """Keeps a picture of the page at the window's size, as a person sees it."""
    if os.path.exists(screenshot):
        os.remove(screenshot)
    run(chromium_command(os.path.join(folder, "profile-shot")) +
        [f"--window-size={window_size}", "--hide-scrollbars", f"--screenshot={screenshot}",
         "file://" + page], cwd=folder)
    check(os.path.exists(screenshot) and os.path.getsize(screenshot) > 10000,
          f"no screenshot at {screenshot}")


def run(command, **options):
    completed = subprocess.run(command, capture_output=True, timeout=120, **options)
    if completed.returncode != 0:
        fail(f"{' '.join(command)} exited with {completed.returncode}:\n"
             f"{completed.stderr.decode(errors='replace')}")
    return completed


def check(condition, message):
    if not condition:
        fail(message)


def probe(page, folder, name, script=PROBE):
    """What `script`, a probe that writes what it reads of the page into a
    <pre id="browser-test-result"> as JSON, saw of `page` in the browser."""
    probed = page.replace("<head>", "<head>\n" + ERROR_CATCHER, 1)
    probed = probed.replace("</body>", script + "</body>", 1)
    probed_path = os.path.join(folder, f"{name}.probed.html")
    with open(probed_path, "w", encoding="utf-8") as probed_file:
        probed_file.write(probed)
    dom = run(chromium_command(os.path.join(folder, f"profile-{name}")) +
              ["--dump-dom", "file://" + probed_path]).stdout.decode()
    found = re.search(r'<pre id="browser-test-result">(.*?)</pre>', dom, re.S)
    check(found is not None, f"{name}: the page's probe wrote no result: the page did not load")
    return json.loads(html.unescape(found.group(1)))


def check_near_limit(host, design, folder):
    """A page of powers near the range of a double, overflowed and negative:
    no SVG attribute may read inf or nan, and the page loads clean."""
    page_path = os.path.join(folder, "near_limit.html")
    completed = subprocess.run([host, design, "--keep-going", "--format", "html", "--output",
                                page_path], capture_output=True, timeout=120)
    check(completed.returncode == 3, f"near-limit design: status {completed.returncode}")
    with open(page_path, encoding="utf-8") as page_file:
        result = probe(page_file.read(), folder, "near_limit")
    check(result["errors"] == [], f"near-limit page: script errors {result['errors']}")
    check(result["badSvg"] == [], f"near-limit page: SVG attributes {result['badSvg']}")
    check(len(result["tree"]) > 0, "near-limit page: no hierarchy")


def main(host, design, screenshot, near_limit):
    folder = tempfile.mkdtemp(prefix="pe-kv-browser-test.")
    try:
        report_html = os.path.join(folder, "report.html")
        report_json = os.path.join(folder, "report.json")
        # Run in the design's folder, so that the page names it as a user
        # there would.
        design_folder, design_name = os.path.split(os.path.abspath(design))
        host = os.path.abspath(host)
        screenshot = os.path.abspath(screenshot)
        run([host, design_name, "--format", "html", "--output", report_html], cwd=design_folder)
        run([host, design_name, "--format", "json", "--output", report_json], cwd=design_folder)
        with open(report_html, encoding="utf-8") as page_file:
            page = page_file.read()
        with open(report_json, encoding="utf-8") as json_file:
            report = json.load(json_file)
        check_schema(report)
        check("://" not in page and not re.search(r"\b(src|href)=", page),
              "the page refers to something outside itself")

        result = probe(page, folder, "example")
        check(result["errors"] == [], f"script errors on the page: {result['errors']}")

        totals = report["totals"]
        rails = result["rails"]
        check(len(rails) == len(totals),
              f"the chart has {len(rails)} rails, the JSON report {len(totals)}")
        for bar, total in zip(rails, totals):
            check(int(bar["rail"]) == total["rail"], f"rail {bar['rail']} for {total['rail']}")
            for side in ("before", "after"):
                check(float(bar[side]) == total[side],
                      f"rail {total['rail']} {side}: chart {bar[side]}, JSON {total[side]}")
            check(len(bar["beforeBars"]) == 1 and len(bar["afterBars"]) == 1,
                  f"rail {total['rail']} has not one bar before and one after")
            before, after = bar["beforeBars"][0], bar["afterBars"][0]
            if before > 0 and result["scale"] == "linear":
                check(abs(after / before - total["after"] / total["before"]) < 0.01,
                      f"rail {total['rail']}: bars of {before} and {after} for "
                      f"{total['before']} and {total['after']}")
            elif before > 0:
                # A decade is as tall everywhere on a logarithmic scale.
                expected = result["decade"] * math.log10(total["after"] / total["before"])
                check(abs((after - before) - expected) < 0.2,
                      f"rail {total['rail']}: bars of {before} and {after} on a log scale for "
                      f"{total['before']} and {total['after']}")
        values = [value for total in totals for value in (total["before"], total["after"])
                  if value > 0]
        wanted = "logarithmic" if max(values) / min(values) > 100 else "linear"
        check(result["scale"] == wanted, f"a {result['scale']} scale for rails of "
              f"{min(values)} to {max(values)}")
        check(result["axisLabel"] == "dynamic power" and result["ticks"] >= 2,
              f"the rail chart's axis: label {result['axisLabel']!r}, {result['ticks']} ticks")
        check(result["badSvg"] == [], f"SVG attributes that are no number: {result['badSvg']}")

        # The hierarchy opens and closes, and holds the JSON report's levels.
        levels = {level["path"]: level for level in report["hierarchy"]}
        tree = [level for level in result["tree"] if level["path"]]
        check(len(tree) == len(levels), f"the tree has {len(tree)} levels, the JSON "
              f"report {len(levels)}")
        for level in tree:
            known = levels.get(level["path"])
            check(known is not None and float(level["before"]) == known["before"] and
                  float(level["after"]) == known["after"] and level["depth"] == known["depth"],
                  f"tree level {level['path']}: {level}, JSON {known}")
        check(result.get("treeToggles") == [[True, True], [False, False], [True, True]],
              f"the tree's first level opens and closes: {result.get('treeToggles')}")

        elements = report["elements"]
        ids = sorted(element["id"] for element in elements)
        as_numbers = lambda values: [float(value) for value in values]
        check(as_numbers(result["byElement"]) == ids, f"sorted by element: {result['byElement']}")
        check(as_numbers(result["byElementDescending"]) == ids[::-1],
              f"sorted by element, descending: {result['byElementDescending']}")

        def scaled(element, side):
            return sum(power[side] for power in element["power"] if power["state"] == "scaled")

        highest_first = sorted(elements, key=lambda element: (-scaled(element, "after"),
                                                              element["id"]))
        check(as_numbers(result["initial"]) == [element["id"] for element in highest_first],
              f"the table does not open highest first: {result['initial']}")
        befores = as_numbers(result["byBefore"])
        check(befores == sorted(befores, reverse=True), f"sorted by before: {befores}")
        duv = [element["id"] for element in elements
               if "duv" in (element["instance_path"] + element["class"]).lower()]
        check(sorted(as_numbers(result["filtered"])) == duv,
              f"filtered by 'duv': {result['filtered']}, expected {duv}")
        check(result["shownCount"] == f"{len(duv)} of {len(elements)} rows shown",
              f"the count of rows shown reads {result['shownCount']!r}")

        take_screenshot(folder, report_html, screenshot, "1200,2300")
        check_near_limit(host, os.path.abspath(near_limit), folder)
        print(f"the page loads, its chart and table hold the JSON report's {len(totals)} rails "
              f"and {len(elements)} elements, its tree the {len(levels)} hierarchy levels; "
              f"a near-limit page has no inf or nan attribute; screenshot: {screenshot}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

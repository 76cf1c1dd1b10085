#!/usr/bin/env python3
"""Opens the example's HTML report in headless Chromium, as a reader would:
browser_test.py PE_KV_HOST DESIGN SCREENSHOT

The page must load without a script error, its rail chart must hold one pair
of bars per rail with the JSON report's totals, and its element table must
sort and filter. A screenshot of the page is kept at SCREENSHOT. Chromium is
driven through its own command line (--dump-dom of the page with a test
script added to it, --screenshot); without it the test fails.
"""
import html
import json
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


def run(command, **options):
    completed = subprocess.run(command, capture_output=True, timeout=120, **options)
    if completed.returncode != 0:
        fail(f"{' '.join(command)} exited with {completed.returncode}:\n"
             f"{completed.stderr.decode(errors='replace')}")
    return completed


def check(condition, message):
    if not condition:
        fail(message)


def probed_result(page, probe, folder):
    """Loads `page` in Chromium with `probe`, a script that writes what it
    reads of the page into a <pre id="browser-test-result"> as JSON, and
    returns that, once no script error is seen."""
    probed = page.replace("<head>", "<head>\n" + ERROR_CATCHER, 1)
    probed = probed.replace("</body>", probe + "</body>", 1)
    probed_path = os.path.join(folder, "probed.html")
    with open(probed_path, "w", encoding="utf-8") as probed_file:
        probed_file.write(probed)
    dom = run(chromium_command(os.path.join(folder, "profile-dom")) +
              ["--dump-dom", "file://" + probed_path]).stdout.decode()
    found = re.search(r'<pre id="browser-test-result">(.*?)</pre>', dom, re.S)
    check(found is not None, "the page's probe wrote no result: the page did not load")
    result = json.loads(html.unescape(found.group(1)))
    check(result["errors"] == [], f"script errors on the page: {result['errors']}")
    return result


def main(host, design, screenshot):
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

        result = probed_result(page, PROBE, folder)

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
            if before > 0:
                check(abs(after / before - total["after"] / total["before"]) < 0.01,
                      f"rail {total['rail']}: bars of {before} and {after} for "
                      f"{total['before']} and {total['after']}")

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

        if os.path.exists(screenshot):
            os.remove(screenshot)
        run(chromium_command(os.path.join(folder, "profile-shot")) +
            ["--window-size=1200,2300", "--hide-scrollbars", f"--screenshot={screenshot}",
             "file://" + report_html], cwd=folder)
        check(os.path.exists(screenshot) and os.path.getsize(screenshot) > 10000,
              f"no screenshot at {screenshot}")
        print(f"the page loads, its chart and table hold the JSON report's {len(totals)} rails "
              f"and {len(elements)} elements; screenshot: {screenshot}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

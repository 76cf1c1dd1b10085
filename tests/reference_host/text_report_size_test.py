#!/usr/bin/env python3
"""The default text report stays a summary whatever the design's size:
text_report_size_test.py PE_KV_HOST GEN_DESIGN

Generates a small and a larger design (scripts/gen-design) and checks that
their default text reports have the same number of lines, and few: the
summary's tables are cut to the highest blocks and elements, and a design
that runs clean has no element detail.
"""
import os
import shutil
import subprocess
import sys
import tempfile

# A screen is some 50 lines; a few of them.
MOST_LINES = 100
SIZES = (100, 2000)


def main(host, gen_design):
    folder = tempfile.mkdtemp(prefix="pe-kv-text-size-test.")
    try:
        lines = {}
        for blocks in SIZES:
            design = os.path.join(folder, f"design_{blocks}.json")
            subprocess.run([sys.executable, gen_design, "--blocks", str(blocks), "--output",
                            design], check=True, timeout=300)
            report = subprocess.run([host, design], capture_output=True, text=True,
                                    timeout=300)
            if report.returncode != 0:
                print(f"FAIL: exit status {report.returncode}:\n{report.stderr}",
                      file=sys.stderr)
                return 1
            lines[blocks] = report.stdout.count("\n")
            print(f"{blocks} blocks: {lines[blocks]} lines, {len(report.stdout)} bytes")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if len(set(lines.values())) != 1 or max(lines.values()) > MOST_LINES:
        print(f"FAIL: the default text report grows with the design: {lines}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

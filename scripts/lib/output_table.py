"""Prints the table of the report buffer's benchmarks from Google Benchmark's
JSON output: for each case, the median CPU time per element of a chunk and
its ratio to the floor, which copies the same bytes into memory that is
already there. There is no goal: the table is read side by side with one from
another build of the buffer."""

import sys

from bench_results import medians, print_machine

FLOOR = "floor_same_bytes"


def main(path):
    context, aggregates = medians(path)
    per_element = {}
    for benchmark in aggregates:
        if benchmark["aggregate_name"] != "median":
            continue
        # Items are elements (lines, for the printed case), per CPU second.
        per_element[benchmark["run_name"]] = 1e9 / benchmark["items_per_second"]
    if not per_element:
        return
    print_machine(context)
    floor = per_element.get(FLOOR)
    print(f"{'case':<20} {'ns/element':>11} {'x floor':>8}")
    for name, time in per_element.items():
        ratio = f"{time / floor:8.1f}" if floor else f"{'-':>8}"
        print(f"{name:<20} {time:11.1f} {ratio}")


if __name__ == "__main__":
    main(sys.argv[1])

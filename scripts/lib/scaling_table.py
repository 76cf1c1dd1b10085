"""Prints the table of the stand-in host's scaling benchmarks from Google
Benchmark's JSON output: for each case, the median CPU time per item at each
size, and the growth of that time from the smallest size to the largest. Work
that is linear in its size keeps the time per item flat; one that is quadratic
multiplies it by the ratio of the sizes (100 from 10^4 to 10^6 items)."""

import sys

from bench_results import medians, print_machine, print_verdict

# The most that the time per item may grow from 10^4 to 10^6 items. The large
# sizes leave the processor's caches, which costs a linear build some time per
# item as well; a quadratic one would grow by 100.
GOAL = 1.5


def load(path):
    context, aggregates = medians(path)
    # case name -> size -> median CPU time per item, in nanoseconds
    cases = {}
    for benchmark in aggregates:
        if benchmark["aggregate_name"] != "median":
            continue
        case, _, size = benchmark["run_name"].rpartition("/")
        per_second = {"ns": 1e9, "us": 1e6, "ms": 1e3, "s": 1.0}[benchmark["time_unit"]]
        per_item = benchmark["cpu_time"] / per_second * 1e9 / int(size)
        cases.setdefault(case, {})[int(size)] = per_item
    return context, cases


def main(path):
    context, cases = load(path)
    if not cases:
        print("no scaling benchmark ran")
        return
    sizes = sorted({size for per_size in cases.values() for size in per_size})
    print_machine(context)
    size_columns = "".join(f"{f'ns/item @{size:.0e}':>16}" for size in sizes)
    header = f"{'case':<24}{size_columns} {'growth':>7} {'goal':>5}  met"
    print(header)
    print("-" * len(header))
    missed = []
    for case, per_size in cases.items():
        cells = "".join(f"{per_size[size]:>16.1f}" if size in per_size else f"{'':>16}"
                        for size in sizes)
        smallest, largest = min(per_size), max(per_size)
        growth = per_size[largest] / per_size[smallest]
        met = "yes" if growth <= GOAL else "NO"
        if met == "NO":
            missed.append(case)
        print(f"{case:<24}{cells} {growth:>7.2f} {GOAL:>5.2f}  {met}")
    print_verdict(missed)


if __name__ == "__main__":
    main(sys.argv[1])

"""Prints the table of the stand-in host's scaling benchmarks from Google
Benchmark's JSON output: for each case, the median CPU time per item at each
size, and how that time grows from each size to the next, ten times larger.
Work that is linear in its size keeps the time per item flat; quadratic work
multiplies it by 10 at each step.

The goal holds the step from 10^4 to 10^5 items, where the work still runs
mostly in the processor's caches. At 10^6 items the data of most cases no
longer fits the last-level cache, and each look-up in a hash table costs a
miss to memory: the time per item grows once more by a constant factor, which
the table shows without holding it to the goal."""

import sys

from bench_results import medians, print_machine, print_verdict

# The most that the time per item may grow from 10^4 to 10^5 items.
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


def growth(per_size, smaller, larger):
    if smaller in per_size and larger in per_size:
        return per_size[larger] / per_size[smaller]
    return None


def main(path):
    context, cases = load(path)
    if not cases:
        print("no scaling benchmark ran")
        return
    print_machine(context)
    print(f"{'':<24}{'ns per item at N items':^42}{'growth per step':^20}")
    header = (f"{'case':<24}{'10^4':>14}{'10^5':>14}{'10^6':>14}"
              f"{'10^4-10^5':>11}{'10^5-10^6':>11} {'goal':>5}  met")
    print(header)
    print("-" * len(header))
    missed = []
    for case, per_size in cases.items():
        cells = "".join(f"{per_size[size]:>14.1f}" if size in per_size else f"{'':>14}"
                        for size in (10**4, 10**5, 10**6))
        held = growth(per_size, 10**4, 10**5)
        shown = growth(per_size, 10**5, 10**6)
        met = "" if held is None else "yes" if held <= GOAL else "NO"
        if met == "NO":
            missed.append(case)
        steps = "".join(f"{step:>11.2f}" if step is not None else f"{'':>11}"
                        for step in (held, shown))
        print(f"{case:<24}{cells}{steps} {GOAL:>5.2f}  {met}")
    print_verdict(missed)


if __name__ == "__main__":
    main(sys.argv[1])

"""Prints the table of scripts/bench from Google Benchmark's JSON output: for
each case, the median CPU times of the element and of its floor, their ratio
and the goal it is held to, and the spread of both (coefficient of variation
over the repetitions)."""

import sys

from bench_results import medians, print_machine, print_verdict

# The most that each operation may cost over its floor.
GOALS = {
    "annotate_power": 1.5,
    "annotate_toggle_rate": 1.10,
    "scale_dynamic_power_at_vid_max": 1.10,
    "get_vexo_info": 1.5,
}


def load(path):
    context, aggregates = medians(path)
    # case name -> side ("element" or "floor") -> aggregate -> CPU time
    cases = {}
    for benchmark in aggregates:
        case, _, side = benchmark["run_name"].rpartition("/")
        values = cases.setdefault(case, {}).setdefault(side, {})
        values[benchmark["aggregate_name"]] = benchmark["cpu_time"]
        if benchmark["aggregate_name"] == "median":
            values["unit"] = benchmark["time_unit"]
    return context, cases


# The order of the table: operations as in GOALS, classes as the benchmarks
# register them, port counts ascending.
CLASSES = ["VOSKA3", "ZEB", "DUV"]


def table_order(case):
    parts = case.split("/")
    operation = list(GOALS).index(parts[1]) if parts[1] in GOALS else len(GOALS)
    element_class = CLASSES.index(parts[0]) if parts[0] in CLASSES else len(CLASSES)
    ports = int(parts[2]) if len(parts) > 2 else 0
    return (operation, element_class, ports, case)


def main(path):
    context, cases = load(path)
    if not cases:
        print("no element benchmark ran")
        return
    print_machine(context)
    header = (f"{'class':<7} {'operation':<31} {'ports':>5} {'element':>12} {'floor':>12} "
              f"{'ratio':>6} {'goal':>5}  {'met':<4} {'cv e/f %':>11}")
    print(header)
    print("-" * len(header))
    missed = []
    for case in sorted(cases, key=table_order):
        sides = cases[case]
        if "element" not in sides or "floor" not in sides:
            continue
        element, floor = sides["element"], sides["floor"]
        parts = case.split("/")
        element_class, operation = parts[0], parts[1]
        ports = parts[2] if len(parts) > 2 else ""
        ratio = element["median"] / floor["median"]
        goal = GOALS.get(operation)
        met = "yes" if goal is None or ratio <= goal else "NO"
        if met == "NO":
            missed.append(case)
        spread = (f"{100 * element.get('cv', 0):.1f}/{100 * floor.get('cv', 0):.1f}")
        unit = element["unit"]
        print(f"{element_class:<7} {operation:<31} {ports:>5} "
              f"{element['median']:>9.1f} {unit:<2} {floor['median']:>9.1f} {unit:<2} "
              f"{ratio:>6.2f} {f'{goal:.2f}' if goal else '':>5}  {met:<4} {spread:>11}")
    print_verdict(missed)


if __name__ == "__main__":
    main(sys.argv[1])

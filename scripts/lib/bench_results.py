"""Reads Google Benchmark's JSON output for the table scripts."""

import json
import os


def medians(path):
    """The run's context and its aggregate results, each as its run name, its
    aggregate name ("median", "cv", ...), CPU time and time unit. Both are
    empty when the program ran no benchmark: a filter that matches none of
    them leaves the file empty."""
    if not os.path.exists(path) or os.path.getsize(path) == 0:
        return {}, []
    with open(path, encoding="utf-8") as results:
        report = json.load(results)
    aggregates = [benchmark for benchmark in report["benchmarks"]
                  if benchmark.get("run_type") == "aggregate"]
    return report["context"], aggregates


def print_machine(context):
    """The line that opens a table: the processors and the load they had."""
    print(f"{context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz, "
          f"load average {', '.join(f'{load:.2f}' for load in context.get('load_avg', []))}")


def print_verdict(missed):
    """The line that closes a table: the cases that missed their goal."""
    print()
    if missed:
        print(f"goal missed: {', '.join(missed)}")
    else:
        print("every goal met")

#!/usr/bin/env python3
"""Table of medians and ratios from a solver_bench JSON report.

    solver_bench --benchmark_repetitions=5 --benchmark_out=run.json ...
    bench/summarize.py run.json

Benchmarks are named Family/implementation/input. For every family, one row
per input: the median CPU time of each implementation, then each baseline's
time divided by each solver variant's (2.00 means the solver takes half as
long; below 1 the baseline is faster). Exits with 1 when a benchmark reported
an error (it skipped its loop) or the report holds none.
"""

import json
import statistics
import sys
from collections import defaultdict


def first_index(inputs):
    return min(index for impls in inputs.values() for _, index in impls.values())


def fmt(ns):
    return "-" if ns is None else f"{ns:.1f}"


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    # Google Benchmark leaves the file empty when no benchmark ran.
    try:
        with open(sys.argv[1], encoding="utf-8") as f:
            report = json.load(f)
    except (OSError, ValueError) as e:
        print(f"error: no benchmark report in {sys.argv[1]}: {e}", file=sys.stderr)
        return 1

    # Medians from the aggregates when the run has them, otherwise from the
    # individual repetitions.
    samples = defaultdict(list)
    medians = {}  # run name -> (median ns or None, registration index)
    index = {}
    for b in report["benchmarks"]:
        name = b.get("run_name", b["name"])
        index[name] = b.get("family_index", len(index))
        if b.get("error_occurred"):
            medians[name] = (None, index[name])
        elif b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = (b["cpu_time"], index[name])
        else:
            samples[name].append(b["cpu_time"])
    for name, times in samples.items():
        medians.setdefault(name, (statistics.median(times), index[name]))

    # family -> input -> implementation -> ns. Rows and columns keep the
    # order of registration (family_index), also in interleaved runs.
    families = {}
    for name, (ns, index) in medians.items():
        family, implementation, label = name.split("/", 2)
        families.setdefault(family, {}).setdefault(label, {})[implementation] = (ns, index)

    ctx = report.get("context", {})
    print(f"{ctx.get('date', '')}; {ctx.get('num_cpus', '?')} CPUs at {ctx.get('mhz_per_cpu', '?')} MHz; "
          f"median CPU time in ns")
    for family, inputs in sorted(families.items(), key=lambda f: first_index(f[1])):
        implementations = {}
        for impls in inputs.values():
            for impl, (_, index) in impls.items():
                implementations[impl] = min(index, implementations.get(impl, index))
        columns = sorted(implementations, key=implementations.get)
        ours = [c for c in columns if c == "solver" or c.startswith("solver_")]
        others = [c for c in columns if c not in ours]
        ratio_columns = [(o, u) for u in ours for o in others]
        print()
        print(f"| {family} | " + " | ".join(columns) + " |"
              + "".join(f" {o} / {u} |" for o, u in ratio_columns))
        print("|---|" + "---:|" * (len(columns) + len(ratio_columns)))
        for label, impls in sorted(inputs.items(), key=lambda i: min(x[1] for x in i[1].values())):
            time = {impl: ns for impl, (ns, _) in impls.items()}
            cells = [fmt(time.get(c)) for c in columns]
            ratios = []
            for o, u in ratio_columns:
                a, b = time.get(o), time.get(u)
                ratios.append("-" if a is None or b is None else f"{a / b:.2f}")
            print(f"| `{label}` | " + " | ".join(cells) + " |" + "".join(f" {r} |" for r in ratios))

    # The limit: what the steps of a solve cost alone, against the solve.
    limit, solve = families.get("Limit", {}), families.get("SolveSystem", {})
    if limit and solve:
        print()
        print("| system | sum of the steps alone | SolveSystem | solve / sum |")
        print("|---|---:|---:|---:|")
        for label, steps in limit.items():
            parts = [ns for ns, _ in steps.values()]
            whole = solve.get(label, {}).get("solver", (None, 0))[0]
            if None in parts or whole is None:
                continue
            print(f"| `{label}` | {sum(parts):.1f} | {whole:.1f} | {whole / sum(parts):.2f} |")

    failed = sorted(name for name, (ns, _) in medians.items() if ns is None)
    for name in failed:
        print(f"error: {name} did not run", file=sys.stderr)
    return 1 if failed or not medians else 0


if __name__ == "__main__":
    sys.exit(main())

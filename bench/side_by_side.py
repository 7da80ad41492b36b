#!/usr/bin/env python3
"""Two builds of a Google Benchmark binary in one run, for before/after tables.

    bench/side_by_side.py [--core N] [--rounds R] [--filter REGEX] BEFORE AFTER [-- benchmark options]

Runs BEFORE and AFTER alternately, R rounds each (default 3), pinned to one
core with taskset when --core is given, every run with 5 repetitions and
random interleaving, and prints one table per benchmark family: for every
input the median CPU time of each implementation in both builds (over all
their repetitions), and each baseline's median divided by the solver rows
of the same build (above 1 the solver is faster). Rows that only one build has show "-" for the other.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
from collections import defaultdict


def run(binary, core, filt, extra, out):
    cmd = ([] if core is None else ["taskset", "-c", str(core)]) + [
        binary, "--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
        "--benchmark_min_time=0.1", f"--benchmark_filter={filt}",
        f"--benchmark_out={out}", "--benchmark_out_format=json"] + extra
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out, encoding="utf-8") as f:
        return json.load(f)["benchmarks"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", type=int)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--filter", default=".")
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("extra", nargs="*")
    args = parser.parse_args()

    samples = defaultdict(list)  # (build, name) -> cpu times
    order = []
    with tempfile.TemporaryDirectory() as tmp:
        for r in range(args.rounds):
            for build, binary in (("before", args.before), ("after", args.after)):
                for b in run(binary, args.core, args.filter, args.extra, os.path.join(tmp, f"{build}{r}.json")):
                    if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                        continue
                    name = b.get("run_name", b["name"])
                    if name not in order:
                        order.append(name)
                    samples[(build, name)].append(b["cpu_time"])

    families = {}
    for name in order:
        family, impl, label = name.split("/", 2)
        labels = families.setdefault(family, [])
        if label not in labels:
            labels.append(label)
    for family, labels in families.items():
        impls = []
        for name in order:
            f, impl, _ = name.split("/", 2)
            if f == family and impl not in impls:
                impls.append(impl)
        ours = sorted((i for i in impls if i == "solver" or i.startswith("solver_")), key=len)
        others = [i for i in impls if i not in ours]
        head = [f"{i} {b}" for i in ours + others for b in ("before", "after")]
        ratios = [(o, u, b) for u in ours for o in others for b in ("before", "after")]
        print(f"\n| {family} | " + " | ".join(head) + " | "
              + " | ".join(f"{o} / {u} {b}" for o, u, b in ratios) + " |")
        print("|---|" + "---:|" * (len(head) + len(ratios)))
        for label in labels:
            def med(build, impl):
                v = samples.get((build, f"{family}/{impl}/{label}"))
                return statistics.median(v) if v else None
            cells = [med(b, i) for i in ours + others for b in ("before", "after")]
            rs = []
            for o, u, b in ratios:
                base, mine = med(b, o), med(b, u)
                rs.append("-" if base is None or mine is None else f"{base / mine:.2f}")
            print(f"| `{label}` | " + " | ".join("-" if c is None else f"{c:.1f}" for c in cells) + " | "
                  + " | ".join(rs) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())

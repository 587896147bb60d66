"""The speed of building transformers and comparing CRSs against earlier builds, each build tree measured in
processes of its own, the trees taking turns round by round on one machine in one run. The goals:

  joined pairs   Transformer.from_crs over every pair of CRSs an EPSG transformation joins (the processor
                 time of each pair's fastest build over the rounds): no pair slower than in another tree
                 (beyond the noise of a shared machine: 10% and 10 us), the slowest <= 1.5 ms, the median
                 <= 0.05 ms
  named pairs    the pairs of transformer_build_bench.py (superseded records, routes through WGS 84), and the
                 minor page faults of a build (a heap that grows and is given back at each build faults in
                 fresh pages every time)
  fresh ==       `==` of two objects made just before it, EPSG:32633 against its WKT2, its WKT2 without
                 identifiers, the WKT1 a GDAL-like writer gives, ESRI's .prj and its PROJ string, each pair
                 compared once: <= 2 us each
  first read     a build toward a form of a text the process has never read, against the build toward its
                 code (text_against_code_bench.py's "fresh" column), for every code and text form:
                 <= 1.25x each
  first of a process
                 the first build of a process (4326 to 32632, 4230 to 4258) and the first to_wkt
                 (EPSG:32632), in fresh processes: no slower than in another tree

The pairs are read from the CRS database image with the SQL shell of --shell-build (a tree built with its
tools); every tree is handed the same list.

    python3 bench/speed_against_builds_bench.py --tree before=../base/build/dev --tree after=build/dev \\
        [--rounds R] [--shell-build build/dev]
"""
import argparse
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# Only the measuring processes import the module (and the benches that import it), each from its tree.
from text_against_code_bench import esri_text, wkt1_text, without_identifiers  # noqa: E402

EQUAL_FORMS = ("WKT2", "WKT2 without IDs", "WKT1", "ESRI", "PROJ")
FIRSTS = {
    "first build 4326->32632": "Transformer.from_crs(4326, 32632)",
    "first build 4230->4258": "Transformer.from_crs(4230, 4258)",
    "first to_wkt EPSG:32632": "crs.to_wkt()",
}
FIRST = """
import time
from meridra import CRS, Transformer
crs = CRS.from_epsg(32632)
start = time.process_time()
{call}
print((time.process_time() - start) * 1000)
"""


def fastest_ms(fn, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.process_time()
        fn()
        best = min(best, (time.process_time() - start) * 1000)
    return best


def joined_times(pairs, repeat):
    from meridra import Transformer
    out = {}
    for source, target in pairs:
        try:
            Transformer.from_crs(source, target)  # warm: the first build of a text compiles its SQL once
        except Exception:  # a method meridra does not have, or no operation
            continue
        out[f"{source}->{target}"] = fastest_ms(lambda: Transformer.from_crs(source, target), repeat)
    return out


def named_times(repeat):
    from meridra import Transformer
    from transformer_build_bench import PAIRS
    out = {}
    for source, target in PAIRS:
        Transformer.from_crs(source, target)
        faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
        times = []
        for _ in range(repeat):
            start = time.process_time()
            Transformer.from_crs(source, target)
            times.append((time.process_time() - start) * 1000)
        out[f"{source}->{target}"] = {"ms": statistics.median(times),
                                      "faults": (resource.getrusage(resource.RUSAGE_SELF).ru_minflt - faults) / repeat}
    return out


def fresh_equality_us(pairs_per_batch=2000, batches=5):
    """Per form, the least over batches of a comparison's processor time, each of two objects made for it."""
    from meridra import CRS
    code = CRS.from_epsg(32633)
    texts = {"WKT2": code.to_wkt(), "WKT2 without IDs": without_identifiers(code.to_wkt()),
             "WKT1": wkt1_text(32633), "ESRI": esri_text(32633), "PROJ": code.to_proj4()}
    out = {}
    for form, text in texts.items():
        assert CRS.from_epsg(32633) == CRS(text), form
        best = float("inf")
        for _ in range(batches):
            left = [CRS.from_epsg(32633) for _ in range(pairs_per_batch)]
            right = [CRS(text) for _ in range(pairs_per_batch)]
            start = time.process_time()
            for a, b in zip(left, right):
                a == b  # noqa: B015
            best = min(best, (time.process_time() - start) * 1e6 / pairs_per_batch)
        out[form] = best
    return out


def first_read_ratios(calls):
    """text_against_code_bench's fresh builds against code builds per code and text form: the median of the
    ratios within its rounds, and the median times."""
    from text_against_code_bench import measure
    runs = measure(3, calls)
    return {label: {"ratio": statistics.median(f / c for f, c in zip(r["fresh"], r["code"])),
                    "fresh": statistics.median(r["fresh"]), "code": statistics.median(r["code"])}
            for label, r in runs.items()}


def measure(pairs_file, repeat, calls):
    # First: it sets the grid search path (a folder of its own holding the geoid grid 4979 to 7415 reads)
    # before it imports the module.
    import transformer_build_bench  # noqa: F401
    with open(pairs_file) as f:
        pairs = [tuple(p) for p in json.load(f)]
    return {"joined": joined_times(pairs, repeat), "named": named_times(100), "equality": fresh_equality_us(),
            "first read": first_read_ratios(calls)}


def run(path, *args):
    env = dict(os.environ, PYTHONPATH=os.path.abspath(path))
    out = subprocess.run([sys.executable, os.path.abspath(__file__), *args], env=env, capture_output=True, text=True,
                         check=True, cwd=tempfile.gettempdir())
    return json.loads(out.stdout)


def first_of_process(path, call):
    env = dict(os.environ, PYTHONPATH=os.path.abspath(path))
    out = subprocess.run([sys.executable, "-c", FIRST.format(call=call)], env=env, capture_output=True, text=True,
                         check=True, cwd=tempfile.gettempdir())
    return float(out.stdout)


def goal(value, limit):
    return "" if value <= limit else "!"


def report(trees, runs, firsts):
    names = list(trees)
    joined = {t: {} for t in names}
    for t in names:
        for r in runs[t]:
            for pair, ms in r["joined"].items():
                joined[t][pair] = min(ms, joined[t].get(pair, float("inf")))
    print("joined pairs (fastest build of each pair over the rounds):")
    for t in names:
        times = sorted(joined[t].values())
        median, slowest = statistics.median(times), times[-1]
        worst = max(joined[t], key=joined[t].get)
        print(f"  {t:10} {len(times)} pairs, median {median:.4f} ms{goal(median, 0.05)} (goal <= 0.05), slowest "
              f"{slowest:.3f} ms{goal(slowest, 1.5)} ({worst}; goal <= 1.5)")
    for t in names:
        for other in names:
            if other == t:
                continue
            common = [p for p in joined[t] if p in joined[other]]
            slower = sorted(((joined[t][p] / joined[other][p], p) for p in common
                             if joined[t][p] > 1.1 * joined[other][p] and joined[t][p] - joined[other][p] > 0.01),
                            reverse=True)
            ratio = statistics.median(joined[t][p] / joined[other][p] for p in common)
            print(f"  {t} against {other}: median ratio {ratio:.3f}, {len(slower)} pairs slower by over 10% and "
                  f"10 us" + (": " + ", ".join(f"{p} {joined[other][p]:.3f}->{joined[t][p]:.3f}"
                                               for _, p in slower[:10]) if slower else ""))
    print("named pairs (median build, minor page faults a build):")
    for pair in runs[names[0]][0]["named"]:
        line = f"  {pair:14}"
        for t in names:
            ms = statistics.median(r["named"][pair]["ms"] for r in runs[t])
            faults = statistics.median(r["named"][pair]["faults"] for r in runs[t])
            line += f" | {t}: {ms:.3f} ms{goal(ms, 1.5)} {faults:6.1f} faults"
        print(line)
    print("== of two fresh objects, EPSG:32633 against (goal <= 2 us each):")
    for form in EQUAL_FORMS:
        line = f"  {form:18}"
        for t in names:
            us = statistics.median(r["equality"][form] for r in runs[t])
            line += f" | {t}: {us:5.2f} us{goal(us, 2.0)}"
        print(line)
    print("first read of a text against its code's build (goal <= 1.25x each; fresh text / code, us):")
    for label in runs[names[0]][0]["first read"]:
        line = f"  {label:22}"
        for t in names:
            ratio = statistics.median(r["first read"][label]["ratio"] for r in runs[t])
            fresh = statistics.median(r["first read"][label]["fresh"] for r in runs[t])
            code = statistics.median(r["first read"][label]["code"] for r in runs[t])
            line += f" | {t}: {ratio:.2f}x{goal(ratio, 1.25)} ({fresh:5.1f} / {code:5.1f} us)"
        print(line)
    print("first of a process (median processor time over fresh processes):")
    for case in FIRSTS:
        print(f"  {case:26}" + "".join(f" | {t}: {statistics.median(firsts[(t, case)]):6.3f} ms" for t in names))
    print("(! marks a figure above its goal)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", action="append", help="LABEL=PATH of a build tree holding the module")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--repeat", type=int, default=3, help="builds of each joined pair in a process")
    parser.add_argument("--calls", type=int, default=10, help="builds of each first-read case per batch")
    parser.add_argument("--processes", type=int, default=5, help="fresh processes of each first case a round")
    parser.add_argument("--shell-build", default="build/dev", help="a tree with the SQL shell, to list the pairs")
    parser.add_argument("--measure", help=argparse.SUPPRESS)
    parser.add_argument("--list-pairs", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.measure:
        print(json.dumps(measure(args.measure, args.repeat, args.calls)))
        return
    if args.list_pairs:
        from crs_pairs_bench import joined_pairs
        print(json.dumps(joined_pairs(args.list_pairs)))
        return
    trees = dict(t.split("=", 1) for t in (args.tree or ["before=build/base", "after=build/dev"]))
    shell_build = os.path.abspath(args.shell_build)
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump(run(shell_build, "--list-pairs", shell_build), f)
        pairs_file = f.name
    runs = {t: [] for t in trees}
    firsts = {(t, case): [] for t in trees for case in FIRSTS}
    try:
        for _ in range(args.rounds):
            for t, path in trees.items():
                runs[t].append(run(path, "--measure", pairs_file, "--repeat", str(args.repeat), "--calls",
                                   str(args.calls)))
            for _ in range(args.processes):
                for case, call in FIRSTS.items():
                    for t, path in trees.items():
                        firsts[(t, case)].append(first_of_process(path, call))
    finally:
        os.unlink(pairs_file)
    report(trees, runs, firsts)


if __name__ == "__main__":
    main()

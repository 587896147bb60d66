"""Cost of reading and writing a projected CRS's texts: a PROJ string read (the projection is set up once
to find which parameters it computes with), the WKT written and read. A written WKT is read back to check
that it states the projection the CRS computes; an object keeps the check's result, and the process keeps it
for the text and the projections it was written from, so the first to_wkt of a fresh object ("first
to_wkt ...", timed on objects made before the batch) pays the check only for a definition the process has
not written before. Goals: each under 100 microseconds; writing a CRS's WKT at most half of reading it, also
at a fresh object's first to_wkt, and reading a PROJ string at most 0.6 of reading the WKT of the same CRS.
The cases take turns in rounds of a batch of calls each; a line gives the median of a call's cost over the
rounds, which the goals are judged by, and the fastest round, which shows the cost itself when other work
shares the machine; a ratio is the median of the ratios within each round.

    PYTHONPATH=build/dev python3 bench/crs_text_bench.py [--rounds R] [--calls N]

With --tree LABEL=PATH given for each build tree (the one before a change, built in a folder of its own,
and the one after), each runs in processes of its own, taking turns round by round, and the ratios of each
are given side by side.

    python3 bench/crs_text_bench.py --tree before=build/base --tree after=build/dev [--rounds R]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

from meridra import CRS

TMERC = "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy"
UTM = "+proj=utm +zone=32 +datum=WGS84"
OMERC = "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047 +gamma=53.13010236 +k=0.99984 +ellps=evrst69"
LCC = "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80 +units=m +no_defs"
STERE = "+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +k=1 +x_0=0 +y_0=0 +datum=WGS84 +units=m +no_defs"
KROVAK = ("+proj=krovak +lat_0=49.5 +lon_0=24.83333333333333 +alpha=30.28813972222222 +k=0.9999 +x_0=0 +y_0=0 "
          "+ellps=bessel +units=m +no_defs")


class Fresh:
    """A case timing the first to_wkt() of objects made by `make` before each batch, one object a call."""

    def __init__(self, make):
        self.make = make


def cases():
    tmerc, bng, omerc, utm = CRS(TMERC), CRS.from_epsg(27700), CRS(OMERC), CRS(UTM)
    tmerc_wkt, bng_wkt, omerc_wkt, utm_wkt = tmerc.to_wkt(), bng.to_wkt(), omerc.to_wkt(), utm.to_wkt()
    krovak_wkt, lcc_wkt, stere_wkt = CRS(KROVAK).to_wkt(), CRS(LCC).to_wkt(), CRS(STERE).to_wkt()
    return [
        ("CRS(PROJ string) tmerc", lambda: CRS(TMERC)),
        ("CRS(PROJ string) utm", lambda: CRS(UTM)),
        ("CRS(PROJ string) omerc", lambda: CRS(OMERC)),
        ("CRS(PROJ string) krovak", lambda: CRS(KROVAK)),
        ("CRS(PROJ string) lcc", lambda: CRS(LCC)),
        ("CRS(PROJ string) stere", lambda: CRS(STERE)),
        ("to_wkt tmerc from a PROJ string", tmerc.to_wkt),
        ("to_wkt omerc from a PROJ string", omerc.to_wkt),
        ("to_wkt EPSG:27700", bng.to_wkt),
        ("first to_wkt EPSG:27700", Fresh(lambda: CRS.from_epsg(27700))),
        ("first to_wkt WKT of EPSG:27700", Fresh(lambda: CRS(bng_wkt))),
        ("first to_wkt tmerc PROJ string", Fresh(lambda: CRS(TMERC))),
        ("first to_wkt omerc PROJ string", Fresh(lambda: CRS(OMERC))),
        ("CRS(WKT of EPSG:27700)", lambda: CRS(bng_wkt)),
        ("CRS(WKT of tmerc)", lambda: CRS(tmerc_wkt)),
        ("CRS(WKT of utm)", lambda: CRS(utm_wkt)),
        ("CRS(WKT of omerc)", lambda: CRS(omerc_wkt)),
        ("CRS(WKT of krovak)", lambda: CRS(krovak_wkt)),
        ("CRS(WKT of lcc)", lambda: CRS(lcc_wkt)),
        ("CRS(WKT of stere)", lambda: CRS(stere_wkt)),
    ]


# (numerator, denominator, goal): the ratios the issue of these costs asks for.
RATIOS = [
    ("to_wkt EPSG:27700", "CRS(WKT of EPSG:27700)", 0.5),
    ("to_wkt tmerc from a PROJ string", "CRS(WKT of tmerc)", 0.5),
    ("to_wkt omerc from a PROJ string", "CRS(WKT of omerc)", 0.5),
    ("first to_wkt EPSG:27700", "CRS(WKT of EPSG:27700)", 0.5),
    ("first to_wkt WKT of EPSG:27700", "CRS(WKT of EPSG:27700)", 0.5),
    ("first to_wkt tmerc PROJ string", "CRS(WKT of tmerc)", 0.5),
    ("first to_wkt omerc PROJ string", "CRS(WKT of omerc)", 0.5),
    ("CRS(PROJ string) tmerc", "CRS(WKT of tmerc)", 0.6),
    ("CRS(PROJ string) utm", "CRS(WKT of utm)", 0.6),
    ("CRS(PROJ string) omerc", "CRS(WKT of omerc)", 0.6),
    ("CRS(PROJ string) krovak", "CRS(WKT of krovak)", 0.6),
    ("CRS(PROJ string) lcc", "CRS(WKT of lcc)", 0.6),
    ("CRS(PROJ string) stere", "CRS(WKT of stere)", 0.6),
]


def batch_us(fn, calls):
    if isinstance(fn, Fresh):
        objects = [fn.make() for _ in range(calls)]
        start = time.perf_counter()
        for obj in objects:
            obj.to_wkt()
        return (time.perf_counter() - start) * 1e6 / calls
    start = time.perf_counter()
    for _ in range(calls):
        fn()
    return (time.perf_counter() - start) * 1e6 / calls


def measure(rounds_wanted, calls):
    todo = cases()
    for _, fn in todo:
        batch_us(fn, 1)
    # The cases take turns, round by round, so that a change in what else runs on the machine falls on all
    # of them alike; a ratio is taken within each round.
    rounds = {label: [] for label, _ in todo}
    for _ in range(rounds_wanted):
        for label, fn in todo:
            rounds[label].append(batch_us(fn, calls))
    return rounds


def side_by_side(trees, rounds, calls):
    """Each build tree in processes of its own, taking turns round by round; the ratios of each."""
    runs = {tree: [] for tree in trees}
    for _ in range(rounds):
        for tree, path in trees.items():
            env = dict(os.environ, PYTHONPATH=os.path.abspath(path))
            out = subprocess.run([sys.executable, os.path.abspath(__file__), "--json", "--rounds", "5", "--calls",
                                  str(calls)], env=env, capture_output=True, text=True, check=True,
                                 cwd=tempfile.gettempdir())
            runs[tree].append(json.loads(out.stdout))
    for label in runs[next(iter(trees))][0]:
        line = f"{label:34s}"
        for tree in trees:
            line += f"   {tree} {statistics.median(x for r in runs[tree] for x in r[label]):8.1f} us"
        print(line)
    for numerator, denominator, goal in RATIOS:
        line = f"{numerator} / {denominator}:"
        for tree in trees:
            ratio = statistics.median(a / b for r in runs[tree] for a, b in zip(r[numerator], r[denominator]))
            line += f"   {tree} {ratio:.2f}{'' if ratio <= goal else ' (not met)'}"
        print(f"{line}   goal <= {goal}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--calls", type=int, default=100, help="calls of each case per round")
    parser.add_argument("--tree", action="append", help="LABEL=PATH of a build tree: trees side by side")
    parser.add_argument("--json", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.tree:
        side_by_side(dict(t.split("=", 1) for t in args.tree), args.rounds, args.calls)
        return
    rounds = measure(args.rounds, args.calls)
    if args.json:
        print(json.dumps(rounds))
        return
    for label in rounds:
        us, best = statistics.median(rounds[label]), min(rounds[label])
        print(f"{label:34s} {us:8.1f} us (fastest round {best:.1f})   goal < 100 us{'' if us < 100 else '   (not met)'}")
    for numerator, denominator, goal in RATIOS:
        ratio = statistics.median(a / b for a, b in zip(rounds[numerator], rounds[denominator]))
        met = "" if ratio <= goal else "   (not met)"
        print(f"{numerator} / {denominator}: {ratio:.2f}   goal <= {goal}{met}")


if __name__ == "__main__":
    main()

"""The fixed costs of a CRS text beside what they are measured against, four figures with their goals:

  ==            `==` of a code against one of its texts, both objects built: EPSG:32633 against its WKT2, its
                WKT2 without identifiers, the WKT1 a GDAL-like writer gives, ESRI's .prj and its PROJ string
                (goal 2 us each); plainly different CRSs (a projected against a geographic one) for scale
  fresh build   a transformer's build from EPSG:4326 toward a WKT2 without identifiers the process has never
                seen (a different whitespace form at each build), against the build toward the code it is
                identified as: the median of the ratios over the WKT2 texts of the text-against-code
                benchmark's codes, and EPSG:3035's (goal 1.25x each)
  PROJ read     CRS(PROJ string) of Krovak and of Oblique Mercator against CRS(its WKT) (goal 1.0x)
  UTM to_wkt    to_wkt() of a UTM CRS, on an object that wrote its WKT before and at a fresh object's first
                to_wkt, against CRS(its WKT) (goal 0.75x)

A ratio is the median of the ratios within each round, where the cases take turns, each batch after an
untimed call of its own case; a time, the median over the rounds. Each build tree runs in processes of its own, taking turns round by round, side by side.

    python3 bench/text_fixed_costs_bench.py [--tree before=build/base] [--tree after=build/dev] [--rounds R]

With --only CASE --calls N, a process runs the named case N times and prints nothing: run it under an
instruction counter twice (N and 0 calls) for the case's instructions per call.
"""
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from text_against_code_bench import (CODES, Fresh, esri_text, runs_of_trees, tree_arguments,  # noqa: E402
                                     wkt1_text, without_identifiers)

UTM_STRING = "+proj=utm +zone=32 +datum=WGS84"
EQUAL_FORMS = ("WKT2", "WKT2 without IDs", "WKT1", "ESRI", "PROJ")
GOALS = {"==": 2.0, "fresh build": 1.25, "PROJ read": 1.0, "UTM to_wkt": 0.75}


class FirstWkt:
    """to_wkt() at the first call on objects made before the batch, one object a call."""

    def __init__(self, make):
        self.make = make


def equality_cases():
    from meridra import CRS
    code = CRS.from_epsg(32633)
    texts = {"WKT2": code.to_wkt(), "WKT2 without IDs": without_identifiers(code.to_wkt()),
             "WKT1": wkt1_text(32633), "ESRI": esri_text(32633), "PROJ": code.to_proj4()}
    geographic = CRS.from_epsg(4326)
    cases = {"== different kinds": lambda: code == geographic}
    for name in EQUAL_FORMS:
        other = CRS(texts[name])
        assert code == other, name
        cases[f"== {name}"] = lambda other=other: code == other
    return cases


def text_cases():
    from crs_text_bench import KROVAK, OMERC  # reads the module at its import
    from meridra import CRS
    cases = {}
    for label, string in (("krovak", KROVAK), ("omerc", OMERC)):
        wkt = CRS(string).to_wkt()
        cases[f"CRS(PROJ string) {label}"] = lambda s=string: CRS(s)
        cases[f"CRS(WKT) {label}"] = lambda w=wkt: CRS(w)
    utm = CRS(UTM_STRING)
    utm_wkt = utm.to_wkt()
    cases["to_wkt utm"] = utm.to_wkt
    cases["first to_wkt utm PROJ string"] = FirstWkt(lambda: CRS(UTM_STRING))
    cases["first to_wkt EPSG:32632"] = FirstWkt(lambda: CRS.from_epsg(32632))
    cases["CRS(WKT) utm"] = lambda: CRS(utm_wkt)
    return cases


def build_cases():
    """Per code, the build toward the code and toward fresh forms of its WKT2 without identifiers."""
    from meridra import CRS, Transformer
    cases = {}
    for code in CODES:
        text = without_identifiers(CRS.from_epsg(code).to_wkt())
        found = CRS(text).to_epsg() or code
        fresh = Fresh(text)
        cases[f"build {code}"] = lambda found=found: Transformer.from_crs(4326, found, always_xy=True)
        cases[f"fresh {code}"] = FreshBuild(fresh)
    return cases


class FreshBuild:
    """A build toward a form of a text the process has not read, the forms taken before the batch."""

    def __init__(self, fresh):
        self.fresh = fresh


def run_once(case):
    """One call of the case, untimed."""
    from meridra import Transformer
    if isinstance(case, FirstWkt):
        case.make().to_wkt()
    elif isinstance(case, FreshBuild):
        Transformer.from_crs(4326, case.fresh.take(), always_xy=True)
    else:
        case()


def batch_us(case, calls, warm=True):
    from meridra import Transformer
    # The cases take turns, and a batch's first call finds in the caches what the case before it ran: the
    # code both share is warm and the rest cold, so the second of two cases would gain what the first paid.
    # An untimed call first makes every batch start from its own code.
    if warm:
        run_once(case)
    if isinstance(case, FirstWkt):
        objects = [case.make() for _ in range(calls)]
        start = time.process_time()
        for obj in objects:
            obj.to_wkt()
    elif isinstance(case, FreshBuild):
        texts = [case.fresh.take() for _ in range(calls)]
        start = time.process_time()
        for text in texts:
            Transformer.from_crs(4326, text, always_xy=True)
    else:
        start = time.process_time()
        for _ in range(calls):
            case()
    return (time.process_time() - start) * 1e6 / calls


def all_cases():
    return {**equality_cases(), **text_cases(), **build_cases()}


def measure(inner, calls):
    cases = all_cases()
    for case in cases.values():
        batch_us(case, 2)
    out = {name: [] for name in cases}
    for _ in range(inner):
        for name, case in cases.items():
            # `==` costs a few microseconds: more calls a batch for a time the clock can tell.
            out[name].append(batch_us(case, calls * 20 if name.startswith("==") else calls))
    return out


def only(name, calls):
    case = all_cases()[name]
    batch_us(case, 2)
    if calls:
        batch_us(case, calls, warm=False)


def figures(runs):
    """The four figures of one tree: (label, value, unit, goal) lines."""
    values = {name: [x for r in runs for x in r[name]] for name in runs[0]}

    def ratio(a, b):
        return statistics.median(x / y for x, y in zip(values[a], values[b]))

    lines = [("== different kinds", statistics.median(values["== different kinds"]), "us", None)]
    for form in EQUAL_FORMS:
        lines.append((f"== {form}", statistics.median(values[f"== {form}"]), "us", GOALS["=="]))
    fresh = {code: ratio(f"fresh {code}", f"build {code}") for code in CODES}
    lines.append(("fresh build, median of WKT2s", statistics.median(fresh.values()), "x", GOALS["fresh build"]))
    for code in CODES:
        lines.append((f"fresh build {code}", fresh[code], "x", GOALS["fresh build"]))
    for label in ("krovak", "omerc"):
        lines.append((f"PROJ read {label}", ratio(f"CRS(PROJ string) {label}", f"CRS(WKT) {label}"), "x",
                      GOALS["PROJ read"]))
    for case in ("to_wkt utm", "first to_wkt utm PROJ string", "first to_wkt EPSG:32632"):
        lines.append((f"{case} / read", ratio(case, "CRS(WKT) utm"), "x", GOALS["UTM to_wkt"]))
    lines.append(("CRS(WKT) utm", statistics.median(values["CRS(WKT) utm"]), "us", None))
    return lines


def main():
    parser = tree_arguments(inner=5)
    parser.add_argument("--only", help="run one case --calls times, print nothing")
    args = parser.parse_args()
    if args.only:
        only(args.only, args.calls)
        return
    if args.measure:
        print(json.dumps(measure(args.inner, args.calls)))
        return
    trees, runs = runs_of_trees(args, __file__)
    table = {tree: figures(r) for tree, r in runs.items()}
    first = next(iter(trees))
    for i, (label, _, unit, goal) in enumerate(table[first]):
        line = f"{label:40}"
        for tree in trees:
            value = table[tree][i][1]
            met = "" if goal is None or value <= goal else "!"
            line += f" | {tree}: {value:7.2f} {unit}{met:1}"
        print(line + (f"   goal <= {goal} {unit}" if goal is not None else ""))
    print("(! marks a figure above its goal)")


if __name__ == "__main__":
    main()

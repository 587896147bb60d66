"""Cost of `==` between CRSs and of a transformer's build, each tree measured side by side.

`==` compares the two definitions first and asks the database about the datums only where they agree,
through a database handle the process keeps; before, every comparison (and every transformer's build, and
every EPSG code read) opened the database, which cost some 14 us, and plainly different CRSs took that too.

  different kinds    CRS.from_epsg(32632) == CRS.from_epsg(4326)
  another zone       EPSG:32632 == EPSG:32633 (one method, datum and figure; parameters apart)
  code == <form>     EPSG:32633 against its WKT2, its WKT2 without identifiers, the WKT1 a GDAL-like writer
                     gives, ESRI's .prj and its PROJ string (the datums are looked up)
  deduplicate        every pair of a catalogue of 458 texts of 181 codes (104,653 pairs): each code's WKT2,
                     its WKT2 without identifiers and its PROJ string, as read from files; seconds
  from_crs           Transformer.from_crs(4326, 32632)

Each tree runs in processes of its own, taking turns with the other in every round; a line gives the median
of the processor time over the rounds (a case's time per call is the least of its batches within a process).

    python3 bench/crs_equality_bench.py [--tree before=build/base] [--tree after=build/dev] [--rounds R]
"""
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from text_against_code_bench import esri_text, run, tree_arguments, wkt1_text, without_identifiers  # noqa: E402

# Geographic CRSs of many datums, UTM zones on three datums, national grids.
CATALOGUE_CODES = (list(range(4120, 4320)) + list(range(32601, 32661)) + list(range(25828, 25839)) +
                   [2154, 27700, 3067, 31466, 31467, 31468, 31469, 2056, 3035, 3857, 3395, 5514, 28992, 2180])
CATALOGUE_CRSS = 181
CATALOGUE_TEXTS = 458


def catalogue():
    """458 texts of 181 codes: the WKT2 of each, its WKT2 without identifiers and its PROJ string, in turn."""
    from meridra import CRS
    crss = []
    for code in CATALOGUE_CODES:
        try:
            crss.append(CRS.from_epsg(code))
        except Exception:  # a code the dataset lacks or deprecates
            continue
        if len(crss) == CATALOGUE_CRSS:
            break
    texts = []
    for form in (lambda c: c.to_wkt(), lambda c: without_identifiers(c.to_wkt()), lambda c: c.to_proj4()):
        for crs in crss:
            if len(texts) < CATALOGUE_TEXTS:
                texts.append(form(crs))
    return texts


def per_call_us(f, calls, batches=5):
    best = float("inf")
    for _ in range(batches):
        start = time.process_time()
        for _ in range(calls):
            f()
        best = min(best, (time.process_time() - start) * 1e6 / calls)
    return best


def measure(calls):
    from meridra import CRS, Transformer
    code = CRS.from_epsg(32633)
    forms = {"WKT2": code.to_wkt(), "WKT2 without IDs": without_identifiers(code.to_wkt()),
             "WKT1": wkt1_text(32633), "ESRI": esri_text(32633), "PROJ": code.to_proj4()}
    a, b, c = CRS.from_epsg(32632), CRS.from_epsg(4326), CRS.from_epsg(32633)
    cases = {"different kinds": lambda: a == b, "another zone": lambda: a == c}
    for name, text in forms.items():
        other = CRS(text)
        assert code == other, name
        cases[f"code == {name}"] = lambda other=other: code == other
    cases["from_crs"] = lambda: Transformer.from_crs(4326, 32632)
    out = {name: per_call_us(f, calls if name != "from_crs" else calls // 10) for name, f in cases.items()}
    crss = [CRS(t) for t in catalogue()]
    start = time.process_time()
    pairs = equal = 0
    for i, x in enumerate(crss):
        for y in crss[i + 1:]:
            pairs += 1
            equal += x == y
    out["deduplicate"] = time.process_time() - start
    out["pairs"] = pairs
    out["equal pairs"] = equal
    return out


def main():
    parser = tree_arguments(inner=1)
    parser.set_defaults(calls=2000)
    args = parser.parse_args()
    if args.measure:
        print(json.dumps(measure(args.calls)))
        return
    trees = dict(t.split("=", 1) for t in (args.tree or ["before=build/base", "after=build/dev"]))
    runs = {tree: [] for tree in trees}
    for _ in range(args.rounds):
        for tree, path in trees.items():
            runs[tree].append(run(path, "--measure", "--calls", str(args.calls), script=__file__))
    first = runs[next(iter(trees))][0]
    for name in first:
        line = f"{name:26}"
        for tree in trees:
            values = [r[name] for r in runs[tree]]
            if name == "deduplicate":
                line += f" | {tree}: {statistics.median(values):7.3f} s (runs {min(values):.3f}-{max(values):.3f})"
            elif name in ("pairs", "equal pairs"):
                line += f" | {tree}: {values[0]:7d}"
            else:
                line += f" | {tree}: {statistics.median(values):8.2f} us (runs {min(values):.2f}-{max(values):.2f})"
        print(line)


if __name__ == "__main__":
    main()

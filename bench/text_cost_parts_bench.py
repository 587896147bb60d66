"""Where the cost of a text read for the first time lies, for EPSG:25832's WKT2 without identifiers (its
ETRS89 ensemble lists some sixty members): each case is a transformer build from EPSG:4326, against the
build toward the code, taken in turns within one process.

  code          the build toward the code
  fresh         the build toward a text the process has not seen (a different whitespace form each time):
                reading, identification and the build
  read before   the build toward a CRS object read from such a text just before the batch, outside the
                time taken: identification and the build
  object        the build toward one CRS object whose identification is kept: the build alone
  reading       CRS(text) alone, for a text not seen (its cost outside a build)
  one member    "fresh" for the same text with its ensemble cut to one member
  datum         "fresh" for the same text with a DATUM of the ensemble's name in place of the ensemble

"fresh" less "read before" is what reading costs within a build (more than "reading" alone, where its code
and data stay in the caches); "read before" less "object" is what identification costs there.

    python3 bench/text_cost_parts_bench.py [--tree before=build/base] [--tree after=build/dev] [--rounds R]
"""
import json
import os
import re
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from text_against_code_bench import fresh_forms, runs_of_trees, tree_arguments, without_identifiers  # noqa: E402

CODE = 25832
CASES = ("code", "fresh", "read before", "object", "reading", "one member", "datum")


def variants(text):
    """The text with its ensemble cut to one member, and with a DATUM in place of the ensemble."""
    members = re.search(r'ENSEMBLE\["[^"]*",\s*((?:MEMBER\["[^"]*"\],\s*)+)', text)
    first = re.match(r'MEMBER\["[^"]*"\],\s*', members.group(1)).group()
    one = text.replace(members.group(1), first)
    datum = re.sub(r'ENSEMBLE\["([^"]*?)(?: ensemble)?",\s*(?:MEMBER\["[^"]*"\],\s*)+(ELLIPSOID\[[^\]]*\[[^\]]*\]\]),'
                   r'\s*ENSEMBLEACCURACY\[[^\]]*\]\]', r'DATUM["\1",\2]', text)
    return one, datum


def measure(inner, calls):
    from meridra import CRS, Transformer

    text = without_identifiers(CRS.from_epsg(CODE).to_wkt())
    one, datum = variants(text)
    forms = {"fresh": fresh_forms(text), "one member": fresh_forms(one), "datum": fresh_forms(datum)}
    for name, texts in forms.items():
        if CRS(texts[0]).to_epsg() != CODE:
            raise SystemExit(f"the {name} text is not identified as EPSG:{CODE}")
    kept = CRS(text)
    Transformer.from_crs(4326, kept, always_xy=True)
    turn = {"n": 0}

    def next_forms(name):
        start = turn["n"]
        turn["n"] += calls
        return [forms[name][(start + i) % len(forms[name])] for i in range(calls)]

    def batch(case):
        if case == "read before":
            targets = [CRS(t) for t in next_forms("fresh")]
        elif case in forms:
            targets = next_forms(case)
        elif case == "reading":
            targets = next_forms("fresh")
        else:
            targets = [CODE if case == "code" else kept] * calls
        start = time.process_time()
        if case == "reading":
            for t in targets:
                CRS(t)
        else:
            for t in targets:
                Transformer.from_crs(4326, t, always_xy=True)
        return (time.process_time() - start) / calls * 1e6

    for case in CASES:
        batch(case)
    out = {case: [] for case in CASES}
    for _ in range(inner):
        for case in CASES:
            out[case].append(batch(case))
    return out


def main():
    args = tree_arguments(inner=8).parse_args()
    if args.measure:
        print(json.dumps(measure(args.inner, args.calls)))
        return
    trees, runs = runs_of_trees(args, __file__)
    print(f"EPSG:{CODE} WKT2 without identifiers, per build from EPSG:4326 (median; ratio to the code's build)")
    for case in CASES:
        line = f"{case:12}"
        for tree in trees:
            rounds = {c: [x for r in runs[tree] for x in r[c]] for c in ("code", case)}
            ratio = statistics.median(a / b for a, b in zip(rounds[case], rounds["code"]))
            line += f" | {tree}: {statistics.median(rounds[case]):6.1f} us {ratio:.2f}x"
        print(line)


if __name__ == "__main__":
    main()

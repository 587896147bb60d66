"""Cost of building a transformer toward a CRS given as a text without identifiers (its WKT2 with every ID
removed, as many files store it, or a "+datum=WGS84" UTM string), against the same toward its EPSG code,
from EPSG:4326. A text has to be read and identified (its definition found among the dataset's CRSs)
before its code's operations are searched; goal: at most 1.25 times the code's cost for each CRS. "text"
passes the text each time (read and identified at each build); "object" passes one CRS object made from
the text, which keeps what its identification found. "fresh" passes the text with a little more
whitespace where whitespace means nothing (after a WKT comma, beside a PROJ string's spaces), a different
form at each build, so that the process has never seen the text it reads and identifies: the first build
toward a text, where "text" after its first build takes the CRS the process kept under it (a few spaces
more cost the reader nothing measurable). "first" is the wall time of a process's first build
toward the UTM string (the identification's index made then), against its first build toward the code.

Each build tree (the one before a change, built in a folder of its own, and the one after) runs in its own
processes, taking turns with the others in every round, so that they are measured side by side in one run.
Within a process the cases take turns in rounds of a batch of builds each; a line gives the median of a
build's processor time over the rounds and the median of the ratios within each round.

    python3 bench/text_against_code_bench.py [--tree before=build/base] [--tree after=build/dev] [--rounds R]
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

CODES = [3067, 25832, 2154, 32633, 2056, 31467, 27700]
UTM = ("+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs +type=crs", 32633)
FORMS = ("code", "text", "object", "fresh")
# More forms of a text than the process keeps texts, taken in turn: each build reads one it has not kept.
FRESH_FORMS = 128


def without_identifiers(text):
    return re.sub(r",\s*ID\[[^\]]*\]", "", text)


def fresh_forms(text):
    """FRESH_FORMS texts meaning what the text means: each whitespace slot gets 0, 1 or 2 more spaces,
    the digits of the form's number in base 3."""
    if text.startswith("+"):
        slots = [m.start() for m in re.finditer(" ", text)]
    else:  # commas outside quoted texts (a name such as "ETRS89 / TM35FIN(E,N)" holds one)
        slots = [m.end() for m in re.finditer(r'"(?:[^"]|"")*"|,', text) if m.group() == ","]
    forms = []
    for n in range(FRESH_FORMS):
        extra = [0] * len(slots)
        k = 0
        while n:
            n, extra[k] = divmod(n, 3)
            k += 1
        pieces, last = [], 0
        for at, spaces in zip(slots, extra):
            pieces.append(text[last:at] + " " * spaces)
            last = at
        forms.append("".join(pieces) + text[last:])
    assert len(set(forms)) == FRESH_FORMS
    return forms


class Fresh:
    """Hands out the forms of a text in turn."""

    def __init__(self, text):
        from meridra import CRS
        self.forms = fresh_forms(text)
        self.next = 0
        assert CRS(self.forms[-1]).to_wkt() == CRS(text).to_wkt()

    def take(self):
        self.next = (self.next + 1) % len(self.forms)
        return self.forms[self.next]


def batch_us(target, calls):
    from meridra import Transformer
    if isinstance(target, Fresh):
        targets = [target.take() for _ in range(calls)]
    else:
        targets = [target] * calls
    start = time.process_time()
    for t in targets:
        Transformer.from_crs(4326, t, always_xy=True)
    return (time.process_time() - start) * 1e6 / calls


def measure(rounds, calls):
    from meridra import CRS
    cases = {}
    for code in CODES:
        text = without_identifiers(CRS.from_epsg(code).to_wkt())
        cases[f"EPSG:{code}"] = {"code": code, "text": text, "object": CRS(text), "fresh": Fresh(text)}
    text, code = UTM
    cases[f"utm string ({code})"] = {"code": code, "text": text, "object": CRS(text), "fresh": Fresh(text)}
    for targets in cases.values():
        for target in targets.values():
            batch_us(target, 2)
    out = {label: {form: [] for form in FORMS} for label in cases}
    for _ in range(rounds):
        for label, targets in cases.items():
            for form, target in targets.items():
                out[label][form].append(batch_us(target, calls))
    return out


def first_build(form):
    from meridra import Transformer
    target = UTM[0] if form == "text" else UTM[1]
    start = time.perf_counter()
    Transformer.from_crs(4326, target, always_xy=True)
    return (time.perf_counter() - start) * 1000


def run(path, *args):
    env = dict(os.environ, PYTHONPATH=os.path.abspath(path))
    out = subprocess.run([sys.executable, os.path.abspath(__file__), *args], env=env, capture_output=True,
                         text=True, check=True, cwd=tempfile.gettempdir())
    return json.loads(out.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", action="append", help="LABEL=PATH of a build tree holding the module")
    parser.add_argument("--rounds", type=int, default=5, help="processes of each tree")
    parser.add_argument("--inner", type=int, default=5, help="rounds within a process")
    parser.add_argument("--calls", type=int, default=20, help="builds of each case per round")
    parser.add_argument("--measure", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--first", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.measure:
        print(json.dumps(measure(args.inner, args.calls)))
        return
    if args.first:
        print(json.dumps(first_build(args.first)))
        return
    trees = dict(t.split("=", 1) for t in (args.tree or ["before=build/base", "after=build/dev"]))
    runs = {tree: [] for tree in trees}
    firsts = {(tree, form): [] for tree in trees for form in ("code", "text")}
    for _ in range(args.rounds):
        for tree, path in trees.items():
            runs[tree].append(run(path, "--measure", "--inner", str(args.inner), "--calls", str(args.calls)))
            for form in ("code", "text"):
                firsts[(tree, form)].append(run(path, "--first", form))
    labels = list(runs[next(iter(trees))][0])
    for label in labels:
        line = f"{label:20}"
        for tree in trees:
            rounds = {form: [x for r in runs[tree] for x in r[label][form]] for form in FORMS}
            line += f" | {tree}: code {statistics.median(rounds['code']):6.1f} us"
            line += f" fresh {statistics.median(rounds['fresh']):6.1f} us"
            for form in ("text", "object", "fresh"):
                ratio = statistics.median(a / b for a, b in zip(rounds[form], rounds["code"]))
                line += f" {form} {ratio:.2f}x{'' if ratio <= 1.25 else '!'}"
        print(line)
    for tree in trees:
        code, text = (statistics.median(firsts[(tree, form)]) for form in ("code", "text"))
        print(f"{tree}: first build in a process, utm string {text:.1f} ms, EPSG:{UTM[1]} {code:.1f} ms")
    print("(! marks a ratio above the goal of 1.25)")


if __name__ == "__main__":
    main()

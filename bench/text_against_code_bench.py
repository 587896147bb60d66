"""Cost of building a transformer toward a CRS given as a text without identifiers (its WKT2 with every ID
removed, as many files store it), against the same toward its EPSG code, from EPSG:4326. A text has to be
read and identified (its definition found among the dataset's CRSs) before its code's operations are
searched; goal: at most 1.25 times the code's cost for each CRS. "text" passes the text each time (read
and identified at each build); "object" passes one CRS object made from the text, which keeps what its
identification found. The cases take turns in rounds of a batch of builds each; a line gives the median of
a build's cost over the rounds and the median of the ratios within each round.

    PYTHONPATH=build/dev python3 bench/text_against_code_bench.py [--rounds R] [--calls N]
"""
import argparse
import re
import statistics
import time

from meridra import CRS, Transformer

CODES = [3067, 25832, 2154, 32633, 2056, 31467, 27700]


def without_identifiers(text):
    return re.sub(r",\s*ID\[[^\]]*\]", "", text)


def batch_us(target, calls):
    start = time.perf_counter()
    for _ in range(calls):
        Transformer.from_crs(4326, target, always_xy=True)
    return (time.perf_counter() - start) * 1e6 / calls


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--calls", type=int, default=40, help="builds of each case per round")
    args = parser.parse_args()
    cases = []
    for code in CODES:
        text = without_identifiers(CRS.from_epsg(code).to_wkt())
        cases.append((code, {"code": code, "text": text, "object": CRS(text)}))
    for _, targets in cases:
        for target in targets.values():
            batch_us(target, 2)
    rounds = {(code, form): [] for code, targets in cases for form in targets}
    for _ in range(args.rounds):
        for code, targets in cases:
            for form, target in targets.items():
                rounds[(code, form)].append(batch_us(target, args.calls))
    for code, _ in cases:
        by_code = rounds[(code, "code")]
        line = f"EPSG:{code:<6} code {statistics.median(by_code):7.1f} us"
        for form in ("text", "object"):
            ratio = statistics.median(a / b for a, b in zip(rounds[(code, form)], by_code))
            met = "" if ratio <= 1.25 else " (not met)"
            line += f"   {form} {statistics.median(rounds[(code, form)]):7.1f} us = {ratio:.2f}x{met}"
        print(line)


if __name__ == "__main__":
    main()

"""Cost of the calls that read the embedded CRS database, each of which opens the database afresh:
CRS.from_epsg, and Transformer.from_crs between EPSG codes (both CRSs read, then the candidate
operations searched). Goals: CRS.from_epsg under 1 ms; Transformer.from_crs(4326, 32631) and
(27700, 4326) under 5 ms. Each line gives the median of the repeats, which the goal is judged by, and the
fastest repeat, which shows the cost itself when other work shares the machine.

Run against a build tree without installing:
    PYTHONPATH=build/dev python3 bench/crs_database_bench.py [--repeat R]
"""
import argparse
import statistics
import time

from meridra import CRS, Transformer

CASES = [
    ("CRS.from_epsg(4326)", lambda: CRS.from_epsg(4326), 1.0),
    ("CRS.from_epsg(32631)", lambda: CRS.from_epsg(32631), 1.0),
    ("CRS.from_epsg(27700)", lambda: CRS.from_epsg(27700), 1.0),
    ("CRS.from_epsg(7405)", lambda: CRS.from_epsg(7405), 1.0),
    ("Transformer.from_crs(4326, 32631)", lambda: Transformer.from_crs(4326, 32631), 5.0),
    ("Transformer.from_crs(27700, 4326)", lambda: Transformer.from_crs(27700, 4326), 5.0),
]


def times_ms(fn, repeat):
    fn()  # warm up: the first call also reads the image's schema, once per process
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times), min(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=50)
    args = parser.parse_args()
    for label, fn, goal in CASES:
        ms, best = times_ms(fn, args.repeat)
        print(f"{label:36s} {ms:7.3f} ms (fastest {best:.3f})   goal < {goal:g} ms{'' if ms < goal else '   (not met)'}")


if __name__ == "__main__":
    main()

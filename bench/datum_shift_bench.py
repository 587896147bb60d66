"""Cost of a datum shift between two CRSs on float64 arrays: Transformer.from_crs against the same maths
written out as a pipeline without the height kept aside ("push" and "pop" around the shift), per point,
and their ratio (goal: within 1.5). Also the pipeline with push and pop, and one point through
transform(x, y). Each figure is the processor time of the fastest of the repeats.

The pipelines are the texts from_crs builds for its preferred operation; the script first checks that
the transformer and its pipeline with push and pop give the same bits, so that a text here cannot drift
from what from_crs does without the script saying so.

Run against a build tree without installing:
    PYTHONPATH=build/dev python3 bench/datum_shift_bench.py [--points N] [--repeat R]
"""
import argparse
import os
import time

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

from meridra import Transformer  # noqa: E402

GOAL = 1.5

OSGB36_SHIFT = ("+step +proj=cart +ellps=WGS84 +step +proj=helmert +x=446.448 +y=-125.157 +z=542.06 "
                "+rx=0.14999999999999983 +ry=0.24699999999999972 +rz=0.8419999999999991 +s=-20.489 "
                "+convention=position_vector +inv +step +proj=cart +ellps=airy +inv")
BRITISH_GRID = ("+step +proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000 +units=m "
                "+ellps=airy")
RGF93_SHIFT = ("+step +proj=cart +ellps=WGS84 +step +proj=helmert +x=0 +y=0 +z=0 +inv "
               "+step +proj=cart +ellps=GRS80 +inv")
LAMBERT_93 = ("+step +proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +units=m "
              "+ellps=GRS80")

# (label, source, target, shift steps, projection steps, area: west, south, east, north)
CASES = [
    ("4326 -> 27700 (OSGB36, 8 operations to choose from)", 4326, 27700, OSGB36_SHIFT, BRITISH_GRID,
     (-6.0, 50.0, 1.5, 58.5)),
    ("4326 -> 2154 (RGF93, one operation)", 4326, 2154, RGF93_SHIFT, LAMBERT_93, (-4.5, 42.5, 8.0, 51.0)),
]


def pipeline(*parts):
    return "+proj=pipeline " + " ".join(parts)


def fastest(fn, repeat):
    fn()
    best = None
    for _ in range(repeat):
        start = time.process_time()
        fn()
        spent = time.process_time() - start
        best = spent if best is None else min(best, spent)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--points", type=int, default=200_000)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    n = args.points
    rng = np.random.default_rng(49)
    for label, source, target, shift, projection, (west, south, east, north) in CASES:
        lon = rng.uniform(west, east, n)
        lat = rng.uniform(south, north, n)
        crs_to_crs = Transformer.from_crs(source, target, always_xy=True)
        with_push_pop = Transformer.from_pipeline(pipeline("+step +proj=push +v_3", shift, "+step +proj=pop +v_3",
                                                           projection))
        without = Transformer.from_pipeline(pipeline(shift, projection))
        sample = crs_to_crs.transform(lon[:1000], lat[:1000])
        if not all(np.array_equal(a, b) for a, b in zip(sample, with_push_pop.transform(lon[:1000], lat[:1000]))):
            print(f"{label}: the written-out pipeline no longer matches from_crs; update the texts")
            continue
        per_point = {}
        for name, t in (("from_crs", crs_to_crs), ("pipeline with push/pop", with_push_pop),
                        ("pipeline without push/pop", without)):
            per_point[name] = fastest(lambda: t.transform(lon, lat), args.repeat) / n * 1e9
        one = fastest(lambda: [crs_to_crs.transform(x, y) for x, y in zip(lon[:20000], lat[:20000])],
                      args.repeat) / 20000 * 1e9
        ratio = per_point["from_crs"] / per_point["pipeline without push/pop"]
        print(label)
        for name, ns in per_point.items():
            print(f"  {name}: {ns:.0f} ns a point on float64 arrays")
        print(f"  ratio from_crs / without push/pop: {ratio:.2f} (goal <= {GOAL}){'' if ratio <= GOAL else '  (not met)'}")
        print(f"  one point through transform(x, y): {one:.0f} ns")


if __name__ == "__main__":
    main()

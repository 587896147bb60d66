"""Cost of reading and writing a projected CRS's texts: a PROJ string read (the projection is set up to find
which parameters it computes with), and the WKT written (read back to check that it states the projection
the CRS computes) and read. Goals: each under 100 microseconds. Each line gives the median of the repeats,
which the goal is judged by, and the fastest repeat, which shows the cost itself when other work shares
the machine.

    PYTHONPATH=build/dev python3 bench/crs_text_bench.py [--repeat R]
"""
import argparse
import statistics
import time

from meridra import CRS

TMERC = "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy"
UTM = "+proj=utm +zone=32 +datum=WGS84"
OMERC = "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047 +gamma=53.13010236 +k=0.99984 +ellps=evrst69"


def cases():
    tmerc, bng, omerc = CRS(TMERC), CRS.from_epsg(27700), CRS(OMERC)
    bng_wkt = bng.to_wkt()
    return [
        ("CRS(PROJ string) tmerc", lambda: CRS(TMERC)),
        ("CRS(PROJ string) utm", lambda: CRS(UTM)),
        ("CRS(PROJ string) omerc", lambda: CRS(OMERC)),
        ("to_wkt tmerc from a PROJ string", tmerc.to_wkt),
        ("to_wkt omerc from a PROJ string", omerc.to_wkt),
        ("to_wkt EPSG:27700", bng.to_wkt),
        ("CRS(WKT of EPSG:27700)", lambda: CRS(bng_wkt)),
    ]


def times_us(fn, repeat):
    fn()
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append((time.perf_counter() - start) * 1e6)
    return statistics.median(times), min(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=2000)
    args = parser.parse_args()
    for label, fn in cases():
        us, best = times_us(fn, args.repeat)
        print(f"{label:34s} {us:8.1f} us (fastest {best:.1f})   goal < 100 us{'' if us < 100 else '   (not met)'}")


if __name__ == "__main__":
    main()

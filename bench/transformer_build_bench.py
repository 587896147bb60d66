"""Cost of building a transformer for a few pairs whose search meets records EPSG marks as superseded, and
of the first to_wkt of a process. A superseded record serves only points no current record holds, so a
build whose points are all held by current records should cost what it would without such records:
NAD83(2011) 3D to NAD83(2011) + NAVD88 height (EPSG:4979 to 7415, grids and Helmert records of several
generations), Amersfoort / RD New to WGS 84 (28992 to 4326, Amersfoort to WGS 84 (1) to (4)), Indian 1975
and Aratu to WGS 84 (4289 and 4208 to 4326); and ED50 to ETRS89, geographic and UTM 31N (4230 to 4258,
23031 to 25831), whose routes through WGS 84 join dozens of ED50 records to each of ETRS89's. Each pair is
built many times and judged by the processor time of its fastest build and by its median. The first to_wkt of a process is timed in fresh processes
(the tables it reads are filed at first use), the fastest and the median of several. The bench writes its
own nlgeo2018.gtx (NAP's geoid, constant over the Netherlands) into a folder of its own, the only grid
search path, so that 4979 to 7415 builds.

    PYTHONPATH=build/dev taskset -c 2 python3 bench/transformer_build_bench.py [--repeat R] [--processes P]
Goal: every pair's fastest build within 1.1x of the build before superseded records took part, and under
1.5 ms.
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time

GRIDS = tempfile.mkdtemp(prefix="transformer_build_bench_")
with open(os.path.join(GRIDS, "nlgeo2018.gtx"), "wb") as grid:
    grid.write(struct.pack(">4d2i", 50.0, 2.0, 0.5, 0.5, 10, 14) + struct.pack(">140f", *([42.0] * 140)))
for name in ("PROJ_LIB", "PROJ_USER_WRITABLE_DIRECTORY"):
    os.environ.pop(name, None)
os.environ["PROJ_DATA"] = GRIDS

from meridra import Transformer  # noqa: E402  (after the grid search path is set)

PAIRS = [(4979, 7415), (28992, 4326), (4326, 28992), (4289, 4326), (4208, 4326), (4613, 4326), (4230, 4258),
         (23031, 25831)]

FIRST_WKT = """
import time
from meridra import CRS
crs = CRS.from_epsg(32632)
start = time.perf_counter()
crs.to_wkt()
print((time.perf_counter() - start) * 1000)
"""


def build_times(source, target, repeat):
    Transformer.from_crs(source, target)  # warm: the first build of a text compiles its SQL once
    times = []
    for _ in range(repeat):
        start = time.process_time()
        Transformer.from_crs(source, target)
        times.append((time.process_time() - start) * 1000)
    return min(times), statistics.median(times)


def first_wkt_times(processes):
    times = []
    for _ in range(processes):
        out = subprocess.run([sys.executable, "-c", FIRST_WKT], capture_output=True, text=True, check=True,
                             env=os.environ).stdout
        times.append(float(out))
    return min(times), statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=200)
    parser.add_argument("--processes", type=int, default=15)
    args = parser.parse_args()
    for source, target in PAIRS:
        fastest, median = build_times(source, target, args.repeat)
        print(f"Transformer.from_crs({source}, {target}): fastest {fastest:.3f} ms, median {median:.3f} ms"
              f"{'' if fastest < 1.5 else '   (goal < 1.5 ms not met)'}")
    fastest, median = first_wkt_times(args.processes)
    print(f"first to_wkt of a process (EPSG:32632): fastest {fastest:.3f} ms, median {median:.3f} ms")


if __name__ == "__main__":
    main()

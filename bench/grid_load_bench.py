"""Cost of a geoid grid's size to a transformer: building WGS 84 3D (EPSG:4979) to RD New + NAP height
(EPSG:7415), whose NAP heights nlgeo2018.gtx gives, and running 1M points through it, with a GTX file of
about 10 KB, 11 MB and 100 MB under that name. Goals: the build with the 100 MB grid at most 1.5 times the
build with the 10 KB one, and the points through it within 1.2 times.

Each build tree (the one before a change, built in a folder of its own, and the one after) runs in its own
processes, taking turns with the others in every round, so that they are measured side by side in one run.
In a process: "first build" is the wall time of the process's first build (the grid not yet opened in
the process); "build" the median processor time of the builds after it (a program that builds a
transformer per file or per request); "points" the fastest of the runs of 1M points in float64 arrays, and
"first points" the first of them (the grid's values read as they are first sampled). The points lie on a
1000 x 1000 raster over the Netherlands, row by row, as a raster's or a survey's points come. The grids are
written into temporary folders with a modification time an hour back, as an installed grid has.

    python3 bench/grid_load_bench.py [--tree before=build/base] [--tree after=build/dev] [--rounds R]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

SIZES = {"10 KB": 50, "11 MB": 1660, "100 MB": 5000}  # nodes a side
SOUTH, WEST, NORTH, EAST = 50.0, 2.0, 54.0, 8.0


def write_grid(folder, side):
    """A smooth field of 35 to 45 m over the Netherlands and around, side x side nodes."""
    dlat, dlon = (NORTH - SOUTH) / (side - 1), (EAST - WEST) / (side - 1)
    i = np.arange(side, dtype=np.float64)[:, None]
    j = np.arange(side, dtype=np.float64)[None, :]
    values = 40.0 + 5.0 * np.sin(i * 40.0 / side) * np.cos(j * 60.0 / side)
    header = np.array([SOUTH, WEST, dlat, dlon], dtype=">f8").tobytes() + np.array([side, side], dtype=">i4").tobytes()
    path = os.path.join(folder, "nlgeo2018.gtx")
    with open(path, "wb") as f:
        f.write(header)
        f.write(values.astype(">f4").tobytes())
    stamp = time.time() - 3600
    os.utime(path, (stamp, stamp))
    return os.path.getsize(path)


def measure(builds, runs):
    from meridra import Transformer
    start = time.perf_counter()
    t = Transformer.from_crs(4979, 7415, always_xy=True)
    first_build = (time.perf_counter() - start) * 1000
    times = []
    for _ in range(builds):
        start = time.process_time()
        Transformer.from_crs(4979, 7415, always_xy=True)
        times.append((time.process_time() - start) * 1000)
    lon, lat = np.meshgrid(np.linspace(3.4, 7.2, 1000), np.linspace(50.8, 53.5, 1000))
    lon, lat, h = lon.ravel().copy(), lat.ravel().copy(), np.full(lon.size, 45.0)
    points = []
    for _ in range(runs):
        start = time.perf_counter()
        x, y, z = t.transform(lon, lat, h)
        points.append((time.perf_counter() - start) * 1000)
    n = 45.0 - np.asarray(z)
    assert np.all((n > 34.99) & (n < 45.01)), "geoid heights outside the field's 35 to 45 m"
    return {"first build": first_build, "build": statistics.median(times), "first points": points[0],
            "points": min(points)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", action="append", help="LABEL=PATH of a build tree holding the module")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--builds", type=int, default=15)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--measure", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.measure:
        print(json.dumps(measure(args.builds, args.runs)))
        return
    trees = dict(t.split("=", 1) for t in (args.tree or ["before=build/base", "after=build/dev"]))
    folders = {}
    for name, side in SIZES.items():
        folders[name] = tempfile.mkdtemp()
        size = write_grid(folders[name], side)
        print(f"grid {name}: {side} x {side} nodes, {size} bytes")
    results = {(tree, name): [] for tree in trees for name in SIZES}
    for _ in range(args.rounds):
        for name in SIZES:
            for tree, path in trees.items():
                env = dict(os.environ, PYTHONPATH=os.path.abspath(path), PROJ_DATA=folders[name])
                env.pop("PROJ_LIB", None)
                env.pop("PROJ_USER_WRITABLE_DIRECTORY", None)
                out = subprocess.run([sys.executable, __file__, "--measure", "1", "--builds", str(args.builds),
                                      "--runs", str(args.runs)], env=env, capture_output=True, text=True,
                                     check=True, cwd=tempfile.gettempdir())
                results[(tree, name)].append(json.loads(out.stdout))
    keys = ["first build", "build", "first points", "points"]
    print(f"{'tree':8} {'grid':7} " + " ".join(f"{k + ' ms':>15}" for k in keys))
    medians = {}
    for (tree, name), runs in results.items():
        medians[(tree, name)] = {k: statistics.median(r[k] for r in runs) for k in keys}
        print(f"{tree:8} {name:7} " + " ".join(f"{medians[(tree, name)][k]:15.2f}" for k in keys))
    for tree in trees:
        small, big = medians[(tree, "10 KB")], medians[(tree, "100 MB")]
        print(f"{tree}: 100 MB / 10 KB: build {big['build'] / small['build']:.2f} (goal 1.5), first build "
              f"{big['first build'] / small['first build']:.2f}, points {big['points'] / small['points']:.2f} "
              f"(goal 1.2), first points {big['first points'] / small['first points']:.2f}")


if __name__ == "__main__":
    main()

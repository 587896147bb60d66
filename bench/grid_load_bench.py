"""Cost of a geoid grid's size to a transformer: building WGS 84 3D (EPSG:4979) to RD New + NAP height
(EPSG:7415), whose NAP heights nlgeo2018.gtx gives, and running 1M points through it, with a grid of
about 10 KB, 11 MB and 100 MB under that name: a GTX file, or a GeoTIFF of the same nodes in tiles of up to
256 x 256 nodes, deflated (the file's first bytes tell its format, whatever its name). Goals: the build with
the 100 MB grid at most 1.5 times the build with the 10 KB one, and the points through it within 1.2 times.

Each build tree (the one before a change, built in a folder of its own, and the one after) runs in its own
processes, taking turns with the others in every round, so that they are measured side by side in one run.
In a process: "first build" is the wall time of the process's first build (the grid not yet opened in
the process); "build" the median processor time of the builds after it (a program that builds a
transformer per file or per request); "points" the fastest of the runs of 1M points in float64 arrays, and
"first points" the first of them (the grid's values read as they are first sampled); "max RSS" the peak
memory of the process. The points lie on a 1000 x 1000 raster over the Netherlands, row by row, as a
raster's or a survey's points come. The grids are written into temporary folders with a modification time
an hour back, as an installed grid has. Over the rounds, each figure is the median of the rounds'
(--stat median) or the smallest (--stat min, for a machine shared with other work).

    python3 bench/grid_load_bench.py [--tree before=build/base] [--tree after=build/dev] [--rounds R]
        [--formats gtx,tif] [--stat median|min]
"""
import argparse
import json
import os
import resource
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

SIZES = {"10 KB": 50, "11 MB": 1660, "100 MB": 5000}  # nodes a side
SOUTH, WEST, NORTH, EAST = 50.0, 2.0, 54.0, 8.0


def field(side):
    """A smooth field of 35 to 45 m over the Netherlands and around, side x side nodes, row 0 the southern."""
    i = np.arange(side, dtype=np.float64)[:, None]
    j = np.arange(side, dtype=np.float64)[None, :]
    return 40.0 + 5.0 * np.sin(i * 40.0 / side) * np.cos(j * 60.0 / side)


def settle(path):
    stamp = time.time() - 3600
    os.utime(path, (stamp, stamp))
    return os.path.getsize(path)


def write_gtx(folder, side):
    dlat, dlon = (NORTH - SOUTH) / (side - 1), (EAST - WEST) / (side - 1)
    header = np.array([SOUTH, WEST, dlat, dlon], dtype=">f8").tobytes() + np.array([side, side], dtype=">i4").tobytes()
    path = os.path.join(folder, "nlgeo2018.gtx")
    with open(path, "wb") as f:
        f.write(header)
        f.write(field(side).astype(">f4").tobytes())
    return settle(path)


def write_tiff(folder, side):
    """The same nodes as a little-endian GeoTIFF of 32-bit floats in deflated tiles, rows from the north: its
    directory and tag values first, then the tiles, as most writers lay a file out."""
    dlat, dlon = (NORTH - SOUTH) / (side - 1), (EAST - WEST) / (side - 1)
    tile = min(256, -(-side // 16) * 16)  # a multiple of 16, as TIFF wants
    across = down = -(-side // tile)
    padded = np.zeros((down * tile, across * tile), dtype="<f4")
    padded[:side, :side] = field(side)[::-1]
    tiles = [zlib.compress(padded[r * tile:(r + 1) * tile, c * tile:(c + 1) * tile].tobytes(), 6)
             for r in range(down) for c in range(across)]
    n = len(tiles)
    # (tag, type, count, value bytes); types 3 SHORT, 4 LONG, 12 DOUBLE.
    entries = [(256, 4, 1, struct.pack("<I", side)), (257, 4, 1, struct.pack("<I", side)),
               (258, 3, 1, struct.pack("<H", 32)), (259, 3, 1, struct.pack("<H", 8)),
               (277, 3, 1, struct.pack("<H", 1)), (284, 3, 1, struct.pack("<H", 1)),
               (322, 3, 1, struct.pack("<H", tile)), (323, 3, 1, struct.pack("<H", tile)),
               (324, 4, n, bytes(4 * n)), (325, 4, n, struct.pack(f"<{n}I", *map(len, tiles))),
               (339, 3, 1, struct.pack("<H", 3)), (33550, 12, 3, struct.pack("<3d", dlon, dlat, 0)),
               (33922, 12, 6, struct.pack("<6d", 0, 0, 0, WEST, NORTH, 0))]
    ifd_size = 2 + 12 * len(entries) + 4
    extra_at = 8 + ifd_size
    # Values of more than 4 bytes lie after the directory, the offsets' (of their final size) among them.
    extra_size = sum(len(v) for _, _, _, v in entries if len(v) > 4)
    data_at = extra_at + extra_size
    offsets, at = [], data_at
    for t in tiles:
        offsets.append(at)
        at += len(t)
    entries[8] = (324, 4, n, struct.pack(f"<{n}I", *offsets))
    ifd, extra = struct.pack("<H", len(entries)), b""
    for tag, kind, count, value in entries:
        if len(value) > 4:
            ifd += struct.pack("<HHII", tag, kind, count, extra_at + len(extra))
            extra += value
        else:
            ifd += struct.pack("<HHI", tag, kind, count) + value.ljust(4, b"\0")
    ifd += struct.pack("<I", 0)
    path = os.path.join(folder, "nlgeo2018.gtx")
    with open(path, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", 8) + ifd + extra)
        for t in tiles:
            f.write(t)
    return settle(path)


WRITERS = {"gtx": write_gtx, "tif": write_tiff}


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
            "points": min(points), "max RSS": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", action="append", help="LABEL=PATH of a build tree holding the module")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--builds", type=int, default=15)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--formats", default="gtx", help="comma-separated: gtx, tif")
    parser.add_argument("--stat", choices=["median", "min"], default="median")
    parser.add_argument("--measure", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.measure:
        print(json.dumps(measure(args.builds, args.runs)))
        return
    trees = dict(t.split("=", 1) for t in (args.tree or ["before=build/base", "after=build/dev"]))
    grids = [(fmt, name) for fmt in args.formats.split(",") for name in SIZES]
    folders = {}
    for fmt, name in grids:
        folders[(fmt, name)] = tempfile.mkdtemp()
        size = WRITERS[fmt](folders[(fmt, name)], SIZES[name])
        print(f"grid {fmt} {name}: {SIZES[name]} x {SIZES[name]} nodes, {size} bytes")
    results = {(tree, grid): [] for tree in trees for grid in grids}
    for _ in range(args.rounds):
        for grid in grids:
            for tree, path in trees.items():
                env = dict(os.environ, PYTHONPATH=os.path.abspath(path), PROJ_DATA=folders[grid])
                env.pop("PROJ_LIB", None)
                env.pop("PROJ_USER_WRITABLE_DIRECTORY", None)
                out = subprocess.run([sys.executable, __file__, "--measure", "1", "--builds", str(args.builds),
                                      "--runs", str(args.runs)], env=env, capture_output=True, text=True,
                                     check=True, cwd=tempfile.gettempdir())
                results[(tree, grid)].append(json.loads(out.stdout))
    for folder in folders.values():  # the 100 MB grids are not left behind
        shutil.rmtree(folder, ignore_errors=True)
    keys = ["first build", "build", "first points", "points", "max RSS"]
    aggregate = statistics.median if args.stat == "median" else min
    print(f"{args.stat} of {args.rounds} rounds; times in ms, memory in MB")
    print(f"{'tree':8} {'grid':11} " + " ".join(f"{k:>13}" for k in keys))
    figures = {}
    for grid in grids:
        for tree in trees:
            figures[(tree, grid)] = {k: aggregate(r[k] for r in results[(tree, grid)]) for k in keys}
            print(f"{tree:8} {grid[0] + ' ' + grid[1]:11} " +
                  " ".join(f"{figures[(tree, grid)][k]:13.2f}" for k in keys))
    for fmt in args.formats.split(","):
        for tree in trees:
            small, big = figures[(tree, (fmt, "10 KB"))], figures[(tree, (fmt, "100 MB"))]
            print(f"{tree} {fmt}: 100 MB / 10 KB: build {big['build'] / small['build']:.2f} (goal 1.5), first "
                  f"build {big['first build'] / small['first build']:.2f}, points "
                  f"{big['points'] / small['points']:.2f} (goal 1.2), first points "
                  f"{big['first points'] / small['first points']:.2f}")


if __name__ == "__main__":
    main()

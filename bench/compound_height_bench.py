"""Cost of a transformation to a compound CRS (horizontal + height) whose geoid model is recorded on another
datum than the source's, per point on float64 arrays: WGS 84 3D (EPSG:4979) to RD New + NAP height
(EPSG:7415), whose NAP heights nlgeo2018.gtx gives from ETRS89-NLD, against its two parts built alone, the
horizontal one (EPSG:4979 to 28992) and the height one (EPSG:4979 to 5709), and their sum; both ways. Also
the time to build the compound transformer. Each figure is the processor time of the fastest of the
repeats. The geoid grid is a synthetic one written to a temporary folder put on the grid search path.

Run against a build tree without installing:
    PYTHONPATH=build/dev python3 bench/compound_height_bench.py [--points N] [--repeat R]
"""
import argparse
import os
import struct
import tempfile
import time

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402


def write_grid(folder):
    """A smooth field of 40 to 45 m over the Netherlands and around, on 0.1 degree nodes."""
    south, west, step, rows, cols = 50.0, 2.0, 0.1, 41, 61
    values = [40.0 + 5.0 * np.sin(i / 7.0) * np.cos(j / 11.0) for i in range(rows) for j in range(cols)]
    header = struct.pack(">4d2i", south, west, step, step, rows, cols)
    with open(os.path.join(folder, "nlgeo2018.gtx"), "wb") as f:
        f.write(header + struct.pack(f">{len(values)}f", *values))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--points", type=int, default=200_000)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    folder = tempfile.mkdtemp()
    write_grid(folder)
    for name in ("PROJ_LIB", "PROJ_USER_WRITABLE_DIRECTORY"):
        os.environ.pop(name, None)
    os.environ["PROJ_DATA"] = folder
    # The grid search path is read when the module is first used.
    from datum_shift_bench import fastest
    from meridra import Transformer

    n = args.points
    rng = np.random.default_rng(62)
    lon, lat = rng.uniform(3.5, 7.0, n), rng.uniform(50.8, 53.4, n)
    h = rng.uniform(0.0, 200.0, n)
    built = fastest(lambda: Transformer.from_crs(4979, 7415, always_xy=True), args.repeat)
    compound = Transformer.from_crs(4979, 7415, always_xy=True)
    horizontal = Transformer.from_crs(4979, 28992, always_xy=True)
    height = Transformer.from_crs(4979, 5709, always_xy=True)
    x, y, z = compound.transform(lon, lat, h)
    print(f"build of 4979 -> 7415: {built * 1e3:.2f} ms")
    forward = {
        "4979 -> 7415": fastest(lambda: compound.transform(lon, lat, h), args.repeat),
        "4979 -> 28992 alone": fastest(lambda: horizontal.transform(lon, lat, h), args.repeat),
        "4979 -> 5709 alone": fastest(lambda: height.transform(lon, lat, h), args.repeat),
    }
    back = {
        "7415 -> 4979 (inverse)": fastest(lambda: compound.transform(x, y, z, direction="INVERSE"), args.repeat),
        "28992 -> 4979 alone (inverse)": fastest(lambda: horizontal.transform(x, y, z, direction="INVERSE"),
                                                 args.repeat),
        "5709 -> 4979 alone (inverse)": fastest(lambda: height.transform(lon, lat, z, direction="INVERSE"),
                                                args.repeat),
    }
    for figures in (forward, back):
        names = list(figures)
        for name in names:
            print(f"  {name}: {figures[name] / n * 1e9:.0f} ns a point on float64 arrays")
        parts = (figures[names[1]] + figures[names[2]]) / n * 1e9
        print(f"  the two parts together: {parts:.0f} ns; the compound takes {figures[names[0]] / n * 1e9 / parts:.2f}"
              " times that")


if __name__ == "__main__":
    main()

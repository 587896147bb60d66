"""Grid files are read once in the process and kept for the builds after: a file replaced on disk under the
same name (rewritten in place or renamed over, with the same size) is read again by the next build, and a
file cut short under a transformer that has read part of it gives no value where its rows are gone."""
import math
import os
import struct
import time

import pytest

from meridra import ProjError, Transformer


def geoid(value):
    """nlgeo2018.gtx over the Netherlands, 10 x 14 nodes half a degree apart, every node `value`."""
    return struct.pack(">4d2i", 50.0, 2.0, 0.5, 0.5, 10, 14) + struct.pack(">140f", *([value] * 140))


def write(path, data, age_s):
    path.write_bytes(data)
    stamp = time.time() - age_s
    os.utime(path, (stamp, stamp))


def height(source=4937, target=7415):
    return Transformer.from_crs(source, target, always_xy=True).transform(5.0, 52.0, 45.0, errcheck=True)[2]


def test_a_grid_replaced_on_disk_is_read_again(grid_search_path):
    grid = grid_search_path / "nlgeo2018.gtx"
    write(grid, geoid(42.0), 7200)
    assert height() == pytest.approx(3.0, abs=1e-6)
    assert height() == pytest.approx(3.0, abs=1e-6)
    # Rewritten in place with the same size, an hour later.
    write(grid, geoid(40.0), 3600)
    assert height() == pytest.approx(5.0, abs=1e-6)
    # Another file renamed over it, with the same size and the same modification time.
    other = grid_search_path / "next.gtx"
    write(other, geoid(41.0), 3600)
    os.replace(other, grid)
    assert height() == pytest.approx(4.0, abs=1e-6)
    # Written just now: a further change may keep the stamp, so it is read again at each build.
    write(grid, geoid(39.0), 0)
    assert height(4937, 5709) == pytest.approx(6.0, abs=1e-6)
    write(grid, geoid(38.0), 0)
    assert height(4937, 5709) == pytest.approx(7.0, abs=1e-6)


def test_a_grid_cut_short_after_a_build_gives_no_value_where_its_rows_are_gone(grid_search_path):
    grid = grid_search_path / "nlgeo2018.gtx"
    write(grid, geoid(42.0), 7200)
    t = Transformer.from_crs(4937, 5709, always_xy=True)
    os.truncate(grid, 40)
    assert math.isinf(t.transform(5.0, 52.0, 45.0)[2])
    with pytest.raises(ProjError):
        t.transform(5.0, 52.0, 45.0, errcheck=True)
    # The next build sees the header's size no longer met and refuses the file.
    with pytest.raises(ProjError, match='cannot be used: grid file "nlgeo2018.gtx" is no grid of heights'):
        Transformer.from_crs(4937, 5709)


# Batch transforms run without the interpreter lock: threads sharing one transformer whose grid has not been
# sampled yet read its rows as they reach them, and each gets what one thread alone gets.
def test_threads_sharing_a_transformer_read_the_grid_once_and_agree(grid_search_path):
    from concurrent.futures import ThreadPoolExecutor

    side = 200
    values = [40.0 + (i % 17) * 0.25 + (i // side % 13) * 0.5 for i in range(side * side)]
    path = grid_search_path / "nlgeo2018.gtx"
    write(path, struct.pack(">4d2i", 50.0, 2.0, 0.02, 0.03, side, side) + struct.pack(f">{side * side}f", *values),
          7200)
    lons = [4.6 + 1.8 * k / 4000 for k in range(4000)]
    lats = [51.8 + 1.0 * ((k * 7919) % 4000) / 4000 for k in range(4000)]
    shared = Transformer.from_crs(4937, 5709, always_xy=True)
    with ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda _: shared.transform(lons, lats, [45.0] * len(lons))[2], range(16)))
    alone = Transformer.from_crs(4937, 5709, always_xy=True).transform(lons, lats, [45.0] * len(lons))[2]
    assert all(not math.isinf(z) for z in alone)
    for r in results:
        assert r == alone

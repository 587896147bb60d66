"""Grid files are read once in the process and kept for the builds after: a file replaced on disk under the
same name (rewritten in place or renamed over, with the same size) is read again by the next build, and a
file cut short under a transformer that has read part of it gives no value where its rows are gone. A
GeoTIFF is read as its tiles are needed: a tile that does not decode gives no value where it is needed, and
a file whose tiles run past its end is refused when it is opened."""
import math
import os
import struct
import time
import zlib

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


def tiled_tiff(rows, cols, south, west, dlat, dlon, value, tile=16, damage=lambda index, stored: stored):
    """A little-endian GeoTIFF of 32-bit floats in deflated tiles of `tile` x `tile` nodes, `value(row, col)`
    at the node `row` steps of dlat north of `south` and `col` steps of dlon east of `west`; its directory
    first, then the tiles, each as `damage(index, stored)` leaves it."""
    across, down = -(-cols // tile), -(-rows // tile)
    tiles = []
    for ty in range(down):
        for tx in range(across):
            nodes = [value(rows - 1 - r, c) if r < rows and c < cols else 0.0
                     for r in range(ty * tile, ty * tile + tile) for c in range(tx * tile, tx * tile + tile)]
            tiles.append(damage(len(tiles), zlib.compress(struct.pack(f"<{len(nodes)}f", *nodes))))
    n = len(tiles)
    short = lambda v: struct.pack("<H", v)  # noqa: E731
    entries = [(256, 3, 1, short(cols)), (257, 3, 1, short(rows)), (258, 3, 1, short(32)), (259, 3, 1, short(8)),
               (322, 3, 1, short(tile)), (323, 3, 1, short(tile)), (324, 4, n, None),
               (325, 4, n, struct.pack(f"<{n}I", *map(len, tiles))), (339, 3, 1, short(3)),
               (33550, 12, 3, struct.pack("<3d", dlon, dlat, 0)),
               (33922, 12, 6, struct.pack("<6d", 0, 0, 0, west, south + dlat * (rows - 1), 0))]
    extra_at = 8 + 2 + 12 * len(entries) + 4
    data_at = extra_at + sum(4 * n if v is None else len(v) for _, _, _, v in entries if v is None or len(v) > 4)
    offsets = [data_at + sum(map(len, tiles[:k])) for k in range(n)]
    ifd, extra = struct.pack("<H", len(entries)), b""
    for tag, kind, count, v in entries:
        v = struct.pack(f"<{n}I", *offsets) if v is None else v
        if len(v) > 4:
            ifd += struct.pack("<HHII", tag, kind, count, extra_at + len(extra))
            extra += v
        else:
            ifd += struct.pack("<HHI", tag, kind, count) + v.ljust(4, b"\0")
    return b"II*\0" + struct.pack("<I", 8) + ifd + struct.pack("<I", 0) + extra + b"".join(tiles)


def nap_tiff(damage=lambda index, stored: stored):
    """nlgeo2018.gtx as a GeoTIFF over the Netherlands: 40 x 60 nodes a tenth of a degree apart from 50 N
    2 E, every node 42 m, in 3 x 4 tiles of 16 x 16 nodes from the north-west; tile 5 holds the nodes from
    50.8 to 52.3 N and 3.6 to 5.1 E."""
    return tiled_tiff(40, 60, 50.0, 2.0, 0.1, 0.1, lambda r, c: 42.0, damage=damage)


def test_a_geotiff_tile_that_does_not_decode_gives_no_height_where_it_is_needed(grid_search_path):
    def damage(index, stored):
        middle = len(stored) // 2
        return stored[:middle] + bytes([stored[middle] ^ 0x5A]) + stored[middle + 1:] if index == 5 else stored

    write(grid_search_path / "nlgeo2018.gtx", nap_tiff(damage), 7200)
    t = Transformer.from_crs(4937, 5709, always_xy=True)
    for _ in range(2):
        assert math.isinf(t.transform(4.5, 51.5, 45.0)[2])
        with pytest.raises(ProjError):
            t.transform(4.5, 51.5, 45.0, errcheck=True)
        assert t.transform(5.5, 52.0, 45.0, errcheck=True)[2] == pytest.approx(3.0, abs=1e-6)


def test_a_geotiff_cut_short_is_refused_naming_why(grid_search_path):
    whole = nap_tiff()
    write(grid_search_path / "nlgeo2018.gtx", whole[:-100], 7200)
    with pytest.raises(ProjError, match='grid file "nlgeo2018.gtx" is not a GeoTIFF grid that can be read: a strip or '
                                        'tile of [0-9]+ bytes at byte [0-9]+ runs past the end of the file'):
        Transformer.from_crs(4937, 5709)


def gtx_grid(side, values):
    return struct.pack(">4d2i", 50.0, 2.0, 0.02, 0.03, side, side) + struct.pack(f">{side * side}f", *values)


def tiff_grid(side, values):
    return tiled_tiff(side, side, 50.0, 2.0, 0.02, 0.03, lambda r, c: values[r * side + c], tile=32)


# Batch transforms run without the interpreter lock: threads sharing one transformer whose grid has not been
# sampled yet read its rows (or tiles) as they reach them, and each gets what one thread alone gets.
@pytest.mark.parametrize("grid", [gtx_grid, tiff_grid], ids=["gtx", "geotiff"])
def test_threads_sharing_a_transformer_read_the_grid_once_and_agree(grid_search_path, grid):
    from concurrent.futures import ThreadPoolExecutor

    side = 200
    values = [40.0 + (i % 17) * 0.25 + (i // side % 13) * 0.5 for i in range(side * side)]
    path = grid_search_path / "nlgeo2018.gtx"
    write(path, grid(side, values), 7200)
    lons = [4.6 + 1.8 * k / 4000 for k in range(4000)]
    lats = [51.8 + 1.0 * ((k * 7919) % 4000) / 4000 for k in range(4000)]
    shared = Transformer.from_crs(4937, 5709, always_xy=True)
    with ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda _: shared.transform(lons, lats, [45.0] * len(lons))[2], range(16)))
    alone = Transformer.from_crs(4937, 5709, always_xy=True).transform(lons, lats, [45.0] * len(lons))[2]
    assert all(not math.isinf(z) for z in alone)
    for r in results:
        assert r == alone

"""Grid files are read once in the process and kept for the builds after: a file replaced on disk under the
same name (rewritten in place or renamed over, with the same size) is read again by the next build, and a
file cut short under a transformer that has read part of it gives no value where its rows are gone. A
GeoTIFF is read as its strips or tiles are needed: one that does not decode gives no value where it is needed,
and a file whose strips or tiles run past its end is refused when it is opened."""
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


# A GeoTIFF of the same size whatever its value: its tiles stored as they are.
@pytest.mark.parametrize("grid", [geoid, lambda value: nap_tiff(value, deflate=False)], ids=["gtx", "geotiff"])
def test_a_grid_replaced_on_disk_is_read_again(grid_search_path, grid):
    path = grid_search_path / "nlgeo2018.gtx"
    write(path, grid(42.0), 7200)
    assert height() == pytest.approx(3.0, abs=1e-6)
    assert height() == pytest.approx(3.0, abs=1e-6)
    # Rewritten in place with the same size, an hour later.
    write(path, grid(40.0), 3600)
    assert height() == pytest.approx(5.0, abs=1e-6)
    # Another file renamed over it, with the same size and the same modification time. A transformer built
    # before keeps reading the file it was built from, also where it samples it first after the change (the
    # GeoTIFF's tile at 52.5 N 6 E, which no point has needed yet).
    before = Transformer.from_crs(4937, 7415, always_xy=True)
    other = grid_search_path / "next.gtx"
    write(other, grid(41.0), 3600)
    os.replace(other, path)
    assert height() == pytest.approx(4.0, abs=1e-6)
    assert before.transform(6.0, 52.5, 45.0, errcheck=True)[2] == pytest.approx(5.0, abs=1e-6)
    # Written just now: a further change may keep the stamp, so it is read again at each build.
    write(path, grid(39.0), 0)
    assert height(4937, 5709) == pytest.approx(6.0, abs=1e-6)
    write(path, grid(38.0), 0)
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


def tiled_tiff(rows, cols, south, west, dlat, dlon, value, tile=16, strips=False, deflate=True,
               damage=lambda index, stored: stored, place=lambda offsets: offsets):
    """A little-endian GeoTIFF of 32-bit floats, `value(row, col)` at the node `row` steps of dlat north of
    `south` and `col` steps of dlon east of `west`, in tiles of `tile` x `tile` nodes (or strips of `tile`
    whole rows), deflated or stored as they are; its directory first, then the tiles or strips, each as
    `damage(index, stored)` leaves it, at the offsets `place` makes of theirs."""
    across, down = (1, -(-rows // tile)) if strips else (-(-cols // tile), -(-rows // tile))
    width = cols if strips else tile
    chunks = []
    for ty in range(down):
        for tx in range(across):
            last = min(ty * tile + tile, rows) if strips else ty * tile + tile
            nodes = [value(rows - 1 - r, c) if r < rows and c < cols else 0.0
                     for r in range(ty * tile, last) for c in range(tx * width, tx * width + width)]
            raw = struct.pack(f"<{len(nodes)}f", *nodes)
            chunks.append(damage(len(chunks), zlib.compress(raw) if deflate else raw))
    n = len(chunks)
    short = lambda v: struct.pack("<H", v)  # noqa: E731
    layout = ([(273, 4, n, None), (278, 3, 1, short(tile)), (279, 4, n, struct.pack(f"<{n}I", *map(len, chunks)))]
              if strips else
              [(322, 3, 1, short(tile)), (323, 3, 1, short(tile)), (324, 4, n, None),
               (325, 4, n, struct.pack(f"<{n}I", *map(len, chunks)))])
    entries = sorted([(256, 3, 1, short(cols)), (257, 3, 1, short(rows)), (258, 3, 1, short(32)),
                      (259, 3, 1, short(8 if deflate else 1)), (339, 3, 1, short(3)),
                      (33550, 12, 3, struct.pack("<3d", dlon, dlat, 0)),
                      (33922, 12, 6, struct.pack("<6d", 0, 0, 0, west, south + dlat * (rows - 1), 0))] + layout)
    extra_at = 8 + 2 + 12 * len(entries) + 4
    data_at = extra_at + sum(4 * n if v is None else len(v) for _, _, _, v in entries if v is None or len(v) > 4)
    offsets = place([data_at + sum(map(len, chunks[:k])) for k in range(n)])
    ifd, extra = struct.pack("<H", len(entries)), b""
    for tag, kind, count, v in entries:
        v = struct.pack(f"<{n}I", *offsets) if v is None else v
        if len(v) > 4:
            ifd += struct.pack("<HHII", tag, kind, count, extra_at + len(extra))
            extra += v
        else:
            ifd += struct.pack("<HHI", tag, kind, count) + v.ljust(4, b"\0")
    return b"II*\0" + struct.pack("<I", 8) + ifd + struct.pack("<I", 0) + extra + b"".join(chunks)


def nap_tiff(value=42.0, **layout):
    """nlgeo2018.gtx as a GeoTIFF over the Netherlands: 40 x 60 nodes a tenth of a degree apart from 50 N
    2 E, every node `value`, by default in 3 x 4 deflated tiles of 16 x 16 nodes from the north-west; tile 5
    holds the nodes from 50.8 to 52.3 N and 3.6 to 5.1 E."""
    return tiled_tiff(40, 60, 50.0, 2.0, 0.1, 0.1, lambda r, c: value, **layout)


def test_a_geotiff_tile_that_does_not_decode_gives_no_height_where_it_is_needed(grid_search_path):
    def damage(index, stored):
        middle = len(stored) // 2
        return stored[:middle] + bytes([stored[middle] ^ 0x5A]) + stored[middle + 1:] if index == 5 else stored

    write(grid_search_path / "nlgeo2018.gtx", nap_tiff(damage=damage), 7200)
    t = Transformer.from_crs(4937, 5709, always_xy=True)
    for _ in range(2):
        assert math.isinf(t.transform(4.5, 51.5, 45.0)[2])
        with pytest.raises(ProjError):
            t.transform(4.5, 51.5, 45.0, errcheck=True)
        assert t.transform(5.5, 52.0, 45.0, errcheck=True)[2] == pytest.approx(3.0, abs=1e-6)


# Its directory whole, the file's strips or tiles are checked against its size when it is opened: one
# that lies (partly) past the end of the file refuses the file at the build, naming it and why.
@pytest.mark.parametrize("grid", [
    lambda: nap_tiff()[:-100],
    lambda: nap_tiff(strips=True, place=lambda offsets: offsets[:1] + [offsets[-1] + 10_000] + offsets[2:]),
    lambda: nap_tiff(strips=True, deflate=False, place=lambda offsets: offsets[:-1] + [offsets[-1] + 4]),
], ids=["tiles cut short", "deflated strip placed past the end", "strip running over the end"])
def test_a_geotiff_whose_data_lies_past_its_end_is_refused_naming_why(grid_search_path, grid):
    write(grid_search_path / "nlgeo2018.gtx", grid(), 7200)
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

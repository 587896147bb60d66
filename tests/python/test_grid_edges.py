"""A point exactly on a grid's north or south edge is inside the grid, on both axes, whatever route its
latitude took (degrees to radians and back on the way to the grid), in every grid format: the edge row of
nodes gives the value there. The grids are written by the tests; each expected value is the edge nodes' value.

Latitude once had no tolerance where longitude had 1e-7 degree: at 12 of the 179 whole-degree north edges and
12 of the south ones the latitude came back from radians an ulp outside, and the point left the grid (another
route 47 m away, or "falls outside grid"); a GeoTIFF's pixel-is-area edge, half a cell in from the tie point,
lost its whole north row, and in a GeoTIFF of nested images a point on the child's north edge took the
parent's value."""
import math
import struct

import pytest

from meridra import ProjError, Transformer

SECOND = 1 / 3600


def gtx(south, west, step, rows, cols, value):
    """A GTX grid of heights, value(row, col) at the node row steps north of `south` and col steps east of
    `west`, rows from the south."""
    header = struct.pack(">4d2i", south, west, step, step, rows, cols)
    return header + struct.pack(f">{rows * cols}f", *[value(r, c) for r in range(rows) for c in range(cols)])


def ntv2_subgrid(name, parent, south, north, west, east, step, node):
    """One NTv2 subgrid in degrees, node(lat, lon) = (latitude shift, longitude shift east) in arc-seconds."""
    text = lambda v: v.ljust(8).encode()  # noqa: E731
    record = lambda key, payload: key.ljust(8).encode() + payload  # noqa: E731
    out = record("SUB_NAME", text(name)) + record("PARENT", text(parent))
    out += record("CREATED", text("")) + record("UPDATED", text(""))
    # Seconds; longitudes positive west.
    for key, value in (("S_LAT", south * 3600), ("N_LAT", north * 3600), ("E_LONG", -east * 3600),
                       ("W_LONG", -west * 3600), ("LAT_INC", step * 3600), ("LONG_INC", step * 3600)):
        out += record(key, struct.pack("<d", value))
    rows, cols = round((north - south) / step) + 1, round((east - west) / step) + 1
    out += record("GS_COUNT", struct.pack("<i4x", rows * cols))
    # Rows from the south, each row from the east westward.
    for r in range(rows):
        for c in range(cols - 1, -1, -1):
            dlat, dlon = node(south + r * step, west + c * step)
            out += struct.pack("<4f", dlat, -dlon, 0, 0)
    return out


def ntv2(*subgrids):
    text = lambda v: v.ljust(8).encode()  # noqa: E731
    record = lambda key, payload: key.ljust(8).encode() + payload  # noqa: E731
    out = record("NUM_OREC", struct.pack("<i4x", 11)) + record("NUM_SREC", struct.pack("<i4x", 11))
    out += record("NUM_FILE", struct.pack("<i4x", len(subgrids))) + record("GS_TYPE", text("SECONDS"))
    for key in ("VERSION", "SYSTEM_F", "SYSTEM_T"):
        out += record(key, text("x"))
    for key in ("MAJOR_F", "MINOR_F", "MAJOR_T", "MINOR_T"):
        out += record(key, struct.pack("<d", 0))
    return out + b"".join(subgrids)


def ngs_bin(south, west, step, rows, cols, value, order):
    header = struct.pack(f"{order}4d3i", south, west, step, step, rows, cols, 1)
    return header + struct.pack(f"{order}{rows * cols}f", *[value(r, c) for r in range(rows) for c in range(cols)])


def geotiff(*images):
    """A little-endian GeoTIFF of one or more images (a multi-image file nests its children in its first
    image), each a dict: north, west (the tie point), step (degrees), rows, cols, value(row, col) with row 0
    the northern row, bands (default 1; value then gives a tuple), area (pixel is area: the tie point is the
    corner of the first cell), metadata (the GDAL metadata XML). Strips of whole rows, stored as they are."""
    out = bytearray(b"II*\0" + struct.pack("<I", 0))
    previous_next = 4  # where the offset of the next directory is written
    for image in images:
        rows, cols, bands = image["rows"], image["cols"], image.get("bands", 1)
        samples = []
        for r in range(rows):
            for c in range(cols):
                v = image["value"](r, c)
                samples.extend(v if bands > 1 else (v,))
        data = struct.pack(f"<{len(samples)}f", *samples)
        short = lambda v: struct.pack("<H", v)  # noqa: E731
        entries = [(256, 3, 1, short(cols)), (257, 3, 1, short(rows)), (258, 3, bands, struct.pack(f"<{bands}H",
                   *[32] * bands)), (259, 3, 1, short(1)), (273, 4, 1, "data"), (277, 3, 1, short(bands)),
                   (278, 3, 1, short(rows)), (279, 4, 1, struct.pack("<I", len(data))), (284, 3, 1, short(1)),
                   (339, 3, bands, struct.pack(f"<{bands}H", *[3] * bands)),
                   (33550, 12, 3, struct.pack("<3d", image["step"], image["step"], 0)),
                   (33922, 12, 6, struct.pack("<6d", 0, 0, 0, image["west"], image["north"], 0))]
        if image.get("area"):
            # GeoKeyDirectory: version 1.1.0, one key: GTRasterTypeGeoKey (1025) = RasterPixelIsArea (1).
            entries.append((34735, 3, 8, struct.pack("<8H", 1, 1, 0, 1, 1025, 0, 1, 1)))
        if "metadata" in image:
            entries.append((42112, 2, len(image["metadata"]) + 1, image["metadata"].encode() + b"\0"))
        entries.sort(key=lambda e: e[0])
        ifd_at = len(out)
        out[previous_next:previous_next + 4] = struct.pack("<I", ifd_at)
        extra_at = ifd_at + 2 + 12 * len(entries) + 4
        extra = b""
        placed = []
        for tag, kind, count, v in entries:
            if v == "data":
                placed.append((tag, kind, count, None))
            elif len(v) > 4:
                placed.append((tag, kind, count, struct.pack("<I", extra_at + len(extra))))
                extra += v
            else:
                placed.append((tag, kind, count, v.ljust(4, b"\0")))
        data_at = extra_at + len(extra)
        ifd = struct.pack("<H", len(entries))
        for tag, kind, count, v in placed:
            ifd += struct.pack("<HHI", tag, kind, count) + (struct.pack("<I", data_at) if v is None else v)
        previous_next = ifd_at + len(ifd)
        out += ifd + struct.pack("<I", 0) + extra + data
    return bytes(out)


def height(grid_name, lon, lat):
    t = Transformer.from_pipeline(f"+proj=vgridshift +grids={grid_name} +multiplier=1")
    return t.transform(lon, lat, 0.0)[2]


# Every whole-degree edge, north and south, of a GTX grid of heights, a pixel-is-area GeoTIFF of heights and
# an NTv2 grid of shifts: the point on the edge takes the edge row's value (the other row's differs).
def test_every_whole_degree_edge_holds_its_points(grid_search_path):
    lost = []
    for edge in range(-89, 90):
        north_edge = gtx(edge - 1, 10.0, 1.0, 2, 2, lambda r, c: 2.0 if r == 1 else 1.0)
        south_edge = gtx(edge, 10.0, 1.0, 2, 2, lambda r, c: 3.0 if r == 0 else 4.0)
        # A file of its own for each grid: the grid cache knows a file by its name, size and time.
        (grid_search_path / f"n{edge}.gtx").write_bytes(north_edge)
        (grid_search_path / f"s{edge}.gtx").write_bytes(south_edge)
        for name, want in ((f"n{edge}.gtx", 2.0), (f"s{edge}.gtx", 3.0)):
            got = height(name, 10.5, float(edge))
            if not got == pytest.approx(want, abs=1e-9):
                lost.append((name, edge, got))
        # A GeoTIFF whose pixels are areas: its nodes are the cells' centres, half a cell in from the tie point.
        for north, want in ((edge, 5.0), (edge + 1, 7.0)):
            name = f"a{north}_{edge}.tif"
            (grid_search_path / name).write_bytes(geotiff(dict(
                north=north + 0.5, west=9.5, step=1.0, rows=2, cols=2, area=True,
                value=lambda r, c: want if north - r == edge else 9.0)))
            got = height(name, 10.5, float(edge))
            if not got == pytest.approx(want, abs=1e-9):
                lost.append((name, edge, got))
        for north, south, want in ((edge, edge - 1, 2.0), (edge + 1, edge, 3.0)):
            shift = ntv2(ntv2_subgrid("A", "NONE", south, north, 10, 11, 1,
                                      lambda lat, lon: (want if lat == edge else 9.0, 0.0)))
            name = f"e{north}_{south}.gsb"
            (grid_search_path / name).write_bytes(shift)
            t = Transformer.from_pipeline(f"+proj=hgridshift +grids={name}")
            got = t.transform(10.5, float(edge))[1]
            if not got == pytest.approx(edge + want * SECOND, abs=1e-9):
                lost.append((name, edge, got))
    assert lost == []


# Nested NTv2 subgrids, listed in three orders: a point on a child's north or south edge takes the child's
# shift, one on the parent's edge the parent's.
@pytest.mark.parametrize("order", [(0, 1, 2), (2, 1, 0), (1, 2, 0)])
def test_a_point_on_a_nested_ntv2_subgrids_edge_takes_that_subgrid(grid_search_path, order):
    grids = [ntv2_subgrid("PARENT", "NONE", 40, 50, 0, 10, 1, lambda lat, lon: (1.0, 0.0)),
             ntv2_subgrid("CHILD", "PARENT", 44, 48, 2, 6, 0.5, lambda lat, lon: (2.0, 0.0)),
             ntv2_subgrid("GRANDCH", "CHILD", 45, 47, 3, 5, 0.25, lambda lat, lon: (3.0, 0.0))]
    (grid_search_path / "nested.gsb").write_bytes(ntv2(*[grids[i] for i in order]))
    t = Transformer.from_pipeline("+proj=hgridshift +grids=nested.gsb")
    for lat, shift in ((50.0, 1.0), (40.0, 1.0), (48.0, 2.0), (44.0, 2.0), (47.0, 3.0), (45.0, 3.0),
                       (47.999999999, 2.0), (46.0, 3.0)):
        assert t.transform(4.0, lat)[1] == pytest.approx(lat + shift * SECOND, abs=1e-9), lat


# An NGS binary geoid grid in either byte order, and a GTX grid, across the antimeridian from 48 S to 30 S,
# two edges whose latitudes come back from radians outside them: points on both edges at three longitudes.
@pytest.mark.parametrize("order", ["<", ">"])
def test_ngs_binary_and_gtx_edges(grid_search_path, order):
    rows = round((-30.0 - -48.0) / 0.5) + 1
    (grid_search_path / "g.bin").write_bytes(ngs_bin(-48.0, 170.0, 0.5, rows, 41, lambda r, c: 10.0 + r, order))
    (grid_search_path / "g.gtx").write_bytes(gtx(-48.0, 170.0, 0.5, rows, 41, lambda r, c: 10.0 + r))
    for name in ("g.bin", "g.gtx"):
        for lon in (175.0, -175.0, 180.0):
            assert height(name, lon, -48.0) == pytest.approx(10.0, abs=1e-9)
            assert height(name, lon, -30.0) == pytest.approx(10.0 + rows - 1, abs=1e-9)


# A GeoTIFF of heights whose pixels are areas: the nodes are the cells' centres, half a cell in from the
# tie point, here from 48 N to 30 N, and the northern and southern rows of nodes give their values at every
# column.
def test_the_edge_rows_of_a_pixel_is_area_geotiff(grid_search_path):
    step = 1.0
    rows, cols = 19, 12
    (grid_search_path / "area.tif").write_bytes(geotiff(dict(
        north=48.5, west=4.5, step=step, rows=rows, cols=cols, area=True, value=lambda r, c: 100.0 + r)))
    north_nodes = 48.5 - step / 2
    south_nodes = north_nodes - step * (rows - 1)
    assert (north_nodes, south_nodes) == (48.0, 30.0)
    for c in range(cols):
        lon = 4.5 + step / 2 + c * step
        assert height("area.tif", lon, north_nodes) == pytest.approx(100.0, abs=1e-9), c
        assert height("area.tif", lon, south_nodes) == pytest.approx(100.0 + rows - 1, abs=1e-9), c


# A GeoTIFF of two images, the second nested in the first: points on the child's north and south edges take
# the child's value, points on the parent's edges the parent's, in either image order.
@pytest.mark.parametrize("area", [False, True], ids=["pixel is point", "pixel is area"])
@pytest.mark.parametrize("child_first", [False, True])
def test_a_point_on_a_nested_geotiff_images_edge_takes_that_image(grid_search_path, area, child_first):
    half = 0.5 if area else 0.0
    parent = dict(north=50.0 + half * 1.0, west=0.0 - half * 1.0, step=1.0, rows=11, cols=11, area=area,
                  value=lambda r, c: 1.0)
    child = dict(north=48.0 + half * 0.25, west=2.0 - half * 0.25, step=0.25, rows=17, cols=17, area=area,
                 value=lambda r, c: 2.0)
    images = (child, parent) if child_first else (parent, child)
    (grid_search_path / "nested.tif").write_bytes(geotiff(*images))
    for lat, want in ((48.0, 2.0), (44.0, 2.0), (46.0, 2.0), (50.0, 1.0), (40.0, 1.0), (49.0, 1.0)):
        assert height("nested.tif", 3.0, lat) == pytest.approx(want, abs=1e-9), lat


# NZGD2000 to NZVD2016 height by its geoid grid, written here as a GeoTIFF under the dataset's name with its
# northern edge at 30 S: the point at exactly 30 S, which comes back from radians a hair north of it, takes
# the edge's undulation.
def test_a_crs_route_to_a_point_on_the_grids_edge(grid_search_path):
    name = "nzgeoid2016.gtx"
    (grid_search_path / name).write_bytes(geotiff(dict(
        north=-30.0, west=170.0, step=0.5, rows=11, cols=11, value=lambda r, c: 20.0 + r)))
    t = Transformer.from_crs(4959, 7839, always_xy=True)
    assert t.transform(172.0, -30.0, 100.0, errcheck=True) == pytest.approx((172.0, -30.0, 100.0 - 20.0), abs=1e-9)
    assert t.transform(172.0, -34.0, 100.0, errcheck=True) == pytest.approx((172.0, -34.0, 100.0 - 28.0), abs=1e-9)

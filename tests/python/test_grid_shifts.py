"""Grid-based transformations through the Python facade, with grid files written by the test."""
import math
import struct

import pytest

from meridra import CRS, CRSError, ProjError, Transformer


def gtx(value, south=0.0, west=0.0, rows=11, cols=11):
    header = struct.pack(">4d2i", south, west, 1.0, 1.0, rows, cols)
    return header + struct.pack(f">{rows * cols}f", *([value] * (rows * cols)))


def record(key, payload):
    return key.ljust(8).encode() + payload


def ntv2(lat_sec, lon_sec_east, south=0, north=10, west=0, east=10, node=None):
    """One subgrid over south..north and west..east (whole degrees, 0..10 N and 0..10 E unless given) in
    1-degree steps, every node holding the same shifts, or node(lat, lon) = (lat_sec, lon_sec_east) at the
    node of that latitude and longitude."""
    text = lambda v: v.ljust(8).encode()
    out = record("NUM_OREC", struct.pack("<i4x", 11)) + record("NUM_SREC", struct.pack("<i4x", 11))
    out += record("NUM_FILE", struct.pack("<i4x", 1)) + record("GS_TYPE", text("SECONDS"))
    for key in ("VERSION", "SYSTEM_F", "SYSTEM_T"):
        out += record(key, text("x"))
    for key in ("MAJOR_F", "MINOR_F", "MAJOR_T", "MINOR_T"):
        out += record(key, struct.pack("<d", 0))
    out += record("SUB_NAME", text("A")) + record("PARENT", text("NONE"))
    out += record("CREATED", text("")) + record("UPDATED", text(""))
    # Longitudes are stored positive west.
    for key, value in (("S_LAT", south * 3600), ("N_LAT", north * 3600), ("E_LONG", -east * 3600),
                       ("W_LONG", -west * 3600), ("LAT_INC", 3600), ("LONG_INC", 3600)):
        out += record(key, struct.pack("<d", value))
    nodes = (north - south + 1) * (east - west + 1)
    out += record("GS_COUNT", struct.pack("<i4x", nodes))
    if node is None:
        return out + struct.pack("<4f", lat_sec, -lon_sec_east, 0, 0) * nodes
    # Rows from the south, each row from the east westward.
    for lat in range(south, north + 1):
        for lon in range(east, west - 1, -1):
            dlat, dlon = node(lat, lon)
            out += struct.pack("<4f", dlat, -dlon, 0, 0)
    return out


@pytest.fixture
def grid_dir(tmp_path, grid_search_path):
    (tmp_path / "geoid.gtx").write_bytes(gtx(30.0))
    (tmp_path / "shift.gsb").write_bytes(ntv2(3600.0, 1800.0))
    return tmp_path


def test_vertical_grid_both_ways(grid_dir):
    t = Transformer.from_pipeline("+proj=vgridshift +grids=geoid.gtx +multiplier=1")
    assert t.transform(5.5, 4.25, 100) == (5.5, 4.25, 130.0)
    assert t.transform(5.5, 4.25, 100, direction="inverse") == (5.5, 4.25, 70.0)
    lowered = Transformer.from_pipeline("+proj=vgridshift +grids=geoid.gtx")
    assert lowered.transform(5.5, 4.25, 100)[2] == pytest.approx(70.0)


def test_horizontal_grid_round_trip(grid_dir):
    t = Transformer.from_pipeline("+proj=hgridshift +grids=shift.gsb")
    x, y = t.transform(5.5, 4.25)
    assert (x, y) == pytest.approx((6.0, 5.25), abs=1e-9)
    assert t.transform(x, y, direction="inverse") == pytest.approx((5.5, 4.25), abs=1e-9)


def test_points_outside_every_grid(grid_dir):
    t = Transformer.from_pipeline("+proj=hgridshift +grids=shift.gsb")
    assert all(math.isinf(v) for v in t.transform(50, 4))
    with pytest.raises(ProjError) as exc:
        t.transform(50, 4, errcheck=True)
    assert "point to transform falls outside grid or subgrid" in str(exc.value)


@pytest.mark.parametrize("pipeline, message", [
    ("+proj=hgridshift", "missing required operation parameter"),
    # A grid that cannot be read is named, with where it was looked for.
    ("+proj=hgridshift +grids=missing.gsb",
     'grid file "missing.gsb" was not found as a readable regular file on the grid search path (PROJ_DATA, '
     'PROJ_LIB)'),
    ("+proj=vgridshift +grids=nosuch.gtx",
     'grid file "nosuch.gtx" was not found as a readable regular file on the grid search path (PROJ_DATA, '
     'PROJ_LIB)'),
    ("+proj=hgridshift +grids=shift.gsb,nosuch.gsb",
     'grid file "nosuch.gsb" was not found as a readable regular file on the grid search path (PROJ_DATA, '
     'PROJ_LIB)'),
    ("+proj=vgridshift +grids=/dev/zero", 'grid file "/dev/zero" is no readable regular file'),
    ("+proj=gridshift +grids=shift.gsb +interpolation=cubic",
     "one of the operation parameters has an illegal value"),
])
def test_construction_errors(grid_dir, pipeline, message):
    with pytest.raises(ProjError) as exc:
        Transformer.from_pipeline(pipeline)
    assert str(exc.value) == message


def ngs_bin(nodes, south, west, step, order):
    """An NGS binary geoid grid (GEOID models' .bin layout) in the byte order given ('<' or '>'): south-west
    node and spacings, rows, columns and the kind 1, then the nodes from the southern row."""
    rows, cols = len(nodes), len(nodes[0])
    header = struct.pack(f"{order}4d3i", south, west, step, step, rows, cols, 1)
    return header + struct.pack(f"{order}{rows * cols}f", *[v for row in nodes for v in row])


# NAD83(2011) to NAVD88 height (EPSG:6319 to 5703) takes GEOID18, g2018u0.bin, published in NGS's binary
# layout, in either byte order: H = h - N with N interpolated by hand; NGS gives its western longitude
# east of Greenwich (260 for 100 W).
@pytest.mark.parametrize("order", ["<", ">"])
def test_an_ngs_binary_geoid_grid(tmp_path, grid_search_path, order):
    (tmp_path / "g2018u0.bin").write_bytes(ngs_bin([[-28.0, -27.5], [-27.25, -26.0]], 38.0, 260.0, 1.0, order))
    n = 0.5 * 0.75 * -28.0 + 0.5 * 0.25 * -27.5 + 0.5 * 0.75 * -27.25 + 0.5 * 0.25 * -26.0
    t = Transformer.from_crs(6319, 5703, always_xy=True)
    assert t.transform(-99.75, 38.5, 100.0) == pytest.approx((-99.75, 38.5, 100.0 - n), abs=1e-9)
    assert t.transform(-99.75, 38.5, 100.0 - n, direction="INVERSE") == pytest.approx((-99.75, 38.5, 100.0),
                                                                                      abs=1e-9)


# A grid whose size is not exactly its header and values is no GTX grid: the error names the file and says
# why, where an extra byte was once ignored and a 4-byte longer NGS file read with every value misplaced.
def test_a_grid_that_fits_no_layout_is_named(grid_dir):
    (grid_dir / "long.gtx").write_bytes(gtx(30.0, rows=2, cols=2) + b"\0")
    with pytest.raises(ProjError) as exc:
        Transformer.from_pipeline("+proj=vgridshift +grids=long.gtx")
    assert str(exc.value) == (
        'grid file "long.gtx" is no grid of heights that can be read (GeoTIFF, GTX or NGS binary): it has no TIFF '
        "signature; as GTX, it has 57 bytes, where its header's 2 x 2 nodes make exactly 56 (40 bytes of header "
        "and 4 per node); as NGS binary, its kind (bytes 40 to 43) reads 1 in neither byte order")


def test_optional_missing_grids_pass_through(grid_dir):
    t = Transformer.from_pipeline("+proj=hgridshift +grids=@missing.gsb")
    assert t.transform(5.5, 4.25) == (5.5, 4.25)


def unread_format(record, name):
    """How the error names a record whose grid, not on the search path, is published in a format not read."""
    return (f'{record} cannot be used: its grid file "{name}" is published in a format that is not read; converted '
            "to GeoTIFF, NTv2, GTX or NGS binary and put under that name on the search path (PROJ_DATA, PROJ_LIB), "
            "it is")


# EPSG:10084 (WGS 84 to EGM96 height) needs the geoid grid the dataset names WW15MGH.GRD. Without it the
# transformer says which grid it lacks and that its published form is not read; with a grid of that name
# (here a GTX file, 30 m everywhere over 0-10 N, 0-10 E) the gravity-related height is the ellipsoidal height less the geoid's 30 m, from the
# geographic 2D CRS (its third ordinate taken as the height) as from the 3D one.
def test_a_geoid_height_needs_its_grid(tmp_path, grid_search_path):
    # The error said only that the grid was not found, as though the file as published would serve.
    for source in (4326, 4979):
        with pytest.raises(ProjError) as exc:
            Transformer.from_crs(source, 5773)
        assert str(exc.value) == ("no coordinate operation from WGS 84 to EGM96 height: "
                                  + unread_format("WGS 84 to EGM96 height (1)", "WW15MGH.GRD"))
    (tmp_path / "WW15MGH.GRD").write_bytes(gtx(30.0))
    for source in (4326, 4979):
        t = Transformer.from_crs(source, 5773)
        assert t.transform(5.0, 6.0, 100.0) == pytest.approx((5.0, 6.0, 70.0))
        assert t.transform(5.0, 6.0, 70.0, direction="INVERSE") == pytest.approx((5.0, 6.0, 100.0))
    assert Transformer.from_crs(4326, 5773, always_xy=True).transform(6.0, 5.0, 100.0) == pytest.approx((6.0, 5.0, 70.0))


# Points carry no time, so none lies before a time window's t_epoch: with t_epoch and t_final both given a
# grid shift leaves every point as it is, both ways, alone or inside a pipeline. With one of the two (or
# neither) the window is open and the grid applies.
@pytest.mark.parametrize("window, shifted", [
    ("+t_epoch=2010 +t_final=2020", False),
    ("+t_epoch=1900 +t_final=now", False),
    ("+t_epoch=2010", True),
    ("+t_final=2020", True),
    ("", True),
])
def test_grid_shifts_with_a_time_window(grid_dir, window, shifted):
    h = "+proj=hgridshift +grids=shift.gsb " + window
    v = "+proj=vgridshift +grids=geoid.gtx +multiplier=1 " + window
    for text in (h, v):
        for t in (Transformer.from_pipeline(text), Transformer.from_pipeline("+proj=pipeline +step " + text)):
            forward = t.transform(5.5, 4.25, 100.0)
            back = t.transform(5.5, 4.25, 100.0, direction="INVERSE")
            if not shifted:
                assert forward == back == (5.5, 4.25, 100.0)
            elif text is h:
                # One degree north and half a degree east (the grid's 3600" and 1800").
                assert forward == pytest.approx((6.0, 5.25, 100.0), abs=1e-9)
                assert back == pytest.approx((5.0, 3.25, 100.0), abs=1e-9)
            else:
                assert forward == (5.5, 4.25, 130.0) and back == (5.5, 4.25, 70.0)


def translation_tiff(nodes, north, west, step):
    """A GeoTIFF of three float bands (the X, Y and Z translations in metres) on the nodes given row by row
    from the north, each row from the west, the first node at (north, west), `step` degrees apart."""
    rows, cols = len(nodes), len(nodes[0])
    entries = [(256, 4, 1, cols), (257, 4, 1, rows), (258, 3, 1, 32), (259, 3, 1, 1), (273, 4, 1, None),
               (277, 3, 1, 3), (278, 4, 1, rows), (279, 4, 1, rows * cols * 12), (284, 3, 1, 1), (339, 3, 1, 3),
               (33550, 12, 3, None), (33922, 12, 6, None)]
    scale_at = 8 + 2 + 12 * len(entries) + 4
    tie_at = scale_at + 24
    data_at = tie_at + 48
    places = {273: data_at, 33550: scale_at, 33922: tie_at}
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        value = places.get(tag, value)
        ifd += struct.pack("<HHI", tag, kind, count) + struct.pack("<HH" if kind == 3 else "<I", *(
            (value, 0) if kind == 3 else (value,)))
    ifd += struct.pack("<I", 0)
    data = b"".join(struct.pack("<3f", *node) for row in nodes for node in row)
    return (b"II*\x00" + struct.pack("<I", 8) + ifd + struct.pack("<3d", step, step, 0) +
            struct.pack("<6d", 0, 0, 0, west, north, 0) + data)


def dms(d, m, s):
    return d + m / 60 + s / 3600


# A grid file that is on the search path but cannot be read is named in the error with the reader's reason,
# beside the grids that are missing, rather than left out of it. WGS 84 to EGM2008 height has two records,
# (1) on the 2.5' grid and (2) on the 1' grid; WGS 84 to EGM96 height one. The file written here is a GTX
# header of 11 x 11 nodes with 10 values after it: 80 bytes, where the header asks for 40 + 4 * 121 = 524.
EGM08_25 = "Und_min2.5x2.5_egm2008_isw=82_WGS84_TideFree"
EGM08_1 = "Und_min1x1_egm2008_isw=82_WGS84_TideFree"


@pytest.mark.parametrize("target, unreadable, missing", [
    (3855, {"WGS 84 to EGM2008 height (1)": EGM08_25}, {"WGS 84 to EGM2008 height (2)": EGM08_1}),
    (3855, {"WGS 84 to EGM2008 height (1)": EGM08_25, "WGS 84 to EGM2008 height (2)": EGM08_1}, {}),
    (5773, {"WGS 84 to EGM96 height (1)": "WW15MGH.GRD"}, {}),
])
def test_an_unreadable_grid_is_named_with_its_reason(tmp_path, grid_search_path, target, unreadable, missing):
    truncated = gtx(30.0)[:40 + 4 * 10]
    assert len(truncated) == 80
    for name in unreadable.values():
        (tmp_path / name).write_bytes(truncated)
    with pytest.raises(ProjError) as exc:
        Transformer.from_crs(4979, target)
    message = str(exc.value)
    assert message.startswith("no coordinate operation from WGS 84 to ")
    for record, name in unreadable.items():
        assert (f'{record} cannot be used: grid file "{name}" is no grid of heights that can be read'
                in message)
    assert message.count("as GTX, it has 80 bytes, where its header's 11 x 11 nodes make exactly 524") == \
        len(unreadable)
    # EGM2008's published files (no ending) are in a format that is not read: one missing is named so, not as
    # a grid not found.
    for record, name in missing.items():
        assert unread_format(record, name) in message
    assert "not found" not in message


# EPSG's example of Geocentric translations (geog2D domain) by grid (IGN), NTF to RGF93 v1 by gr3df97a.txt:
# the translations are read where the point lies in RGF93, between the four nodes the example gives, and
# added to its geocentric NTF coordinates. NTF 48°50'40.2441"N, 2°25'32.4187"E is RGF93
# 48°50'40.0050"N, 2°25'29.8960"E, and back (the example prints NTF to 0.001").
def test_the_ign_translations_by_grid_give_the_example(tmp_path, grid_search_path):
    nodes = [[(-168.275, -58.606, 320.189), (-168.253, -58.554, 320.165)],
             [(-168.252, -58.630, 320.170), (-168.204, -58.594, 320.125)]]
    (tmp_path / "gr3df97a.txt").write_bytes(translation_tiff(nodes, 48.9, 2.4, 0.1))
    t = Transformer.from_crs(4275, 4171, always_xy=True)
    lon, lat = t.transform(dms(2, 25, 32.4187), dms(48, 50, 40.2441), errcheck=True)
    assert (lon, lat) == pytest.approx((dms(2, 25, 29.8960), dms(48, 50, 40.0050)), abs=0.00006 / 3600)
    assert t.transform(dms(2, 25, 29.8960), dms(48, 50, 40.0050), direction="INVERSE", errcheck=True) == \
        pytest.approx((dms(2, 25, 32.419), dms(48, 50, 40.244)), abs=0.0006 / 3600)


# A NADCON transformation keeps its latitude offsets in one file and its longitude offsets in another; a
# grid shift reads both from one file, so it is not run, even with files of those names that a grid shift
# could read: NAD27 to NAD83 gives what it gives with no file there (its route through WGS 84).
def test_a_nadcon_pair_is_not_read_as_one_grid(tmp_path, monkeypatch):
    for name in ("PROJ_LIB", "PROJ_USER_WRITABLE_DIRECTORY"):
        monkeypatch.delenv(name, raising=False)
    empty = tmp_path / "empty"
    empty.mkdir()
    monkeypatch.setenv("PROJ_DATA", str(empty))
    without = Transformer.from_crs(4267, 4269, always_xy=True).transform(-100.0, 40.0)
    monkeypatch.setenv("PROJ_DATA", str(tmp_path))
    for name in ("conus.las", "conus.los"):
        (tmp_path / name).write_bytes(ntv2(0.5, -2.0, south=20, north=50, west=-130, east=-60))
    t = Transformer.from_crs(4267, 4269, always_xy=True)
    assert t.transform(-100.0, 40.0) == without


# NAD27 to NAD83 in Canada by the NTv2 grid EPSG names for it (NTv2_0.gsb): a point the grid covers takes
# the grid's shift; a point inside the operation's area but outside the grid falls back to the next
# operation, here the route through WGS 84, as it does with no grid at all.
def test_a_point_outside_its_grid_falls_back_to_the_next_operation(tmp_path, monkeypatch):
    for name in ("PROJ_LIB", "PROJ_USER_WRITABLE_DIRECTORY"):
        monkeypatch.delenv(name, raising=False)
    empty = tmp_path / "empty"
    empty.mkdir()
    monkeypatch.setenv("PROJ_DATA", str(empty))
    outside = (-100.0, 52.0)
    without = Transformer.from_crs(4267, 4269, always_xy=True).transform(*outside)
    monkeypatch.setenv("PROJ_DATA", str(tmp_path))
    (tmp_path / "NTv2_0.gsb").write_bytes(ntv2(1.0, 2.0, south=44, north=50, west=-80, east=-70))
    t = Transformer.from_crs(4267, 4269, always_xy=True)
    assert t.transform(-75.0, 47.0) == pytest.approx((-75.0 + 2.0 / 3600, 47.0 + 1.0 / 3600), abs=1e-9)
    assert t.transform(*outside) == without
    assert without != pytest.approx(outside, abs=1e-6)


# A grid whose nodes differ from one another (shifts in arc-seconds that float32 holds exactly), and the
# shift at a point as the bilinear interpolation of the four nodes around it, in degrees.
def varying_node(lat, lon):
    return 1.5 + ((3 * lon + 5 * lat) % 7) * 0.25, -2.0 + ((2 * lon + 3 * lat) % 5) * 0.375


def bilinear_shift(lon, lat):
    i, j = math.floor(lon), math.floor(lat)
    fx, fy = lon - i, lat - j
    corners = ((i, j, (1 - fx) * (1 - fy)), (i + 1, j, fx * (1 - fy)), (i, j + 1, (1 - fx) * fy),
               (i + 1, j + 1, fx * fy))
    dlat = sum(w * varying_node(b, a)[0] for a, b, w in corners)
    dlon = sum(w * varying_node(b, a)[1] for a, b, w in corners)
    return dlon / 3600, dlat / 3600


GEOGRAPHIC_ON_GRID = "+proj=longlat +ellps=bessel +nadgrids={} +no_defs"
PROJECTED_ON_GRID = "+proj=tmerc +lon_0=5 +k=0.9996 +x_0=500000 +ellps=bessel {}+units=m +no_defs"


@pytest.fixture
def varying_grid(grid_search_path):
    (grid_search_path / "varying.gsb").write_bytes(ntv2(0, 0, node=varying_node))
    return grid_search_path


# A CRS string's +nadgrids is its datum's shift to WGS 84: the grid's bilinear shift there, undone on the way
# back, for a geographic CRS as for a projected one, whose projection itself stays the plain projection.
def test_a_crs_shifted_by_its_grid_both_ways(varying_grid):
    geographic = GEOGRAPHIC_ON_GRID.format("varying.gsb")
    there = Transformer.from_crs(geographic, 4326, always_xy=True)
    back = Transformer.from_crs(4326, geographic, always_xy=True)
    for lon, lat in ((5.5, 4.25), (0.2, 9.9), (7.75, 0.5), (3.0, 6.0)):
        dlon, dlat = bilinear_shift(lon, lat)
        assert there.transform(lon, lat) == pytest.approx((lon + dlon, lat + dlat), abs=1e-12)
        assert back.transform(lon + dlon, lat + dlat) == pytest.approx((lon, lat), abs=1e-10)

    projected = PROJECTED_ON_GRID.format("+nadgrids=varying.gsb ")
    plain = PROJECTED_ON_GRID.format("")
    unprojected = Transformer.from_crs(plain, "+proj=longlat +ellps=bessel", always_xy=True)
    there = Transformer.from_crs(projected, 4326, always_xy=True)
    back = Transformer.from_crs(4326, projected, always_xy=True)
    for easting, northing in ((455000.0, 470000.0), (300000.0, 1000000.0), (640000.0, 60000.0)):
        lon, lat = unprojected.transform(easting, northing)
        dlon, dlat = bilinear_shift(lon, lat)
        assert there.transform(easting, northing) == pytest.approx((lon + dlon, lat + dlat), abs=1e-12)
        assert back.transform(lon + dlon, lat + dlat) == pytest.approx((easting, northing), abs=1e-5)
        # Between the two CRSs on the one grid nothing shifts: the projection alone.
        assert Transformer.from_crs(projected, geographic, always_xy=True).transform(easting, northing) == \
            pytest.approx((lon, lat), abs=1e-12)
    # The grid is written once, as the datum's, and read back as such.
    assert CRS(projected).to_proj4().count("+nadgrids=varying.gsb") == 1
    for text in (geographic, projected):
        written = CRS(text).to_proj4()
        assert "+nadgrids=varying.gsb" in written
        assert Transformer.from_crs(written, 4326, always_xy=True).transform(*(
            (5.5, 4.25) if text == geographic else (455000.0, 470000.0))) == \
            Transformer.from_crs(text, 4326, always_xy=True).transform(*(
                (5.5, 4.25) if text == geographic else (455000.0, 470000.0)))
    # A point outside the grid has no shift: it fails rather than going unshifted.
    assert all(math.isinf(v) for v in there.transform(2000000.0, 5000000.0))
    with pytest.raises(ProjError):
        Transformer.from_crs(geographic, 4326, always_xy=True).transform(50, 50, errcheck=True)
    # WKT has no form for the grid here: refused, not dropped.
    with pytest.raises(CRSError, match="varying.gsb"):
        CRS(geographic).to_wkt()


# A grid the CRS needs and that is not there: no transformer, naming the grid, never the unshifted point.
# One marked optional ("@") is passed over when missing.
@pytest.mark.parametrize("text", [GEOGRAPHIC_ON_GRID, PROJECTED_ON_GRID.replace("{}", "+nadgrids={} ")])
def test_a_crs_whose_grid_is_missing(grid_search_path, text):
    with pytest.raises(ProjError, match="foo.gsb"):
        Transformer.from_crs(4326, text.format("foo.gsb"), always_xy=True)
    with pytest.raises(ProjError, match="foo.gsb"):
        Transformer.from_crs(text.format("foo.gsb"), 4326, always_xy=True)
    optional = text.format("@foo.gsb")
    plain = text.format("@foo.gsb").replace(" +nadgrids=@foo.gsb", "")
    point = (9.5, 50.0) if "longlat" in text else (455000.0, 470000.0)
    assert Transformer.from_crs(optional, 4326, always_xy=True).transform(*point) == \
        Transformer.from_crs(plain, 4326, always_xy=True).transform(*point)


def unshifted(lon, lat):
    """The point that the grid's shift takes to (lon, lat)."""
    x, y = lon, lat
    for _ in range(50):
        dlon, dlat = bilinear_shift(x, y)
        x, y = lon - dlon, lat - dlat
    return x, y


# Between a CRS shifted by its grid and one shifted by its towgs84, both meet in WGS 84: the grid's shift,
# then the Helmert shift of the other datum undone in X, Y, Z on its ellipsoid; the way back the Helmert
# shift from the point at height 0 (a 2D CRS has no other), then the grid's shift undone.
def test_a_crs_shifted_by_its_grid_meets_one_shifted_by_its_towgs84(varying_grid):
    from test_datum_shifts import INTL, WGS84, bursa_wolf, bursa_wolf_reverse, geocentric, geodetic
    geographic = GEOGRAPHIC_ON_GRID.format("varying.gsb")
    helmert = "+proj=longlat +ellps=intl +towgs84=-87,-98,-121 +no_defs"
    there = Transformer.from_crs(geographic, helmert, always_xy=True)
    back = Transformer.from_crs(helmert, geographic, always_xy=True)
    for lon, lat in ((5.5, 4.25), (2.2, 8.8)):
        dlon, dlat = bilinear_shift(lon, lat)
        want = geodetic(bursa_wolf_reverse(geocentric(lon + dlon, lat + dlat, WGS84), (-87, -98, -121),
                                           (0, 0, 0), 0), INTL)
        assert there.transform(lon, lat) == pytest.approx(want, abs=1e-9)
        assert back.transform(*want) == pytest.approx(
            unshifted(*geodetic(bursa_wolf(geocentric(*want, INTL), (-87, -98, -121), (0, 0, 0), 0), WGS84)),
            abs=1e-9)

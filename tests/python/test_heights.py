"""Heights through the Python facade: depths count downwards, heights in feet come and go in feet, and CRS
and step parameters about heights and times are applied or refused, never dropped. The geoid grids are
written by the tests under the names EPSG publishes, and the expected values are worked out here: bilinear
interpolation by hand, the feet of the dataset (0.3048 m, and 1200/3937 m for the US survey foot), a
Helmert rate times the epoch difference."""
import math
import struct

import pytest

from meridra import CRS, CRSError, ProjError, Transformer
from test_compound_heights import Grid

FOOT = 0.3048
US_FOOT = 1200 / 3937

# A grid over the Netherlands, 0.5 degree nodes from 50 N, 3 E, each node a multiple of 1/8 m (exact in
# the file's 32-bit floats) that changes from node to node.
SOUTH, WEST, STEP, ROWS, COLS = 50.0, 3.0, 0.5, 9, 9


def node(i, j):
    return 40.0 + ((i * 7 + j * 13) % 11) / 8.0


# The height of the lowest astronomical tide above the ellipsoid on the same nodes, some 60 m lower.
def lat_node(i, j):
    return -20.0 + ((i * 5 + j * 3) % 13) / 8.0


def gtx(value=node):
    header = struct.pack(">4d2i", SOUTH, WEST, STEP, STEP, ROWS, COLS)
    return header + struct.pack(f">{ROWS * COLS}f", *(value(i, j) for i in range(ROWS) for j in range(COLS)))


def geoid_height(lon, lat, value=node):
    fi, fj = (lat - SOUTH) / STEP, (lon - WEST) / STEP
    i, j = int(fi), int(fj)
    a, b = fi - i, fj - j
    return ((1 - a) * (1 - b) * value(i, j) + (1 - a) * b * value(i, j + 1) + a * (1 - b) * value(i + 1, j)
            + a * b * value(i + 1, j + 1))


@pytest.fixture
def nlgeo(tmp_path, grid_search_path):
    (tmp_path / "nlgeo2018.gtx").write_bytes(gtx())
    return tmp_path


LON, LAT, H = 5.97284, 52.16503, 94.107

# Over Arizona and northern California, for GEOID18 (NAD83(2011) to NAVD88 height (3), g2018u0.bin).
US_GRID = Grid(30.0, -125.0, 0.5, 25, 31)


# ETRS89-NLD [AGRS2010] (EPSG:11036) to NAP height (EPSG:5709) gives H = h - N; to MSL-NLD depth
# (EPSG:9288), through the same geoid model, the depth below the surface, -(h - N); both ways, from
# either end, one point at a time and as arrays.
def test_a_depth_is_the_height_turned_down(nlgeo):
    height = H - geoid_height(LON, LAT)
    to_nap = Transformer.from_crs(11036, 5709, always_xy=True)
    assert to_nap.transform(LON, LAT, H)[2] == pytest.approx(height, abs=1e-9)
    assert CRS(9288).axis_info[0].direction == "down"
    to_depth = Transformer.from_crs(11036, 9288, always_xy=True)
    assert to_depth.transform(LON, LAT, H) == pytest.approx((LON, LAT, -height), abs=1e-9)
    assert to_depth.transform(LON, LAT, -height, direction="INVERSE")[2] == pytest.approx(H, abs=1e-9)
    from_depth = Transformer.from_crs(9288, 11036, always_xy=True)
    assert from_depth.transform(LON, LAT, -height)[2] == pytest.approx(H, abs=1e-9)
    assert from_depth.transform(LON, LAT, H, direction="INVERSE")[2] == pytest.approx(-height, abs=1e-9)
    xs, ys, zs = to_depth.transform([LON, 4.5], [LAT, 51.5], [H, 10.0])
    assert list(zs) == pytest.approx([-height, -(10.0 - geoid_height(4.5, 51.5))], abs=1e-9)


# ETRS89-NLD to LAT-NLD depth (EPSG:9287) reads the tide's grid nllat2018.gtx (EPSG:10350), to MSL-NLD
# depth (EPSG:9288) the geoid's nlgeo2018.gtx (EPSG:10466): each depth is -(h - N) of its own grid, both
# ways. With one grid on the search path the other pair is refused with the name of its grid, never
# answered from the grid that is there.
@pytest.mark.parametrize("present", [("nlgeo2018.gtx", "nllat2018.gtx"), ("nlgeo2018.gtx",), ("nllat2018.gtx",)])
def test_each_depth_reads_its_own_grid(tmp_path, grid_search_path, present):
    surfaces = {9288: ("nlgeo2018.gtx", node), 9287: ("nllat2018.gtx", lat_node)}
    for name, value in surfaces.values():
        if name in present:
            (tmp_path / name).write_bytes(gtx(value))
    for depth_crs, (name, value) in surfaces.items():
        if name not in present:
            for pair in ((11036, depth_crs), (depth_crs, 11036)):
                with pytest.raises(ProjError, match=f"the grid {name} it needs was not found"):
                    Transformer.from_crs(*pair)
            continue
        depth = -(H - geoid_height(LON, LAT, value))
        to_depth = Transformer.from_crs(11036, depth_crs, always_xy=True)
        assert to_depth.transform(LON, LAT, H, errcheck=True) == pytest.approx((LON, LAT, depth), abs=1e-9)
        assert to_depth.transform(LON, LAT, depth, direction="INVERSE")[2] == pytest.approx(H, abs=1e-9)
        from_depth = Transformer.from_crs(depth_crs, 11036, always_xy=True)
        assert from_depth.transform(LON, LAT, depth, errcheck=True)[2] == pytest.approx(H, abs=1e-9)


# Heights come and go in a compound CRS's unit and sign: NAD83 / Arizona East (ft) + NAVD88 height (ft)
# counts in feet of 0.3048 m, NAD83 / California zone 1 (ftUS) + NAVD88 height (ftUS) in US survey feet,
# ETRS89-NLD + MSL-NLD depth downwards. From the geographic 3D CRS of the geoid model's record (NAD83(2011),
# EPSG:6319, GEOID18; ETRS89-NLD [AGRS2010], EPSG:11036, nlgeo2018) the value is h - N in that unit and
# sign, and back.
@pytest.mark.parametrize("code, unit, source, scale", [
    (8700, "foot", 6319, 1 / FOOT),
    (8714, "US survey foot", 6319, 1 / US_FOOT),
    (9290, "metre", 11036, -1.0),
])
def test_a_height_comes_in_the_compound_crs_unit(nlgeo, code, unit, source, scale):
    (nlgeo / "g2018u0.bin").write_bytes(US_GRID.gtx())
    assert CRS(code).axis_info[2].unit_name == unit
    t = Transformer.from_crs(source, code, always_xy=True)
    lon, lat = {8700: (-111, 33.5), 8714: (-122.5, 41), 9290: (LON, LAT)}[code]
    value = (100 - (geoid_height(lon, lat) if code == 9290 else US_GRID.height(lon, lat))) * scale
    x, y, z = t.transform(lon, lat, 100, errcheck=True)
    assert z == pytest.approx(value, abs=1e-9)
    assert t.transform(x, y, z, direction="INVERSE")[2] == pytest.approx(100, abs=1e-9)
    # The same compound CRS as the source takes its own unit in.
    back = Transformer.from_crs(code, source, always_xy=True)
    assert back.transform(x, y, value)[2] == pytest.approx(100, abs=1e-9)


# Between a compound CRS and a vertical CRS on the same depth (ETRS89-NLD + MSL-NLD depth, EPSG:9290, and
# MSL-NLD depth, EPSG:9288) the depth passes through as it is, both ways.
def test_a_depth_passes_between_compound_and_vertical_crs(nlgeo):
    for source, target in ((9290, 9288), (9288, 9290)):
        t = Transformer.from_crs(source, target, always_xy=True)
        assert t.transform(LON, LAT, 12.5)[2] == pytest.approx(12.5, abs=1e-9)
        assert t.transform(LON, LAT, 12.5, direction="INVERSE")[2] == pytest.approx(12.5, abs=1e-9)


# A geoid model on a CRS string has nowhere to go in the CRS: it is refused with a word on what to use,
# whether or not the grid is there, rather than left out so that heights stay ellipsoidal.
@pytest.mark.parametrize("text", [
    "+proj=longlat +datum=WGS84 +geoidgrids=nlgeo2018.gtx",
    "+proj=utm +zone=31 +datum=WGS84 +geoidgrids=nlgeo2018.gtx",
    "+proj=longlat +datum=WGS84 +geoidgrids=missing.gtx",
])
def test_geoid_grids_on_a_crs_string_are_refused(nlgeo, text):
    with pytest.raises(CRSError, match=r"\+geoidgrids is not supported in a CRS definition"):
        CRS(text)
    with pytest.raises(CRSError, match="vgridshift"):
        Transformer.from_crs(4979, text)
    # The step itself applies the grid: h - N.
    step = Transformer.from_pipeline("+proj=vgridshift +grids=nlgeo2018.gtx")
    assert step.transform(LON, LAT, H)[2] == pytest.approx(H - geoid_height(LON, LAT), abs=1e-9)


# A geographic CRS string with "+vunits" is a geographic 3D CRS whose ellipsoidal heights count in that
# unit: 100 m above the ellipsoid is 100 / 0.3048 ft, and back; its axes and WKT say the unit, and its text
# reads back as itself. A unit that does not read is refused; so is any height unit on a geocentric CRS,
# whose X, Y and Z are all lengths along axes through the earth's centre.
def test_a_geographic_crs_string_takes_its_heights_in_its_unit():
    feet = CRS("+proj=longlat +datum=WGS84 +vunits=ft")
    assert feet.is_geographic
    assert [(a.direction, a.unit_name) for a in feet.axis_info] == [
        ("north", "degree"), ("east", "degree"), ("up", "foot")]
    assert 'LENGTHUNIT["foot",0.3048]' in feet.to_wkt()
    assert feet.to_proj4() == "+proj=longlat +datum=WGS84 +vunits=ft +no_defs +type=crs"
    assert CRS(feet.to_wkt()).axis_info[2].unit_name == "foot"
    for crs in (feet, CRS(feet.to_proj4()), CRS(feet.to_wkt())):
        t = Transformer.from_crs(4979, crs, always_xy=True)
        assert t.transform(5, 52, 100, errcheck=True) == pytest.approx((5, 52, 100 / FOOT), abs=1e-9)
        back = Transformer.from_crs(crs, 4979, always_xy=True)
        assert back.transform(5, 52, 100 / FOOT, errcheck=True) == pytest.approx((5, 52, 100), abs=1e-9)
    by_size = CRS("+proj=longlat +datum=WGS84 +vto_meter=0.3048").axis_info[2]
    assert (by_size.unit_name, by_size.unit_conversion_factor) == ("foot", FOOT)
    # A height unit makes the third axis, metres too; so the PROJ string of a geographic 3D CRS keeps it.
    assert [a.unit_name for a in CRS("+proj=longlat +datum=WGS84 +vunits=m").axis_info] == ["degree", "degree", "metre"]
    assert CRS(4979).to_proj4() == "+proj=longlat +datum=WGS84 +vunits=m +no_defs +type=crs"
    assert len(CRS(CRS(4979).to_proj4()).axis_info) == 3
    projected = Transformer.from_crs(4979, "+proj=utm +zone=31 +datum=WGS84 +vunits=ft", always_xy=True)
    assert projected.transform(5, 52, 100)[2] == pytest.approx(100 / FOOT, rel=1e-12)
    with pytest.raises(CRSError, match=r"\+vunits=furlong is not a known linear unit"):
        CRS("+proj=longlat +datum=WGS84 +vunits=furlong")
    for text in ("+proj=geocent +datum=WGS84 +vto_meter=0.3048", "+proj=geocent +datum=WGS84 +vunits=us-ft"):
        with pytest.raises(CRSError, match="not supported on a geocentric CRS: its X, Y and Z are all lengths"):
            CRS(text)


# A PROJ string names no vertical datum: the text of a compound CRS's horizontal part with the unit of its
# heights places points as the compound CRS does, with heights in its unit both ways, but its heights are
# those of the ellipsoid, where the compound CRS's take the geoid model (GEOID18 here): NAD27 + NGVD29
# height (ftUS) (EPSG:7406) on the ellipsoid it names, NAD83 / California zone 1 (ftUS) + NAVD88 height
# (ftUS) (EPSG:8714) from WGS 84. So the compound CRS has no PROJ string, a depth's neither.
@pytest.mark.parametrize("code, horizontal, target, lon, lat", [
    (7406, 4267, "+proj=longlat +ellps=clrk66 +no_defs +type=crs", -100, 40),
    (8714, 2225, 4979, -122.5, 41),
])
def test_a_compound_crs_has_no_proj_string(grid_search_path, code, horizontal, target, lon, lat):
    (grid_search_path / "g2018u0.bin").write_bytes(US_GRID.gtx())
    compound = CRS(code)
    with pytest.raises(CRSError, match="has no PROJ string: a PROJ string's heights are ellipsoidal"):
        compound.to_proj4()
    written = CRS(CRS(horizontal).to_proj4().replace(" +no_defs", " +vunits=us-ft +no_defs"))
    assert written.axis_info[-1].unit_name == "US survey foot" or not written.is_geographic
    again = Transformer.from_crs(target, written, always_xy=True)
    if code == 7406:
        # NGVD29 heights, which VERTCON joins to NAVD88 heights, are no ellipsoidal heights: from a datum
        # the text alone names the compound CRS is refused, as NGVD29 height alone is. Its PROJ string's
        # heights are the ellipsoid's; between the two datums the ballpark moves no latitude or longitude.
        for vertical_or_compound in (5702, compound):
            with pytest.raises(ProjError, match="^no coordinate operation from .*: the dataset joins NGVD29 height "
                                                r"\(ftUS\) to other heights only by operations between vertical"):
                Transformer.from_crs(target, vertical_or_compound)
        x, y = lon, lat
    else:
        x, y, _ = Transformer.from_crs(target, compound, always_xy=True).transform(lon, lat, 100, errcheck=True)
    # 1 mm: 1e-8 degree is less than 1.2 mm; 0.003 ftUS is 0.9 mm.
    horizontal = 1e-8 if written.is_geographic else 3e-3
    assert again.transform(lon, lat, 100, errcheck=True)[:2] == pytest.approx((x, y), abs=horizontal)
    assert again.transform(lon, lat, 100, errcheck=True)[2] == pytest.approx(100 / US_FOOT, rel=1e-12)
    assert again.transform(x, y, 100 / US_FOOT, direction="INVERSE", errcheck=True)[:2] == pytest.approx(
        (lon, lat), abs=1e-8)
    assert again.transform(x, y, 100 / US_FOOT, direction="INVERSE", errcheck=True)[2] == pytest.approx(100, abs=1e-9)
    with pytest.raises(CRSError, match="has no PROJ string"):
        CRS(9290).to_proj4()


# An observation epoch is the time of every point: rates of 0.1 m a year over 2010 to 2020 move a point
# 1 m in X, the 15-parameter rates likewise; an unreadable epoch is refused.
def test_helmert_takes_the_observation_epoch():
    t = Transformer.from_pipeline("+proj=helmert +dx=0.1 +t_epoch=2010 +t_obs=2020")
    assert t.transform(4000000.0, 1000.0, 5000000.0) == pytest.approx((4000001.0, 1000.0, 5000000.0), abs=1e-9)
    assert t.transform([4000001.0], [0.0], [0.0], direction="INVERSE")[0][0] == pytest.approx(4000000.0, abs=1e-9)
    scale = Transformer.from_pipeline("+proj=helmert +ds=0.01 +dz=0.02 +t_epoch=2000 +t_obs=2010")
    x, y, z = scale.transform(4000000.0, 0.0, 5000000.0)
    assert (x, z) == pytest.approx((4000000.0 * (1 + 0.1e-6), 0.2 + 5000000.0 * (1 + 0.1e-6)), abs=1e-9)
    with pytest.raises(ProjError, match='"[+]t_obs=soon" does not read as a finite number'):
        Transformer.from_pipeline("+proj=helmert +dx=0.1 +t_epoch=2010 +t_obs=soon")


# A compound CRS has no PROJ string, whatever its parts: a PROJ string's heights are ellipsoidal, and the text
# it wrote (its horizontal part with "+vunits") read back with its gravity-related heights taken for them. A
# nested one, one of heights in two units and one whose horizontal part has a height of its own are refused
# alike.
def test_no_compound_crs_writes_a_proj_string():
    parts = {
        "nested": [CRS(9518).to_wkt(), CRS(5773).to_wkt()],
        "mixed": [CRS(9518).to_wkt(), CRS(8228).to_wkt()],
        "3D + height": [CRS(4979).to_wkt(), CRS(6360).to_wkt()],
    }
    for name, texts in parts.items():
        compound = CRS(f'COMPOUNDCRS["{name}",' + ",".join(texts) + "]")
        with pytest.raises(CRSError) as exc:
            compound.to_proj4()
        assert str(exc.value).startswith(f'the compound CRS "{name}" has no PROJ string: a PROJ string\'s heights '
                                         "are ellipsoidal")

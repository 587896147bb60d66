"""Values and axes never disagree: a projected CRS gives its values east-west first (the Krovak's southing
first), in the directions its axes state, and its axis_info and WKT say so. Checked against the method
formulas of IOGP Guidance Note 7-2 written out here."""

import math
import re

import pytest
from test_compound_heights import Grid
from test_epsg_database import WGS84, tm_forward
from test_epsg_methods import check_crs_and_its_texts, dms

from meridra import CRS, CRSError, Transformer

GRS80 = (6378137.0, 298.257222101)
ZACH1812 = (6376045.0, 310.0)
FERRO = dms(-17, -40)


def meridian_distance(phi, a, es):
    return a * ((1 - es / 4 - 3 * es**2 / 64 - 5 * es**3 / 256) * phi
                - (3 * es / 8 + 3 * es**2 / 32 + 45 * es**3 / 1024) * math.sin(2 * phi)
                + (15 * es**2 / 256 + 45 * es**3 / 1024) * math.sin(4 * phi)
                - 35 * es**3 / 3072 * math.sin(6 * phi))


def cassini_forward(lat, lon, ellipsoid, *, lat_origin, lon_origin, easting=0.0, northing=0.0):
    """Cassini-Soldner, guidance note 7-2 section 3.2.2: easting and northing of the method."""
    a, rf = ellipsoid
    f = 1 / rf
    es = f * (2 - f)
    phi = math.radians(lat)
    big_a = math.radians(lon - lon_origin) * math.cos(phi)
    t = math.tan(phi) ** 2
    c = es * math.cos(phi) ** 2 / (1 - es)
    nu = a / math.sqrt(1 - es * math.sin(phi) ** 2)
    x = (meridian_distance(phi, a, es) - meridian_distance(math.radians(lat_origin), a, es)
         + nu * math.tan(phi) * (big_a**2 / 2 + (5 - t + 6 * c) * big_a**4 / 24))
    return (easting + nu * (big_a - t * big_a**3 / 6 - (8 - t + 8 * c) * t * big_a**5 / 120), northing + x)


def test_the_cassini_formula_reproduces_the_published_example():
    # Guidance note 7-2: Trinidad 1903 / Trinidad Grid, 10 N 62 W is 66644.94, 82536.22 Clarke's links, on
    # the Clarke 1858 ellipsoid of 20926348 Clarke's feet (0.66 foot to the link).
    clarke1858_links = (20926348 / 0.66, 294.2606763692654)
    published = (66644.94, 82536.22)
    got = cassini_forward(10, -62, clarke1858_links, lat_origin=dms(10, 26, 30), lon_origin=dms(-61, -20),
                          easting=430000, northing=325000)
    assert got == pytest.approx(published, abs=0.01)
    assert Transformer.from_crs(4302, 30200, always_xy=True).transform(-62, 10) == pytest.approx(published, abs=0.01)


GUSTERBERG = dict(lat_origin=dms(48, 2, 18.47), lon_origin=dms(31, 48, 15.05))
ST_STEPHEN = dict(lat_origin=dms(48, 12, 31.54), lon_origin=dms(34, 2, 27.32))


@pytest.mark.parametrize("code, source, origin", [(8044, 8042, GUSTERBERG), (8045, 8043, ST_STEPHEN)])
def test_gusterberg_and_st_stephen_grids_count_west_and_south(code, source, origin):
    # The grids' values are the Cassini-Soldner easting and northing turned round: 0.3 degrees east and 0.2
    # north of the Gusterberg origin is westing -22275.30, southing -22275.77 (it gave +22275.30, +22275.77),
    # and on the origin's far side the sign made 63-82 km. Longitudes from Ferro, as the base CRS gives them.
    offsets = [(0.3, 0.2), (-0.9, -0.6), (1.1, 0.7), (-0.5, 0.8)]
    points = []
    for dlon, dlat in offsets:
        lon, lat = origin["lon_origin"] + dlon, origin["lat_origin"] + dlat
        easting, northing = cassini_forward(lat, lon, ZACH1812, **origin)
        points.append(((lon, lat), (-easting, -northing)))
    if code == 8044:
        assert points[0][1] == pytest.approx((-22275.30, -22275.77), abs=0.005)
    check_crs_and_its_texts(code, source, 9806, ["west", "south"], points, 1e-4)
    # Latitude first as the base CRS is, the grid's westing still first.
    (lon, lat), expected = points[1]
    assert Transformer.from_crs(source, code).transform(lat, lon) == pytest.approx(expected, abs=1e-4)
    # The same grid from Greenwich longitudes.
    t = Transformer.from_crs(CRS(f"+proj=longlat +a={ZACH1812[0]} +rf={ZACH1812[1]}"), code, always_xy=True)
    assert t.transform(lon + FERRO, lat) == pytest.approx(expected, abs=1e-4)


SWEREF99_TM = dict(lat0=0, lon0=15, k0=0.9996, fe=500000, fn=0)
SWEREF99_GEOGCS = ('GEOGCS["SWEREF99",DATUM["SWEREF99",SPHEROID["GRS 1980",6378137,298.257222101]],'
                   'PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]]')
SWEREF99_PROJECTION = ('PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],'
                       'PARAMETER["central_meridian",15],PARAMETER["scale_factor",0.9996],'
                       'PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1]')


def sweref99_wkt1(axes):
    return f'PROJCS["SWEREF99 TM",{SWEREF99_GEOGCS},{SWEREF99_PROJECTION}{axes}]'


def sweref99_wkt2(first, second):
    """EPSG:3006 as the dataset's WKT2 states it: northing, then easting."""
    return ('PROJCRS["SWEREF99 TM",BASEGEOGCRS["SWEREF99",DATUM["SWEREF99",ELLIPSOID["GRS 1980",6378137,'
            '298.257222101,LENGTHUNIT["metre",1]]],PRIMEM["Greenwich",0,ANGLEUNIT["degree",0.0174532925199433]],'
            'ID["EPSG",4619]],CONVERSION["SWEREF99 TM",METHOD["Transverse Mercator",ID["EPSG",9807]],'
            'PARAMETER["Latitude of natural origin",0,ANGLEUNIT["degree",0.0174532925199433],ID["EPSG",8801]],'
            'PARAMETER["Longitude of natural origin",15,ANGLEUNIT["degree",0.0174532925199433],ID["EPSG",8802]],'
            'PARAMETER["Scale factor at natural origin",0.9996,SCALEUNIT["unity",1],ID["EPSG",8805]],'
            'PARAMETER["False easting",500000,LENGTHUNIT["metre",1],ID["EPSG",8806]],'
            'PARAMETER["False northing",0,LENGTHUNIT["metre",1],ID["EPSG",8807]]],'
            f'CS[Cartesian,2],AXIS["{first[0]}",{first[1]},ORDER[1],LENGTHUNIT["metre",1]],'
            f'AXIS["{second[0]}",{second[1]},ORDER[2],LENGTHUNIT["metre",1]]]')


def turned(values, signs):
    return tuple(s * v for s, v in zip(signs, values))


@pytest.mark.parametrize("wkt, directions, signs", [
    # Northing first, as WKT1 and the dataset's WKT2 of EPSG:3006 state it: the values come easting first,
    # and the axes said north, east (the written WKT too).
    pytest.param(sweref99_wkt1(',AXIS["Northing",NORTH],AXIS["Easting",EAST]'), ["east", "north"], (1, 1),
                 id="wkt1-northing-first"),
    pytest.param(sweref99_wkt2(("northing (N)", "north"), ("easting (E)", "east")), ["east", "north"], (1, 1),
                 id="wkt2-northing-first"),
    pytest.param(sweref99_wkt1(',AXIS["Easting",EAST],AXIS["Northing",NORTH]'), ["east", "north"], (1, 1),
                 id="wkt1-easting-first"),
    pytest.param(sweref99_wkt1(""), ["east", "north"], (1, 1), id="wkt1-no-axes"),
    # A method without an orientation of its own under axes that count west or south: its values turned.
    pytest.param(sweref99_wkt1(',AXIS["Southing",SOUTH],AXIS["Westing",WEST]'), ["west", "south"], (-1, -1),
                 id="wkt1-southing-westing"),
    pytest.param(sweref99_wkt2(("westing (W)", "west"), ("northing (N)", "north")), ["west", "north"], (-1, 1),
                 id="wkt2-westing-northing"),
    pytest.param(sweref99_wkt2(("northing (N)", "north"), ("westing (W)", "west")), ["west", "north"], (-1, 1),
                 id="wkt2-northing-westing"),
])
def test_wkt_axes_say_how_the_values_come(wkt, directions, signs):
    crs = CRS(wkt)
    lon, lat = 16.2, 60.5
    expected = turned(tm_forward(lat, lon, GRS80, **SWEREF99_TM), signs)
    back = CRS(crs.to_wkt())
    for each in (crs, back, CRS(crs.to_wkt("WKT1_GDAL")), CRS(crs.to_proj4())):
        assert [a.direction for a in each.axis_info] == directions
        t = Transformer.from_crs(4619, each, always_xy=True)
        assert t.transform(lon, lat) == pytest.approx(expected, abs=1e-4)
        assert t.transform(*expected, direction="INVERSE") == pytest.approx((lon, lat), abs=1e-9)
    # The written WKT lists the axes in the order the values come.
    written = crs.to_wkt()
    assert written.index(f",{directions[0]},") < written.index(f",{directions[1]},")


SWEREF99_TM_TEXT = "+proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000 +y_0=0 +ellps=GRS80"


@pytest.mark.parametrize("axis, directions, order, signs", [
    ("neu", ["north", "east"], (1, 0), (1, 1)),
    ("nwu", ["north", "west"], (1, 0), (1, -1)),
    ("swu", ["south", "west"], (1, 0), (-1, -1)),
    ("snu", None, None, None),
    ("enu", ["east", "north"], (0, 1), (1, 1)),
    ("esu", ["east", "south"], (0, 1), (1, -1)),
    ("wnu", ["west", "north"], (0, 1), (-1, 1)),
])
def test_a_proj_axis_order_reads_back_from_its_wkt(axis, directions, order, signs):
    # A PROJ string's "+axis=neu" gives the northing first, but its WKT read back easting first: a WKT
    # reader takes a projected CRS's values east-west first whatever order the text lists (EPSG:3006's
    # dataset text lists northing, easting). The text is now the CRS derived from its easting-first self by
    # the axis order reversal (EPSG method 9843), which reads back in the CRS's own order.
    text = f"{SWEREF99_TM_TEXT} +axis={axis}"
    if directions is None:
        with pytest.raises(CRSError):
            CRS(text)
        return
    lon, lat = 16.2, 60.5
    easting_northing = tm_forward(lat, lon, GRS80, **SWEREF99_TM)
    expected = tuple(signs[i] * easting_northing[order[i]] for i in range(2))
    crs = CRS(text)
    written = crs.to_wkt()
    assert written.startswith("DERIVEDPROJCRS[" if order == (1, 0) else "PROJCRS[")
    back = CRS(written)
    again = CRS(back.to_wkt())
    geographic = CRS("+proj=longlat +ellps=GRS80")
    for each in (crs, back, again, CRS(crs.to_proj4()), CRS(back.to_proj4())):
        assert [a.direction for a in each.axis_info] == directions
        assert each.is_projected and each == crs
        t = Transformer.from_crs(geographic, each, always_xy=True)
        assert t.transform(lon, lat) == pytest.approx(expected, abs=1e-4)
        assert t.transform(*expected, direction="INVERSE") == pytest.approx((lon, lat), abs=1e-9)


def test_a_derived_projected_crs_by_axis_order_reversal_is_read_in_its_own_order():
    # Another writer's text of the same kind: the base's values reversed, by the method's code alone.
    base = sweref99_wkt2(("easting (E)", "east"), ("northing (N)", "north"))
    base = base[:base.index(",CS[Cartesian,2]")].replace("PROJCRS[", "BASEPROJCRS[", 1) + "]"
    text = (f'DERIVEDPROJCRS["SWEREF99 TM (N,E)",{base},DERIVINGCONVERSION["swap",METHOD["axis order change",'
            'ID["EPSG",9843]]],CS[Cartesian,2],AXIS["northing (N)",north,ORDER[1],LENGTHUNIT["metre",1]],'
            'AXIS["easting (E)",east,ORDER[2],LENGTHUNIT["metre",1]],ID["EPSG",1234567]]')
    crs = CRS(text)
    assert [a.direction for a in crs.axis_info] == ["north", "east"]
    assert crs.name == "SWEREF99 TM (N,E)" and crs.is_projected
    easting, northing = tm_forward(60.5, 16.2, GRS80, **SWEREF99_TM)
    t = Transformer.from_crs(4619, crs, always_xy=True)
    assert t.transform(16.2, 60.5) == pytest.approx((northing, easting), abs=1e-4)


def bonne_south_wkt2(first, second):
    """Lisbon 1890 / Portugal Bonne New (EPSG:5017) in the dataset's order of axes, southing first."""
    return ('PROJCRS["Lisbon 1890 / Portugal Bonne New",BASEGEOGCRS["Lisbon 1890",DATUM["Lisbon 1890",'
            'ELLIPSOID["Bessel 1841",6377397.155,299.1528128,LENGTHUNIT["metre",1]]],'
            'PRIMEM["Greenwich",0,ANGLEUNIT["degree",0.0174532925199433]]],'
            'CONVERSION["Portugal Bonne New",METHOD["Bonne (South Orientated)",ID["EPSG",9828]],'
            'PARAMETER["Latitude of natural origin",39.6666666666667,ANGLEUNIT["degree",0.0174532925199433]],'
            'PARAMETER["Longitude of natural origin",-8.13190611111111,ANGLEUNIT["degree",0.0174532925199433]],'
            'PARAMETER["False easting",0,LENGTHUNIT["metre",1]],PARAMETER["False northing",0,LENGTHUNIT["metre",1]]],'
            f'CS[Cartesian,2],AXIS["{first[0]}",{first[1]},ORDER[1],LENGTHUNIT["metre",1]],'
            f'AXIS["{second[0]}",{second[1]},ORDER[2],LENGTHUNIT["metre",1]]]')


def test_a_south_orientated_method_in_the_datasets_axis_order():
    # The method gives westing, southing; its text lists southing first. The axes said south, west.
    crs = CRS(bonne_south_wkt2(("southing (X)", "south"), ("westing (Y)", "west")))
    assert [a.direction for a in crs.axis_info] == ["west", "south"]
    reference = Transformer.from_crs(4666, 5017, always_xy=True)
    t = Transformer.from_crs(4666, crs, always_xy=True)
    for lon, lat in [(-9.14, 38.71), (-8.61, 41.15), (-7.9, 37.0)]:
        assert t.transform(lon, lat) == pytest.approx(reference.transform(lon, lat), abs=1e-6)
    assert [a.direction for a in CRS(5017).axis_info] == ["west", "south"]


def with_axes(wkt, first, second):
    """The WKT2 of a CRS with its two map axes stated otherwise."""
    head = wkt[:wkt.index("CS[Cartesian,2]")]
    tail = wkt[wkt.index("USAGE["):]
    return (head + f'CS[Cartesian,2],AXIS["{first[0]}",{first[1]},ORDER[1],LENGTHUNIT["metre",1]],'
            f'AXIS["{second[0]}",{second[1]},ORDER[2],LENGTHUNIT["metre",1]],' + tail)


@pytest.mark.parametrize("code, base, first, second, reference, directions, points", [
    # The Krovak gives southing, westing; stated as easting, northing (as GDAL states it) it is the north-
    # orientated Krovak, whose values are the westing and southing turned round.
    (5513, 4156, ("X", "south"), ("Y", "west"), 5513, ["south", "west"], [(15.47, 49.82), (16.85, 50.21)]),
    (5513, 4156, ("Y", "west"), ("X", "south"), 5513, ["south", "west"], [(15.47, 49.82), (16.85, 50.21)]),
    (5513, 4156, ("E", "east"), ("N", "north"), 5514, ["east", "north"], [(15.47, 49.82), (16.85, 50.21)]),
    # The Transverse Mercator (South Orientated) in the other order.
    (2046, 4148, ("S", "south"), ("W", "west"), 2046, ["west", "south"], [(15.2, -26.1), (16.1, -29.0)]),
])
def test_a_method_of_its_own_orientation_under_stated_axes(code, base, first, second, reference, directions,
                                                           points):
    crs = CRS(with_axes(CRS(code).to_wkt(), first, second))
    assert [a.direction for a in crs.axis_info] == [a.direction for a in CRS(reference).axis_info] == directions
    ours, theirs = (Transformer.from_crs(base, c, always_xy=True) for c in (crs, reference))
    for lon, lat in points:
        assert ours.transform(lon, lat) == pytest.approx(theirs.transform(lon, lat), abs=1e-6)


def test_the_tm_south_orientated_stated_as_easting_northing_turns_its_values():
    # Guidance note 7-2's Lo29 point, stated in easting and northing: the JHS easting and northing.
    crs = CRS(with_axes(CRS(2053).to_wkt(), ("E", "east"), ("N", "north")))
    assert [a.direction for a in crs.axis_info] == ["east", "north"]
    lat, lon = dms(-25, -43, -55.302), dms(28, 16, 57.479)
    expected = tm_forward(lat, lon, WGS84, lat0=0, lon0=29, k0=1.0, fe=0, fn=0)
    assert Transformer.from_crs(4148, crs, always_xy=True).transform(lon, lat) == pytest.approx(expected, abs=1e-4)


GEOCENTRIC = ('GEODCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,298.257223563,'
              'LENGTHUNIT["metre",1]]],PRIMEM["Greenwich",0,ANGLEUNIT["degree",0.0174532925199433]],'
              'CS[Cartesian,3],AXIS["(X)",geocentricX,ORDER[1],LENGTHUNIT["metre",1]],'
              'AXIS["(Y)",geocentricY,ORDER[2],LENGTHUNIT["metre",1]],'
              'AXIS["(Z)",geocentricZ,ORDER[3],LENGTHUNIT["metre",1]]]')
HEIGHT = 'VERTCRS["h",VDATUM["v"],CS[vertical,1],AXIS["gravity-related height (H)",up,LENGTHUNIT["metre",1]]]'


def geocentric_of(lat, lon, h, a=6378137.0, rf=298.257223563):
    es = (2 - 1 / rf) / rf
    phi, lam = math.radians(lat), math.radians(lon)
    nu = a / math.sqrt(1 - es * math.sin(phi) ** 2)
    return ((nu + h) * math.cos(phi) * math.cos(lam), (nu + h) * math.cos(phi) * math.sin(lam),
            (nu * (1 - es) + h) * math.sin(phi))


def test_a_compound_led_by_a_geocentric_crs_keeps_x_y_z_in_order():
    # X and Y were exchanged on the way in and out, and a point from a geographic 3D CRS kept its height
    # where the geocentric Z belongs.
    compound = CRS(f'COMPOUNDCRS["geocentric and height",{GEOCENTRIC},{HEIGHT}]')
    assert [a.direction for a in compound.axis_info][:3] == ["geocentricX", "geocentricY", "geocentricZ"]
    xyz = geocentric_of(20.0, 10.0, 30.0)
    for target in (4978, CRS(GEOCENTRIC)):
        t = Transformer.from_crs(compound, target)
        assert t.transform(*xyz) == pytest.approx(xyz, abs=1e-9)
        assert t.transform(*xyz, direction="INVERSE") == pytest.approx(xyz, abs=1e-9)
    assert Transformer.from_crs(4979, compound).transform(20.0, 10.0, 30.0) == pytest.approx(xyz, abs=1e-6)
    assert Transformer.from_crs(4979, compound, always_xy=True).transform(10.0, 20.0, 30.0) == pytest.approx(
        xyz, abs=1e-6)
    assert Transformer.from_crs(compound, 4979).transform(*xyz) == pytest.approx((20.0, 10.0, 30.0), abs=1e-6)


LONGITUDE_FIRST = ('GEOGCRS["WGS 84 (lon, lat)",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,'
                   '298.257223563]],CS[ellipsoidal,2],AXIS["lon",east],AXIS["lat",north],'
                   'ANGLEUNIT["degree",0.0174532925199433]]')


def test_a_longitude_first_geographic_crs_keeps_its_order_in_its_proj_string():
    # Its PROJ string read back latitude first: 9 E 48 N went to UTM as 48 E 9 N. "+axis=enu" says so now, and
    # a CRS string reads it (it was dropped).
    crs = CRS(LONGITUDE_FIRST)
    assert crs.to_proj4() == "+proj=longlat +datum=WGS84 +axis=enu +no_defs +type=crs"
    expected = tm_forward(48.0, 9.0, WGS84, lat0=0, lon0=9, k0=0.9996, fe=500000, fn=0)
    for each in (crs, CRS(crs.to_proj4()), CRS("+proj=longlat +datum=WGS84 +axis=enu")):
        assert [a.direction for a in each.axis_info] == ["east", "north"]
        assert Transformer.from_crs(each, 32632).transform(9.0, 48.0) == pytest.approx(expected, abs=1e-3)
    assert [a.direction for a in CRS("+proj=longlat +datum=WGS84 +axis=neu").axis_info] == ["north", "east"]


# The dataset's "(lon-lat)" CRSs (ETRS89-FRA [RGF93 v1] (lon-lat), EPSG:7084 and 7042; RGNC15 (lon-lat),
# EPSG:10312) state longitude first: from the CRS of the same datum latitude first the values are the same,
# in the other order. They were latitude first, so a point in the dataset's order had its two values
# exchanged.
@pytest.mark.parametrize("code, base, height", [(7084, 4171, None), (7042, 4965, 80.0), (10312, 10310, None)])
def test_a_longitude_first_crs_of_the_dataset_takes_longitude_first(code, base, height):
    crs = CRS.from_epsg(code)
    assert [a.direction for a in crs.axis_info][:2] == ["east", "north"]
    west, south, east, north = crs.area_of_use
    lon, lat = (west + east) / 2, (south + north) / 2
    point = (lat, lon) if height is None else (lat, lon, height)
    want = (lon, lat) if height is None else (lon, lat, height)
    assert Transformer.from_crs(base, crs).transform(*point) == pytest.approx(want, abs=1e-9)
    assert Transformer.from_crs(crs, base).transform(*want) == pytest.approx(point, abs=1e-9)
    assert CRS(crs.to_wkt()).axis_info[0].direction == "east"


# RGNC15 (lon-lat) + NGNC08 height (EPSG:10318) from RGNC15 (EPSG:10309, latitude first): longitude,
# latitude and H = h - N, N read from a synthetic RANC15.tac (RGNC15 to NGNC08 height (1)) under the CRS's own
# order, and back.
def test_the_compound_crs_on_a_longitude_first_crs_takes_longitude_first(grid_search_path):
    grid = Grid(-24.0, 162.0, 0.5, 13, 13)
    (grid_search_path / "RANC15.tac").write_bytes(grid.gtx())
    lon, lat, h = 165.5, -21.5, 100.0
    assert [a.direction for a in CRS.from_epsg(10318).axis_info] == ["east", "north", "up"]
    want = (lon, lat, h - grid.height(lon, lat))
    forward = Transformer.from_crs(10309, 10318)
    assert forward.transform(lat, lon, h, errcheck=True) == pytest.approx(want, abs=1e-9)
    assert Transformer.from_crs(10318, 10309).transform(*want, errcheck=True) == pytest.approx((lat, lon, h), abs=1e-9)


@pytest.mark.parametrize("text, message", [
    # Dropped, these gave other values than they said: latitude and longitude unturned, metres for km, a
    # height turned down while its axis said up.
    ("+proj=longlat +datum=WGS84 +axis=wsu", '"+axis=wsu" is not supported on a geographic CRS'),
    ("+proj=longlat +datum=WGS84 +axis=ned", '"+axis=ned" is not supported on a geographic CRS'),
    ("+proj=geocent +datum=WGS84 +units=km", "other than metres is not supported on a geocentric CRS"),
    ("+proj=geocent +datum=WGS84 +to_meter=1000", "other than metres is not supported on a geocentric CRS"),
    ("+proj=geocent +datum=WGS84 +axis=neu", '"+axis=neu" is not supported on a geocentric CRS'),
    ("+proj=utm +zone=32 +datum=WGS84 +axis=end", '"+axis=end" is not supported on a projected CRS'),
])
def test_axis_and_unit_parameters_a_crs_string_cannot_hold_are_refused(text, message):
    with pytest.raises(CRSError, match=re.escape(message)):
        CRS(text)

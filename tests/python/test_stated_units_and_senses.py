"""Every unit and direction a CRS text states reaches the transformation. A WKT1 GEOCCS with
UNIT["kilometre",1000] (and a WKT2 geodetic CRS with LENGTHUNIT["kilometre",1000]) was read and transformed in
metres, every value 1000 times off, and was equal to EPSG:4978; a geographic CRS whose latitude counts south
or longitude west, and a geographic 3D CRS whose height counts down, were transformed as if they counted
north, east and up. Each kind of CRS in WKT1 and WKT2, in each unit, is held here to the same CRS in metres or
degrees, whose values the test turns into the stated unit and sense itself."""
import math

import pytest

from meridra import CRS, CRSError, Transformer
from test_datum_shifts import WGS84, geocentric

DEGREE = "0.0174532925199433"
DATUM1 = 'DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]]'
DATUM2 = 'DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,298.257223563,LENGTHUNIT["metre",1]]]'
PRIMEM2 = f'PRIMEM["Greenwich",0,ANGLEUNIT["degree",{DEGREE}]]'

# A unit's name and size in metres or radians.
LENGTHS = [("metre", 1.0), ("kilometre", 1000.0), ("foot", 0.3048), ("US survey foot", 1200 / 3937)]
ANGLES = [("degree", math.pi / 180), ("grad", math.pi / 200), ("radian", 1.0), ("arc-second", math.pi / 648000)]


def number(value):
    return repr(float(value))


def geoccs(unit, size):
    return (f'GEOCCS["geocentric",{DATUM1},PRIMEM["Greenwich",0],UNIT["{unit}",{number(size)}],'
            'AXIS["Geocentric X",OTHER],AXIS["Geocentric Y",EAST],AXIS["Geocentric Z",NORTH]]')


def geodcrs(unit, size, in_axes):
    axis_unit = f',LENGTHUNIT["{unit}",{number(size)}]' if in_axes else ""
    cs_unit = "" if in_axes else f',LENGTHUNIT["{unit}",{number(size)}]'
    return (f'GEODCRS["geocentric",{DATUM2},{PRIMEM2},CS[Cartesian,3],AXIS["(X)",geocentricX{axis_unit}],'
            f'AXIS["(Y)",geocentricY{axis_unit}],AXIS["(Z)",geocentricZ{axis_unit}]{cs_unit}]')


def vert_cs(unit, size):
    return (f'VERT_CS["NAVD88 height",VERT_DATUM["North American Vertical Datum 1988",2005],'
            f'UNIT["{unit}",{number(size)}],AXIS["Gravity-related height",UP]]')


def vertcrs(unit, size, in_axes):
    unit_node = f'LENGTHUNIT["{unit}",{number(size)}]'
    return (f'VERTCRS["NAVD88 height",VDATUM["North American Vertical Datum 1988"],CS[vertical,1],'
            f'AXIS["gravity-related height (H)",up{"," + unit_node if in_axes else ""}]'
            f'{"" if in_axes else "," + unit_node}]')


def geographic_3d_height(unit, size):
    return (f'GEOGCRS["WGS 84 3D",{DATUM2},{PRIMEM2},CS[ellipsoidal,3],'
            f'AXIS["latitude",north,ANGLEUNIT["degree",{DEGREE}]],AXIS["longitude",east,ANGLEUNIT["degree",{DEGREE}]],'
            f'AXIS["ellipsoidal height",up,LENGTHUNIT["{unit}",{number(size)}]]]')


def compd_cs_height(unit, size):
    return (f'COMPD_CS["WGS 84 3D",GEOGCS["WGS 84",{DATUM1},PRIMEM["Greenwich",0],UNIT["degree",{DEGREE}]],'
            f'VERT_CS["ellipsoidal height",VERT_DATUM["Ellipsoid",2002],UNIT["{unit}",{number(size)}],'
            'AXIS["Up",UP]]]')


def geogcs(unit, size):
    return f'GEOGCS["WGS 84",{DATUM1},PRIMEM["Greenwich",0],UNIT["{unit}",{number(size)}]]'


def geogcrs(unit, size, in_axes):
    unit_node = f'ANGLEUNIT["{unit}",{number(size)}]'
    inner = "," + unit_node if in_axes else ""
    return (f'GEOGCRS["WGS 84",{DATUM2},{PRIMEM2},CS[ellipsoidal,2],AXIS["latitude",north{inner}],'
            f'AXIS["longitude",east{inner}]{"" if in_axes else "," + unit_node}]')


def projcs(unit, size):
    # UTM zone 32N with its false easting stated in the unit, as WKT1 states it.
    return (f'PROJCS["UTM 32N",{geogcs("degree", math.pi / 180)},PROJECTION["Transverse_Mercator"],'
            'PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],PARAMETER["scale_factor",0.9996],'
            f'PARAMETER["false_easting",{number(500000 / size)}],PARAMETER["false_northing",0],'
            f'UNIT["{unit}",{number(size)}]]')


def projcrs(unit, size):
    length = f'LENGTHUNIT["{unit}",{number(size)}]'
    angle = f'ANGLEUNIT["degree",{DEGREE}]'
    return (f'PROJCRS["UTM 32N",BASEGEOGCRS["WGS 84",{DATUM2},{PRIMEM2}],CONVERSION["UTM 32N",'
            f'METHOD["Transverse Mercator"],PARAMETER["Latitude of natural origin",0,{angle}],'
            f'PARAMETER["Longitude of natural origin",9,{angle}],'
            'PARAMETER["Scale factor at natural origin",0.9996,SCALEUNIT["unity",1]],'
            f'PARAMETER["False easting",{number(500000 / size)},{length}],PARAMETER["False northing",0,{length}]],'
            f'CS[Cartesian,2],AXIS["(E)",east,{length}],AXIS["(N)",north,{length}]]')


# Each case: the text of a unit, the CRS points come from, the point (its own values), and which values of
# the result are in the text's unit: those the test divides by the unit's size, from the result in metres or
# radians of the same text in metres or radians.
LENGTH_CASES = {
    "WKT1 GEOCCS": (geoccs, 4979, (9.0, 48.0, 100.0), (0, 1, 2)),
    "WKT2 geodetic CRS, unit of the CS": (lambda u, s: geodcrs(u, s, False), 4979, (9.0, 48.0, 100.0), (0, 1, 2)),
    "WKT2 geodetic CRS, units of the axes": (lambda u, s: geodcrs(u, s, True), 4979, (9.0, 48.0, 100.0), (0, 1, 2)),
    "WKT1 VERT_CS": (vert_cs, 5703, (-100.0, 40.0, 10.0), (2,)),
    "WKT2 VERTCRS, unit of the axis": (lambda u, s: vertcrs(u, s, True), 5703, (-100.0, 40.0, 10.0), (2,)),
    "WKT2 VERTCRS, unit of the CS": (lambda u, s: vertcrs(u, s, False), 5703, (-100.0, 40.0, 10.0), (2,)),
    "WKT2 geographic 3D height": (geographic_3d_height, 4979, (9.0, 48.0, 100.0), (2,)),
    "WKT1 COMPD_CS of ellipsoidal heights": (compd_cs_height, 4979, (9.0, 48.0, 100.0), (2,)),
    "WKT1 PROJCS": (projcs, 4326, (9.5, 48.0), (0, 1)),
    "WKT2 PROJCRS": (projcrs, 4326, (9.5, 48.0), (0, 1)),
}
ANGLE_CASES = {
    "WKT1 GEOGCS": (geogcs, 4326, (9.0, 48.0), (0, 1)),
    "WKT2 GEOGCRS, unit of the CS": (lambda u, s: geogcrs(u, s, False), 4326, (9.0, 48.0), (0, 1)),
    "WKT2 GEOGCRS, units of the axes": (lambda u, s: geogcrs(u, s, True), 4326, (9.0, 48.0), (0, 1)),
}


def transformed(source, target, point):
    return Transformer.from_crs(source, target, always_xy=True).transform(*point)


@pytest.mark.parametrize("case, unit", [pytest.param(c, u, id=f"{c} in {u[0]}")
                                        for cases, units in ((LENGTH_CASES, LENGTHS), (ANGLE_CASES, ANGLES))
                                        for c in cases for u in units])
def test_every_stated_unit_reaches_the_transform(case, unit):
    make, source, point, scaled = {**LENGTH_CASES, **ANGLE_CASES}[case]
    name, size = unit
    base = "radian" if case in ANGLE_CASES else "metre"
    in_base = transformed(source, make(base, 1.0), point)
    want = [v / size if i in scaled else v for i, v in enumerate(in_base)]
    got = transformed(source, make(name, size), point)
    assert got == pytest.approx(want, rel=1e-12, abs=1e-9)
    back = Transformer.from_crs(make(name, size), source, always_xy=True).transform(*got)
    assert back == pytest.approx(point, rel=1e-9, abs=1e-7)


def test_geocentric_kilometres_against_the_formula():
    lon, lat, h = 9.0, 48.0, 100.0
    want = [v / 1000 for v in geocentric(lon, lat, WGS84, h)]
    for text in (geoccs("kilometre", 1000), geodcrs("kilometre", 1000, False), geodcrs("kilometre", 1000, True)):
        assert transformed(4979, text, (lon, lat, h)) == pytest.approx(want, abs=1e-9)
        crs = CRS(text)
        assert [a.unit_name for a in crs.axis_info] == ["kilometre"] * 3
        assert crs != CRS(4978) and crs.to_epsg() is None
        # Stamped with the code of the CRS in metres, it is still not that code.
        stamped = CRS(text[:-1] + ',AUTHORITY["EPSG","4978"]]' if text.startswith("GEOCCS") else
                      text[:-1] + ',ID["EPSG",4978]]')
        assert stamped.to_epsg() is None and repr(stamped) == 'CRS("geocentric")'
        for written in (crs.to_wkt(), crs.to_wkt("WKT1_GDAL"), crs.to_wkt("WKT2_2015")):
            assert CRS(written) == crs
            assert transformed(4979, written, (lon, lat, h)) == pytest.approx(want, abs=1e-9)
        with pytest.raises(CRSError, match="kilometre"):
            crs.to_proj4()


def geographic_senses(latitude, longitude, height=None, longitude_first=False, wkt1=False):
    """WGS 84 with its latitude counted `latitude` (north or south), its longitude `longitude` (east or west),
    and an ellipsoidal height counted `height` (up or down) where one is given."""
    if wkt1:
        axes = [f'AXIS["Latitude",{latitude.upper()}]', f'AXIS["Longitude",{longitude.upper()}]']
        if longitude_first:
            axes.reverse()
        if height:
            axes.append(f'AXIS["Ellipsoidal height",{height.upper()}]')
        return f'GEOGCS["WGS 84",{DATUM1},PRIMEM["Greenwich",0],UNIT["degree",{DEGREE}],{",".join(axes)}]'
    angle = f'ANGLEUNIT["degree",{DEGREE}]'
    axes = [f'AXIS["latitude",{latitude},{angle}]', f'AXIS["longitude",{longitude},{angle}]']
    if longitude_first:
        axes.reverse()
    if height:
        axes.append(f'AXIS["ellipsoidal height",{height},LENGTHUNIT["metre",1]]')
    return (f'GEOGCRS["WGS 84",{DATUM2},{PRIMEM2},CS[ellipsoidal,{3 if height else 2}],{",".join(axes)}]')


SENSES = [(lat, lon, first, wkt1) for lat in ("north", "south") for lon in ("east", "west")
          for first in (False, True) for wkt1 in (False, True)]


@pytest.mark.parametrize("latitude, longitude, longitude_first, wkt1", SENSES)
def test_geographic_axes_count_the_way_they_point(latitude, longitude, longitude_first, wkt1):
    text = geographic_senses(latitude, longitude, longitude_first=longitude_first, wkt1=wkt1)
    lon, lat = 9.0, 48.0
    own = [lat * (-1 if latitude == "south" else 1), lon * (-1 if longitude == "west" else 1)]
    if longitude_first:
        own.reverse()
    t = Transformer.from_crs(4326, text)
    single = t.transform(lat, lon)
    assert single == pytest.approx(own, abs=1e-12)
    assert Transformer.from_crs(text, 4326).transform(*own) == pytest.approx((lat, lon), abs=1e-12)
    # Batch and single points alike.
    assert [list(v) for v in t.transform([lat, lat], [lon, lon])] == [[single[0]] * 2, [single[1]] * 2]
    crs = CRS(text)
    plain = latitude == "north" and longitude == "east"
    assert (crs == CRS("+proj=longlat +datum=WGS84" + (" +axis=enu" if longitude_first else ""))) == plain
    # A stamp is trusted for the order of the axes, not for their senses.
    stamped = CRS(text[:-1] + (',AUTHORITY["EPSG","4326"]]' if wkt1 else ',ID["EPSG",4326]]'))
    assert (stamped.to_epsg() == 4326) == plain
    assert crs.to_epsg() == (4326 if plain and not longitude_first else None)
    for written in (crs.to_wkt(), crs.to_wkt("WKT1_GDAL")):
        back = CRS(written)
        assert back == crs
        assert Transformer.from_crs(4326, back).transform(lat, lon) == pytest.approx(own, abs=1e-12)
    if plain:
        assert CRS(crs.to_proj4()) == crs
    else:
        with pytest.raises(CRSError, match="counted (south|west)"):
            crs.to_proj4()


@pytest.mark.parametrize("wkt1", [False, True])
def test_a_height_counted_down_is_a_depth(wkt1):
    text = geographic_senses("north", "east", height="down", wkt1=wkt1)
    assert [a.direction for a in CRS(text).axis_info] == ["north", "east", "down"]
    assert Transformer.from_crs(4979, text).transform(48.0, 9.0, 100.0) == pytest.approx((48.0, 9.0, -100.0))
    assert Transformer.from_crs(text, 4979).transform(48.0, 9.0, -100.0) == pytest.approx((48.0, 9.0, 100.0))
    assert CRS(text) != CRS(4979)
    assert CRS(CRS(text).to_wkt()) == CRS(text) == CRS(CRS(text).to_wkt("WKT1_GDAL"))

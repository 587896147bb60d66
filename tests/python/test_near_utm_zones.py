"""A transverse Mercator whose numbers are a hair off a UTM zone's computes with its own numbers, in every
text form, and is identified as the zone only by the rule the README states: each number rounds to the
zone's at the digits the dataset writes it with (a false origin to the millimetre, a scale factor to nine
decimals) and the two place every point of the zone's area within a millimetre. The WKT readers took a central meridian within 1e-6 degree of a zone's or a scale
within 1e-9 of 0.9996 for the zone itself: a meridian 9e-7 degree off placed points 6.8 cm from the text's
own projection, a scale 9.9e-10 off 5 mm, and to_epsg gave the zone. The expected shift is computed here by
the transverse Mercator series, as the difference between the text's numbers and the zone's, which leaves
the series' own truncation out of the comparison."""

import pytest
from test_epsg_database import WGS84, tm_forward

from meridra import CRS, Transformer

# (longitude, latitude) in and about zone 31, north and south.
NORTH_POINTS = [(3.0, 0.5), (1.2, 45.0), (5.9, 61.5), (0.3, 79.0), (4.4, 30.0)]
SOUTH_POINTS = [(3.0, -0.5), (1.2, -45.0), (5.9, -61.5), (4.4, -30.0)]
ZONE_31 = dict(lat0=0.0, lon0=3.0, k0=0.9996, fe=500000.0, fn=0.0)
ZONE_31_SOUTH = dict(ZONE_31, fn=10000000.0)


def wkt1(p, name="WGS 84 / TM near zone 31"):
    return (f'PROJCS["{name}",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,'
            f'AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],'
            f'UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]],'
            f'PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",{p["lat0"]!r}],'
            f'PARAMETER["central_meridian",{p["lon0"]!r}],PARAMETER["scale_factor",{p["k0"]!r}],'
            f'PARAMETER["false_easting",{p["fe"]!r}],PARAMETER["false_northing",{p["fn"]!r}],'
            f'UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH]]')


def esri(p):
    return ('PROJCS["WGS_1984_TM_near_Zone_31",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",'
            'SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],'
            'UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],'
            f'PARAMETER["False_Easting",{p["fe"]!r}],PARAMETER["False_Northing",{p["fn"]!r}],'
            f'PARAMETER["Central_Meridian",{p["lon0"]!r}],PARAMETER["Scale_Factor",{p["k0"]!r}],'
            f'PARAMETER["Latitude_Of_Origin",{p["lat0"]!r}],UNIT["Meter",1.0]]')


def wkt2(p):
    def parameter(name, value, unit, code):
        units = {"angle": 'ANGLEUNIT["degree",0.0174532925199433]', "scale": 'SCALEUNIT["unity",1]',
                 "length": 'LENGTHUNIT["metre",1]'}
        return f'PARAMETER["{name}",{value!r},{units[unit]},ID["EPSG",{code}]]'

    return ('PROJCRS["WGS 84 / TM near zone 31",BASEGEOGCRS["WGS 84",DATUM["World Geodetic System 1984",'
            'ELLIPSOID["WGS 84",6378137,298.257223563,LENGTHUNIT["metre",1]]],'
            'PRIMEM["Greenwich",0,ANGLEUNIT["degree",0.0174532925199433]]],'
            'CONVERSION["TM near zone 31",METHOD["Transverse Mercator",ID["EPSG",9807]],'
            + ",".join([parameter("Latitude of natural origin", p["lat0"], "angle", 8801),
                        parameter("Longitude of natural origin", p["lon0"], "angle", 8802),
                        parameter("Scale factor at natural origin", p["k0"], "scale", 8805),
                        parameter("False easting", p["fe"], "length", 8806),
                        parameter("False northing", p["fn"], "length", 8807)])
            + '],CS[Cartesian,2],AXIS["easting (E)",east,ORDER[1],LENGTHUNIT["metre",1]],'
            'AXIS["northing (N)",north,ORDER[2],LENGTHUNIT["metre",1]]]')


def proj_string(p):
    return (f'+proj=tmerc +lat_0={p["lat0"]!r} +lon_0={p["lon0"]!r} +k={p["k0"]!r} +x_0={p["fe"]!r} '
            f'+y_0={p["fn"]!r} +datum=WGS84 +units=m +no_defs')


FORMS = [pytest.param(f, id=f.__name__) for f in (wkt1, esri, wkt2, proj_string)]

# (the text's numbers, the zone's, the zone's code when the difference is within the dataset's rounding)
NEAR_ZONES = [
    pytest.param(dict(ZONE_31, lon0=3.0000009), ZONE_31, None, id="meridian-9e-7-degree"),
    pytest.param(dict(ZONE_31, lon0=2.9999995), ZONE_31, None, id="meridian-5e-7-degree-west"),
    pytest.param(dict(ZONE_31, k0=0.99960000099), ZONE_31, None, id="scale-9.9e-10"),
    # Within the rounding of the ninth decimal, but 3.7 mm from the zone at 84 N: the rounding does not hold.
    pytest.param(dict(ZONE_31, k0=0.9995999996), ZONE_31, None, id="scale-4e-10-3.7-mm-at-84-north"),
    pytest.param(dict(ZONE_31, k0=0.99960000008), ZONE_31, 32631, id="scale-8e-11-0.75-mm-at-84-north"),
    pytest.param(dict(ZONE_31, lat0=5e-7), ZONE_31, None, id="latitude-of-origin-5e-7-degree"),
    pytest.param(dict(ZONE_31, fe=500000.0004), ZONE_31, 32631, id="false-easting-0.4-mm-within-rounding"),
    pytest.param(dict(ZONE_31, fe=500000.0009), ZONE_31, None, id="false-easting-0.9-mm"),
    pytest.param(dict(ZONE_31_SOUTH, fn=9999999.9996), ZONE_31_SOUTH, 32731, id="south-false-northing-0.4-mm"),
    pytest.param(dict(ZONE_31_SOUTH, lon0=3.0000009), ZONE_31_SOUTH, None, id="south-meridian-9e-7-degree"),
]


def points_of(zone):
    return SOUTH_POINTS if zone["fn"] else NORTH_POINTS


@pytest.mark.parametrize("form", FORMS)
@pytest.mark.parametrize("stated, zone, code", NEAR_ZONES)
def test_a_text_near_a_zone_computes_with_its_own_numbers(form, stated, zone, code):
    crs = CRS(form(stated))
    zone_crs = CRS(32731 if zone["fn"] else 32631)
    own = Transformer.from_crs(4326, crs, always_xy=True)
    of_zone = Transformer.from_crs(4326, zone_crs, always_xy=True)
    for lon, lat in points_of(zone):
        x, y = own.transform(lon, lat)
        zx, zy = of_zone.transform(lon, lat)
        sx, sy = tm_forward(lat, lon, WGS84, **stated)
        tx, ty = tm_forward(lat, lon, WGS84, **zone)
        # The text's offset from the zone, as the series gives it, to a micrometre.
        assert (x - zx, y - zy) == pytest.approx((sx - tx, sy - ty), abs=1e-6), (lon, lat)
        assert (x, y) == pytest.approx((sx, sy), abs=1e-3)
        assert own.transform(x, y, direction="INVERSE") == pytest.approx((lon, lat), abs=1e-10)
    assert crs.to_epsg() == code
    if code is None:
        assert crs != zone_crs


@pytest.mark.parametrize("form", FORMS)
@pytest.mark.parametrize("stated, zone, code", [p for p in NEAR_ZONES if p.values[2] is None])
def test_a_text_near_a_zone_is_not_written_as_the_zone(form, stated, zone, code):
    crs = CRS(form(stated))
    assert "+proj=tmerc" in crs.to_proj4() and "+zone=" not in crs.to_proj4()
    assert "UTM zone" not in crs.to_wkt()
    # The texts written keep its numbers: read back, they place points where it does.
    there = Transformer.from_crs(4326, crs, always_xy=True)
    for text in (crs.to_wkt(), crs.to_proj4()):
        back = Transformer.from_crs(4326, CRS(text), always_xy=True)
        for lon, lat in points_of(zone):
            assert back.transform(lon, lat) == pytest.approx(there.transform(lon, lat), abs=1e-9)


US_FOOT = 1200 / 3937

# A WKT of a zone's own numbers, also stated in other units, which leave a few units in the last place on
# them: still the zone.
ZONE_IN_OTHER_UNITS = [
    pytest.param(wkt1(ZONE_31), 32631, id="wkt1-metres"),
    pytest.param(esri(ZONE_31_SOUTH), 32731, id="esri-south"),
    pytest.param(wkt2(ZONE_31), 32631, id="wkt2"),
    pytest.param(wkt1(dict(ZONE_31, fe=500000 / US_FOOT, fn=0.0)).replace('UNIT["metre",1,AUTHORITY["EPSG","9001"]]',
                                                                           f'UNIT["US survey foot",{US_FOOT!r}]'),
                 None, id="wkt1-us-survey-feet"),
    pytest.param(wkt1(dict(ZONE_31, lon0=3 / 0.9)).replace('UNIT["degree",0.0174532925199433,',
                                                           'UNIT["grad",0.015707963267948967,'),
                 32631, id="wkt1-grads"),
]


@pytest.mark.parametrize("text, code", ZONE_IN_OTHER_UNITS)
def test_a_zone_stated_exactly_is_the_zone(text, code):
    crs = CRS(text)
    assert "+proj=utm +zone=31" in crs.to_proj4()
    if code is not None:
        assert crs.to_epsg() == code
        assert crs == CRS(code)

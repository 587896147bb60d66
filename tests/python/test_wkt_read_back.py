"""A CRS read back from its own WKT transforms as the CRS does, both ways, within a millimetre. A CRS that
carries a shift to WGS 84 is written as a BOUNDCRS; read back, it used to lose the shift (127 m for a
seven-parameter Bessel CRS) or, around a projected or geocentric CRS, to give metres for degrees. The table
holds geographic, projected and geocentric CRSs with three- and seven-parameter shifts (and a null one), on
other prime meridians and in feet; WKT1 texts with TOWGS84 are written back the same way. Where the shift
is one of the guidance's methods the CRS itself is checked against the formula too."""

import math

import pytest

from meridra import CRS, Transformer
from test_datum_shifts import BESSEL, WGS84, bursa_wolf, geocentric, geodetic
from test_epsg_database import UTM31N, tm_forward

AIRY = (6377563.396, 299.3249646)
INTL = (6378388.0, 297.0)
DHDN_SEVEN = ((582.0, 105.0, 414.0), (1.04, 0.35, -3.08), 8.3)
OSGB_SEVEN = ((446.448, -125.157, 542.06), (0.15, 0.247, 0.842), -20.489)

# PROJ string, a point in the CRS's own values (x, y[, z]) and a point on WGS 84 (lon, lat) near it.
CASES = [
    ("+proj=longlat +ellps=bessel +towgs84=598.1,73.7,418.2", (10.0, 50.0), (10.0, 50.0)),
    ("+proj=longlat +ellps=bessel +towgs84=582,105,414,1.04,0.35,-3.08,8.3", (10.0, 50.0), (10.0, 50.0)),
    ("+proj=longlat +ellps=intl +towgs84=0,0,0", (3.0, 40.0), (3.0, 40.0)),
    ("+proj=longlat +datum=potsdam", (13.4, 52.5), (13.4, 52.5)),
    ("+proj=longlat +ellps=clrk80ign +pm=paris +towgs84=-168,-60,320", (0.2, 48.0), (2.5, 48.0)),
    ("+proj=tmerc +lat_0=0 +lon_0=9 +k=1 +x_0=3500000 +y_0=0 +ellps=bessel +towgs84=598.1,73.7,418.2 +units=m",
     (3571600.0, 5541000.0), (10.0, 50.0)),
    ("+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
     "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +units=m", (530000.0, 180000.0), (-0.12, 51.5)),
    ("+proj=utm +zone=32 +ellps=intl +towgs84=-87,-98,-121", (500000.0, 5000000.0), (9.0, 45.1)),
    ("+proj=utm +zone=33 +datum=hermannskogel", (400000.0, 5300000.0), (13.7, 47.8)),
    ("+proj=utm +zone=32 +ellps=intl +towgs84=-89.5,-93.8,-123.1,0,0,-0.156,1.2 +units=us-ft",
     (1640000.0, 16400000.0), (9.0, 45.1)),
    ("+proj=lcc +lat_1=49 +lat_2=44 +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 +ellps=bessel "
     "+towgs84=582,105,414,1.04,0.35,-3.08,8.3", (650000.0, 6860000.0), (2.35, 48.85)),
    ("+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 +ellps=clrk80ign "
     "+pm=paris +towgs84=-168,-60,320", (600000.0, 2430000.0), (2.35, 48.85)),
    ("+proj=krovak +lat_0=49.5 +lon_0=24.8333333333333 +alpha=30.2881397527778 +k=0.9999 +x_0=0 +y_0=0 "
     "+ellps=bessel +pm=ferro +towgs84=589,76,480", (-740000.0, -1050000.0), (14.4, 50.1)),
    ("+proj=geocent +ellps=intl +towgs84=-87,-98,-121 +units=m", (4200000.0, 800000.0, 4700000.0), (10.8, 47.7)),
    ("+proj=geocent +ellps=bessel +towgs84=582,105,414,1.04,0.35,-3.08,8.3 +units=m",
     (4100000.0, 700000.0, 4800000.0), (9.7, 48.9)),
]


def read_back(crs):
    return CRS(crs.to_wkt())


def assert_close(got, want, angular):
    # 1 mm: 1e-8 degrees is 1.1 mm of latitude.
    tolerance = 1e-8 if angular else 1e-3
    assert got[:2] == pytest.approx(want[:2], abs=tolerance)
    if len(want) > 2:
        assert got[2] == pytest.approx(want[2], abs=1e-3)


def check_read_back(crs, point, wgs84):
    back = read_back(crs)
    assert back == crs
    # From the CRS to WGS 84 and back from WGS 84, where a geocentric side takes a height too.
    start = (*wgs84, 0.0) if len(point) > 2 else wgs84
    for a, b in ((crs, back), (back, crs)):
        forward_a = Transformer.from_crs(a, 4326, always_xy=True)
        forward_b = Transformer.from_crs(b, 4326, always_xy=True)
        assert_close(forward_b.transform(*point, errcheck=True), forward_a.transform(*point, errcheck=True), True)
        reverse_a = Transformer.from_crs(4326, a, always_xy=True)
        reverse_b = Transformer.from_crs(4326, b, always_xy=True)
        assert_close(reverse_b.transform(*start, errcheck=True), reverse_a.transform(*start, errcheck=True),
                     crs.is_geographic)


@pytest.mark.parametrize("text, point, wgs84", CASES, ids=[c[0][:40] for c in CASES])
def test_a_crs_with_a_shift_reads_back_from_its_wkt(text, point, wgs84):
    crs = CRS(text)
    if "towgs84" in text and "0,0,0" not in text:
        assert crs.to_wkt().startswith("BOUNDCRS[")
    check_read_back(crs, point, wgs84)


# The CRSs themselves and their read-back against the guidance's formulas (geographic to geocentric, the
# Bursa-Wolf formula in the position-vector sense, back to geographic on WGS 84).
@pytest.mark.parametrize("text, ellipsoid, shift, point", [
    ("+proj=longlat +ellps=bessel +towgs84=582,105,414,1.04,0.35,-3.08,8.3", BESSEL, DHDN_SEVEN, (10.0, 50.0)),
    ("+proj=longlat +ellps=airy +towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489", AIRY, OSGB_SEVEN,
     (-1.5, 53.0)),
    ("+proj=longlat +ellps=intl +towgs84=-87,-98,-121", INTL, ((-87.0, -98.0, -121.0), (0, 0, 0), 0.0), (3.0, 40.0)),
])
def test_read_back_crs_applies_the_published_shift(text, ellipsoid, shift, point):
    t, r, ds = shift
    want = geodetic(bursa_wolf(geocentric(*point, ellipsoid), t, r, ds), WGS84)
    for crs in (CRS(text), read_back(CRS(text))):
        got = Transformer.from_crs(crs, 4326, always_xy=True).transform(*point, errcheck=True)
        assert got == pytest.approx(want, abs=1e-9)
    # The shift is far larger than the tolerance: leaving it out is no near miss.
    assert math.hypot(want[0] - point[0], want[1] - point[1]) > 1e-3


DHDN_WKT1 = (
    'GEOGCS["DHDN",DATUM["Deutsches_Hauptdreiecksnetz",SPHEROID["Bessel 1841",6377397.155,299.1528128,'
    'AUTHORITY["EPSG","7004"]],TOWGS84[582,105,414,1.04,0.35,-3.08,8.3],AUTHORITY["EPSG","6314"]],'
    'PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],'
    'AUTHORITY["EPSG","4314"]]'
)
OSGB_WKT1 = (
    'PROJCS["OSGB 1936 / British National Grid",GEOGCS["OSGB 1936",DATUM["OSGB_1936",SPHEROID["Airy 1830",'
    '6377563.396,299.3249646],TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489]],PRIMEM["Greenwich",0],'
    'UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",49],'
    'PARAMETER["central_meridian",-2],PARAMETER["scale_factor",0.9996012717],PARAMETER["false_easting",400000],'
    'PARAMETER["false_northing",-100000],UNIT["metre",1],AUTHORITY["EPSG","27700"]]'
)
NTF_WKT1 = (
    'GEOCCS["NTF geocentric",DATUM["Nouvelle_Triangulation_Francaise",SPHEROID["Clarke 1880 (IGN)",6378249.2,'
    '293.466021293627],TOWGS84[-168,-60,320,0,0,0,0]],PRIMEM["Greenwich",0],UNIT["metre",1]]'
)


@pytest.mark.parametrize("text, point, wgs84", [
    (DHDN_WKT1, (10.0, 50.0), (10.0, 50.0)),
    (OSGB_WKT1, (530000.0, 180000.0), (-0.12, 51.5)),
    (NTF_WKT1, (4200000.0, 170000.0, 4780000.0), (2.3, 48.8)),
], ids=["geographic", "projected", "geocentric"])
def test_wkt1_with_towgs84_reads_back(text, point, wgs84):
    crs = CRS(text)
    assert crs.to_wkt().startswith("BOUNDCRS[")
    check_read_back(crs, point, wgs84)


def test_wkt1_towgs84_is_the_shift_even_with_an_epsg_code():
    # The text states its shift and its code: the stated shift is the one applied.
    t, r, ds = DHDN_SEVEN
    want = geodetic(bursa_wolf(geocentric(10.0, 50.0, BESSEL), t, r, ds), WGS84)
    crs = CRS(DHDN_WKT1)
    assert crs.to_epsg() == 4314
    for c in (crs, read_back(crs)):
        got = Transformer.from_crs(c, 4326, always_xy=True).transform(10.0, 50.0, errcheck=True)
        assert got == pytest.approx(want, abs=1e-9)


def test_a_null_shift_reads_back_and_keeps_routes_through_wgs_84():
    # A null shift says the datum coincides with WGS 84, so a route to ED50 goes through WGS 84 and
    # ED50's shift; without it the datums are unrelated and the ballpark keeps the point. The read-back
    # CRS must keep the route.
    crs = CRS("+proj=longlat +ellps=intl +towgs84=0,0,0")
    back = read_back(crs)
    assert back == crs and back != CRS("+proj=longlat +ellps=intl")
    via_wgs84 = Transformer.from_crs(crs, 4230, always_xy=True).transform(3.0, 40.0, errcheck=True)
    assert abs(via_wgs84[0] - 3.0) > 1e-4
    got = Transformer.from_crs(back, 4230, always_xy=True).transform(3.0, 40.0, errcheck=True)
    assert got == pytest.approx(via_wgs84, abs=1e-8)


# A projected CRS string in another unit than the metre gives its values in that unit, and says so: its
# axes said metre while the values came in feet (the PROJ strings of 997 dataset CRSs). The unit is the one
# the projection reads: "+to_meter=" (a size or a quotient) before "+units=", whatever their order.
US_FOOT = 1200 / 3937


@pytest.mark.parametrize("unit_text, name, size", [
    ("+units=us-ft", "US survey foot", US_FOOT),
    ("+to_meter=0.3048", "foot", 0.3048),
    ("+to_meter=1200/3937", "US survey foot", US_FOOT),
    ("+units=ft +to_meter=0.201166195164", "unknown", 0.201166195164),
])
def test_a_projected_string_in_another_unit_says_it(unit_text, name, size):
    crs = CRS(f"+proj=utm +zone=31 +datum=WGS84 {unit_text}")
    easting, northing = tm_forward(52.0, 4.0, WGS84, **UTM31N)
    for each in (crs, read_back(crs), CRS(crs.to_proj4())):
        assert [(a.unit_name, a.unit_conversion_factor) for a in each.axis_info] == [(name, size)] * 2
        got = Transformer.from_crs(4326, each, always_xy=True).transform(4.0, 52.0, errcheck=True)
        assert got == pytest.approx((easting / size, northing / size), abs=1e-3 / size)


# A projected CRS string's unit of heights is its third axis, an ellipsoidal height: its WKT dropped it
# (read back, 100 m came as 100 where the CRS gave 328.084 ft), and from a compound CRS's height the
# projection's own unit conversion was set aside with the height, so the metres came through as feet.
def test_the_heights_of_a_projected_string_keep_their_unit():
    crs = CRS("+proj=utm +zone=31 +datum=WGS84 +vunits=ft")
    assert [(a.direction, a.unit_name) for a in crs.axis_info] == [("east", "metre"), ("north", "metre"),
                                                                    ("up", "foot")]
    easting, northing = tm_forward(52.0, 4.0, WGS84, **UTM31N)
    want = (easting, northing, 100 / 0.3048)
    wgs84_height = CRS('COMPOUNDCRS["WGS 84 + h",' + CRS(4326).to_wkt() + ','
                       'VERTCRS["h",VDATUM["h"],CS[vertical,1],AXIS["H",up,LENGTHUNIT["metre",1]]]]')
    written = crs.to_wkt()
    assert 'LENGTHUNIT["foot",0.3048]' in written and "CS[Cartesian,3]" in written
    for each in (crs, read_back(crs), CRS(crs.to_proj4())):
        assert len(each.axis_info) == 3 and each.axis_info[2].unit_name == "foot"
        for source in (4979, wgs84_height):
            t = Transformer.from_crs(source, each, always_xy=True)
            assert t.transform(4.0, 52.0, 100.0, errcheck=True) == pytest.approx(want, abs=1e-3)
            assert t.transform(*want, direction="INVERSE", errcheck=True) == pytest.approx((4.0, 52.0, 100.0),
                                                                                         abs=1e-8)


def test_a_utm_zone_written_as_its_transverse_mercator_is_that_zone():
    # Read back from its WKT the Transverse Mercator with a zone's parameters is the zone; it compared
    # unequal to the text it came from.
    tm = CRS("+proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000 +y_0=0 +ellps=GRS80")
    zone = CRS("+proj=utm +zone=33 +ellps=GRS80")
    assert tm == zone == read_back(tm)
    assert tm != CRS("+proj=utm +zone=33 +south +ellps=GRS80")
    assert tm != CRS("+proj=utm +zone=34 +ellps=GRS80")

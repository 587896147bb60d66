"""`==` is true only where the same values place a point alike in both CRSs: their axes in the same order
and directions, in units of the same size, as many of them. It compared datums and figures alone: ETRS89-FRA
[RGF93 v1] and its "(lon-lat)" CRS (EPSG:4171, 7084: every point swapped), WGS 84 in degrees and in grads,
NAVD88 height in metres, in US survey feet and as a depth (5703, 6360, 6357), MSL height and depth (5714,
5715), WGS 84 in 2D and in 3D (4326, 4979) and the compound CRSs through them were equal, and so were a
projected CRS's heights in metres and in feet. Each pair is checked by transforming a point between the two:
the values come out other than they went in, as the test computes them.

The other way round, a CRS and its own WKT read back place points alike and are equal: a `+proj=utm` without
`+zone`, `+proj=ups`, a Krovak that takes its central meridian by default, `+proj=webmerc`, a geostationary
view sweeping about y, an oblique Mercator with `+no_off` and a polar stereographic with its true scale at
the pole were read back as the projection they compute, and compared unequal to it."""
import pytest

from meridra import CRS, Transformer

US_FOOT = 1200 / 3937
GRAD = 0.9  # degrees

WGS84_GRADS = ('GEOGCS["WGS 84 in grads",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],'
               'PRIMEM["Greenwich",0],UNIT["grad",0.015707963267948967]]')


def compound(horizontal, vertical):
    return CRS(f'COMPOUNDCRS["c",{CRS(horizontal).to_wkt()},{CRS(vertical).to_wkt()}]')


# Two CRSs on one datum, a point of the first (its own values), and that point in the second's values.
APART = [
    (4171, 7084, (45.0, 5.0), (5.0, 45.0)),
    (4326, WGS84_GRADS, (45.0, 9.0), (45.0 / GRAD, 9.0 / GRAD)),
    (5703, 6360, (40.0, -100.0, 100.0), (40.0, -100.0, 100.0 / US_FOOT)),
    (5703, 6357, (40.0, -100.0, 100.0), (40.0, -100.0, -100.0)),
    (5714, 5715, (40.0, -100.0, 100.0), (40.0, -100.0, -100.0)),
    (4979, "+proj=longlat +datum=WGS84 +vunits=ft", (45.0, 9.0, 100.0), (45.0, 9.0, 100.0 / 0.3048)),
    # Written as bound CRSs (their shift to WGS 84 is the same).
    ("+proj=longlat +ellps=intl +towgs84=-87,-98,-121", "+proj=longlat +ellps=intl +towgs84=-87,-98,-121 +axis=enu",
     (45.0, 9.0), (9.0, 45.0)),
    ("+proj=utm +zone=32 +datum=WGS84 +vunits=m", "+proj=utm +zone=32 +datum=WGS84 +vunits=ft",
     (500000.0, 5000000.0, 100.0), (500000.0, 5000000.0, 100.0 / 0.3048)),
]


@pytest.mark.parametrize("first, second, point, moved", APART, ids=[f"{a}-{b}"[:40] for a, b, _, _ in APART])
def test_crss_whose_axes_differ_are_not_equal(first, second, point, moved):
    a, b = CRS(first), CRS(second)
    assert a != b and not (a == b) and b != a
    got = Transformer.from_crs(a, b).transform(*point)
    assert got == pytest.approx(moved, abs=1e-6)


# Compound CRSs of those: a point of the first and that point in the second's values.
COMPOUNDS = [
    ((4171, 5703), (7084, 5703), (45.0, 5.0, 100.0), (5.0, 45.0, 100.0)),
    ((4269, 5703), (4269, 6360), (40.0, -100.0, 100.0), (40.0, -100.0, 100.0 / US_FOOT)),
    ((4269, 5703), (4269, 6357), (40.0, -100.0, 100.0), (40.0, -100.0, -100.0)),
]


@pytest.mark.parametrize("first, second, point, moved", COMPOUNDS, ids=[f"{a}-{b}" for a, b, _, _ in COMPOUNDS])
def test_compound_crss_through_them_are_not_equal(first, second, point, moved):
    a, b = compound(*first), compound(*second)
    assert a == compound(*first)
    assert a != b and b != a
    assert Transformer.from_crs(a, b).transform(*point) == pytest.approx(moved, abs=1e-6)


def test_2d_and_3d_are_not_equal():
    assert CRS(4326) != CRS(4979)
    assert compound(4326, 5703) != CRS(4979)


def test_the_same_axes_written_otherwise_are_equal():
    # Names of axes and units, and the rounding of a unit's size in a text, say nothing of the values.
    assert CRS(4326) == CRS('GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],'
                            'PRIMEM["Greenwich",0],UNIT["Degree",0.0174532925199433],AXIS["Lat",NORTH],'
                            'AXIS["Long",EAST]]')
    assert CRS(6360) == CRS(CRS(6360).to_wkt())
    assert CRS(4979) == CRS("+proj=longlat +datum=WGS84 +vunits=m")
    assert CRS(5715) == CRS(CRS(5715).to_wkt())


DERIVED = ('DERIVEDPROJCRS["dp",BASEPROJCRS["bp",BASEGEOGCRS["b",DATUM["World Geodetic System 1984",'
           'ELLIPSOID["WGS 84",6378137,298.257223563]]],CONVERSION["c",METHOD["Transverse Mercator"],'
           'PARAMETER["Longitude of natural origin",3]]],DERIVINGCONVERSION["dc",METHOD["Affine"],'
           'PARAMETER["A0",{}]],CS[Cartesian,2],AXIS["x",east],AXIS["y",north],LENGTHUNIT["metre",1]]')
TIME = 'TIMECRS["t",TDATUM["td",TIMEORIGIN["1970-01-01"]],TIMEUNIT["{}"]]'


def test_other_kinds_compare_what_moves_their_values():
    # A derived projected CRS's deriving conversion (1 m apart), a time count in days against one in years.
    assert CRS(DERIVED.format(1)) == CRS(DERIVED.format(1))
    assert CRS(DERIVED.format(1)) != CRS(DERIVED.format(2))
    assert CRS(TIME.format("day")) == CRS(TIME.format("day"))
    assert CRS(TIME.format("day")) != CRS(TIME.format("year"))


# PROJ strings whose WKT reads back as the projection they compute, with a point of their area.
ROUND_TRIPS = [
    ("+proj=utm +lon_0=-75 +datum=WGS84", (-74.0, 40.0)),
    ("+proj=utm +datum=WGS84", (2.0, 48.0)),
    ("+proj=utm +lon_0=-75 +south +datum=WGS84", (-74.0, -40.0)),
    ("+proj=ups +datum=WGS84", (30.0, 85.0)),
    ("+proj=ups +south +datum=WGS84", (30.0, -85.0)),
    ("+proj=krovak +ellps=bessel", (15.0, 50.0)),
    ("+proj=webmerc +datum=WGS84", (13.0, 52.0)),
    ("+proj=geos +h=35785831 +sweep=y +datum=WGS84", (20.0, 30.0)),
    ("+proj=omerc +lat_0=4 +lonc=102.25 +alpha=323.025796466667 +gamma=323.130102361111 +k=0.99984 "
     "+x_0=804671 +y_0=0 +no_off +ellps=GRS80", (102.0, 4.0)),
    ("+proj=stere +lat_0=90 +lat_ts=90 +lon_0=0 +datum=WGS84", (30.0, 80.0)),
    ("+proj=stere +lat_0=-90 +lat_ts=-90 +datum=WGS84", (30.0, -80.0)),
    ("+proj=merc +lat_ts=0 +datum=WGS84", (13.0, 52.0)),
]


@pytest.mark.parametrize("text, where", ROUND_TRIPS, ids=[t for t, _ in ROUND_TRIPS])
def test_a_crs_and_its_wkt_read_back_are_equal(text, where):
    crs = CRS(text)
    back = CRS(crs.to_wkt())
    assert crs == back and back == crs
    source = "+proj=longlat +ellps=bessel" if "bessel" in text else "+proj=longlat +ellps=GRS80" if "GRS80" in text \
        else "+proj=longlat +datum=WGS84"
    here = Transformer.from_crs(source, crs, always_xy=True)
    there = Transformer.from_crs(source, back, always_xy=True)
    lon, lat = where
    for p in [(lon + dx, lat + dy) for dx in (-1.0, 0.0, 1.5) for dy in (-1.0, 0.0, 0.5)]:
        assert there.transform(*p) == pytest.approx(here.transform(*p), abs=1e-6)

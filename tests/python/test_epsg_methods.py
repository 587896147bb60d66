"""EPSG conversion methods and their variants, end to end from EPSG codes: coordinates checked against the
worked examples of IOGP Guidance Note 7-2 and against the method formulas written out here."""

import math

import pytest
from test_epsg_database import WGS84, tm_forward

from meridra import CRS, ProjError, Transformer

GRS80 = (6378137.0, 298.257222101)
INTL1924 = (6378388.0, 297.0)
CLARKE1866 = (6378206.4, 294.9786982)


def dms(d, m=0.0, s=0.0):
    sign = -1 if min(d, m, s) < 0 else 1
    return sign * (abs(d) + abs(m) / 60 + abs(s) / 3600)


def lcc_forward(lat, lon, ellipsoid, *, lat_origin, lon_origin, easting, northing, parallels=None, k0=1.0,
                natural_latitude=None, belgian=False):
    """Lambert Conic Conformal, Guidance Note 7-2 section 3.2.1: one standard parallel at the natural
    origin (1SP, and variant B whose grid origin is a false origin at lat_origin), or two parallels (2SP,
    and the Belgian form whose grid is turned by 29.2985 seconds about the apex)."""
    a, rf = ellipsoid
    f = 1 / rf
    e = math.sqrt(f * (2 - f))

    def m(phi):
        return math.cos(phi) / math.sqrt(1 - (e * math.sin(phi)) ** 2)

    def t(phi):
        s = math.sin(phi)
        return math.tan(math.pi / 4 - phi / 2) / ((1 - e * s) / (1 + e * s)) ** (e / 2)

    if parallels is not None:
        p1, p2 = (math.radians(p) for p in parallels)
        n = (math.log(m(p1)) - math.log(m(p2))) / (math.log(t(p1)) - math.log(t(p2)))
        big_f = m(p1) / (n * t(p1) ** n)
    else:
        p0 = math.radians(natural_latitude if natural_latitude is not None else lat_origin)
        n = math.sin(p0)
        big_f = m(p0) / (n * t(p0) ** n)
    r = a * big_f * t(math.radians(lat)) ** n * k0
    r_origin = a * big_f * t(math.radians(lat_origin)) ** n * k0 if lat_origin != 90 else 0.0
    theta = n * math.radians(lon - lon_origin)
    if belgian:
        theta -= math.radians(29.2985 / 3600)
    return easting + r * math.sin(theta), northing + r_origin - r * math.cos(theta)


# (source, target, longitude, latitude, published easting and northing or None, the formula's arguments)
LAMBERT_CASES = [
    # Guidance note 7-2, LCC 1SP: JAD69 / Jamaica National Grid.
    pytest.param(4242, 24200, dms(-76, -56, -37.26), dms(17, 55, 55.80), (255966.58, 142493.51),
                 dict(ellipsoid=CLARKE1866, lat_origin=18, lon_origin=-77, easting=250000, northing=150000,
                      k0=1.0), id="1SP-24200"),
    # Guidance note 7-2, LCC 2SP Belgium: BD72 / Belge Lambert 72. The 29.2985" turn of the grid was
    # dropped: 753 m off.
    pytest.param(4313, 31300, dms(5, 48, 26.533), dms(50, 40, 46.461), (251763.20, 153034.13),
                 dict(ellipsoid=INTL1924, lat_origin=90, lon_origin=dms(4, 21, 24.983), easting=150000.01256,
                      northing=5400088.4378, parallels=(dms(49, 50), dms(51, 10)), belgian=True),
                 id="2SP-Belgium-31300"),
    # LCC 1SP variant B: LTF2004(C), natural origin 44 22 45 N, false origin 45 11 N 6 49 E. The text put
    # the false origin's latitude where the natural origin belongs: 4-35 m off.
    pytest.param(9547, 9549, 4.8831521557769975, 45.093710303709095, None,
                 dict(ellipsoid=GRS80, natural_latitude=dms(44, 22, 45), lat_origin=dms(45, 11),
                      lon_origin=dms(6, 49), easting=150000, northing=50000, k0=1.0), id="1SP-variant-B-9549"),
    pytest.param(9547, 9549, 7.5, 44.2, None,
                 dict(ellipsoid=GRS80, natural_latitude=dms(44, 22, 45), lat_origin=dms(45, 11),
                      lon_origin=dms(6, 49), easting=150000, northing=50000, k0=1.0), id="1SP-variant-B-9549-far"),
]


def test_the_lambert_formulas_reproduce_the_published_examples():
    for case in LAMBERT_CASES:
        _, _, lon, lat, published, formula = case.values
        if published is not None:
            assert lcc_forward(lat, lon, **formula) == pytest.approx(published, abs=0.005)


@pytest.mark.parametrize("source, target, lon, lat, published, formula", LAMBERT_CASES)
def test_lambert_conic_conformal_variants(source, target, lon, lat, published, formula):
    t = Transformer.from_crs(source, target, always_xy=True)
    expected = lcc_forward(lat, lon, **formula)
    assert t.transform(lon, lat) == pytest.approx(expected, abs=1e-4)
    if published is not None:
        assert t.transform(lon, lat) == pytest.approx(published, abs=0.005)
    assert t.transform(*expected, direction="INVERSE") == pytest.approx((lon, lat), abs=1e-9)


def test_lambert_1sp_variant_b_as_the_issue_gives_it():
    t = Transformer.from_crs(9547, 9549, always_xy=True)
    assert t.transform(4.8831521557769975, 45.093710303709095) == pytest.approx((-2200.503, 41835.131), abs=0.001)


def web_mercator_forward(lat, lon, a=6378137.0):
    """Popular Visualisation Pseudo Mercator, guidance note 7-2 section 3.5.2: the spherical Mercator on
    the sphere of the semi-major axis."""
    return a * math.radians(lon), a * math.asinh(math.tan(math.radians(lat)))


def test_pseudo_mercator_example_and_its_wkt():
    web = CRS(3857)
    lat, lon = dms(24, 22, 54.433), dms(-100, -20)
    # Guidance note 7-2, Popular Visualisation Pseudo Mercator example.
    assert web_mercator_forward(lat, lon) == pytest.approx((-11169055.58, 2800000.00), abs=0.005)
    wkt = web.to_wkt()
    assert 'METHOD["Popular Visualisation Pseudo Mercator",\n            ID["EPSG",1024]]' in wkt
    back = CRS(wkt)
    assert back == web and back.name == "WGS 84 / Pseudo-Mercator" and back.to_epsg() == 3857
    # The text read back as the ellipsoidal Mercator: 32.75 km off at 50N.
    for crs in (web, back):
        t = Transformer.from_crs(4326, crs, always_xy=True)
        for p_lon, p_lat in ((lon, lat), (2.5, 50.0), (-179.0, -85.0), (0.0, 0.0)):
            assert t.transform(p_lon, p_lat) == pytest.approx(web_mercator_forward(p_lat, p_lon), abs=1e-6)


@pytest.mark.parametrize("lat", [85.07, -85.07, 89.999999, 90.0, -90.0])
def test_pseudo_mercator_fails_beyond_its_world(lat):
    # The pole gave a northing of 242528680.94 m without an error.
    for crs in (CRS(3857), CRS(CRS(3857).to_wkt())):
        t = Transformer.from_crs(4326, crs, always_xy=True)
        assert t.transform(0.0, lat) == (math.inf, math.inf)
        with pytest.raises(ProjError, match="coordinate outside projection domain"):
            t.transform(0.0, lat, errcheck=True)
    # EPSG's extent of the method, 85.06 degrees, still maps.
    edge = Transformer.from_crs(4326, 3857, always_xy=True).transform(10.0, 85.06, errcheck=True)
    assert edge == pytest.approx(web_mercator_forward(85.06, 10.0), abs=1e-6)


def test_mercator_poles_fail_on_the_ellipsoid_too():
    t = Transformer.from_crs(4326, 3395, always_xy=True)
    with pytest.raises(ProjError, match="coordinate outside projection domain"):
        t.transform(0.0, 90.0, errcheck=True)
    assert math.isfinite(t.transform(0.0, 89.9)[1])


def test_transverse_mercator_south_orientated():
    # Guidance note 7-2, Transverse Mercator (South Orientated): Hartebeesthoek94 / Lo29, published to the
    # centimetre, and the JHS series of the Transverse Mercator with both axes reversed.
    lo29 = CRS(2053)
    lat, lon = dms(-25, -43, -55.302), dms(28, 16, 57.479)
    easting, northing = tm_forward(lat, lon, WGS84, lat0=0, lon0=29, k0=1.0, fe=0, fn=0)
    expected = (-easting, -northing)
    assert expected == pytest.approx((71984.49, 2847342.74), abs=0.015)
    # The axes count west and south; they said east and north, and the WKT read back flipped both signs.
    directions = [(a.name, a.abbrev, a.direction) for a in lo29.axis_info]
    assert directions == [("Westing", "W", "west"), ("Southing", "S", "south")]
    wkt = lo29.to_wkt()
    assert 'METHOD["Transverse Mercator (South Orientated)"' in wkt
    assert 'AXIS["(W)",west' in wkt and 'AXIS["(S)",south' in wkt
    for crs in (lo29, CRS(wkt), CRS(lo29.to_proj4())):
        assert [a.direction for a in crs.axis_info] == ["west", "south"]
        t = Transformer.from_crs(4148, crs, always_xy=True)
        assert t.transform(lon, lat) == pytest.approx(expected, abs=1e-4)
    assert CRS(wkt) == lo29


CLARKE1880_IGN = (6378249.2, 293.4660212936265)
GRAD = math.pi / 200


@pytest.mark.parametrize("code", [4807, 4901])
def test_geographic_crss_in_grads_say_so(code):
    crs = CRS(code)
    assert [(a.direction, a.unit_name) for a in crs.axis_info] == [("north", "grad"), ("east", "grad")]
    assert crs.axis_info[0].unit_conversion_factor == pytest.approx(GRAD, rel=1e-14)
    wkt = crs.to_wkt()
    assert wkt.count('ANGLEUNIT["grad",') == 2
    back = CRS(wkt)
    assert back == crs and [a.unit_name for a in back.axis_info] == ["grad", "grad"]


def test_lambert_zone_ii_takes_and_gives_grads():
    # 52 grad on the Paris meridian is the natural origin of Lambert zone II, the false origin
    # (600000, 2200000); read in degrees it was northing 2779074.64.
    for source in (CRS(4807), CRS(CRS(4807).to_wkt())):
        for target in (CRS(27572), CRS(CRS(27572).to_wkt())):
            t = Transformer.from_crs(source, target, always_xy=True)
            assert t.transform(0, 52) == pytest.approx((600000.0, 2200000.0), abs=1e-6)
            assert t.transform(600000.0, 2200000.0, direction="INVERSE") == pytest.approx((0, 52), abs=1e-12)
            # A point away from the origin against the Lambert formula, its angles turned into degrees.
            expected = lcc_forward(49.5 * 0.9, 1.25 * 0.9, CLARKE1880_IGN, lat_origin=46.8, lon_origin=0,
                                   easting=600000, northing=2200000, k0=0.99987742)
            assert t.transform(1.25, 49.5) == pytest.approx(expected, abs=1e-4)
            # In EPSG's own order, latitude first; in radians when asked.
            assert Transformer.from_crs(source, target).transform(49.5, 1.25) == pytest.approx(expected, abs=1e-4)
            assert t.transform(1.25 * GRAD, 49.5 * GRAD, radians=True) == pytest.approx(expected, abs=1e-4)
    assert 'ANGLEUNIT["grad",' in CRS(27572).to_wkt()

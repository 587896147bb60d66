"""EPSG conversion methods and their variants, end to end from EPSG codes: coordinates checked against the
worked examples of IOGP Guidance Note 7-2 and against the method formulas written out here."""

import math
import re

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


@pytest.mark.parametrize("lat", [85.06, 85.07, -85.07, 86.0, 89.0, -89.999999])
def test_pseudo_mercator_maps_beyond_the_square_web_map(lat):
    # EPSG's extent of 85.06 degrees is where the square web map is cut; the method's formulas hold up to
    # the poles, and a latitude beyond the cut came out as inf.
    for crs in (CRS(3857), CRS(CRS(3857).to_wkt())):
        t = Transformer.from_crs(4326, crs, always_xy=True)
        x, y = t.transform(10.0, lat, errcheck=True)
        expected = web_mercator_forward(lat, 10.0)
        assert x == pytest.approx(expected[0], abs=1e-6)
        assert y == pytest.approx(expected[1], rel=1e-12)
        back = Transformer.from_crs(crs, 4326, always_xy=True).transform(x, y, errcheck=True)
        assert back == pytest.approx((10.0, lat), abs=1e-12)
    # The closed form at 86N: 21,396,567.25 m.
    if lat == 86.0:
        assert y == pytest.approx(21396567.25, abs=0.005)


@pytest.mark.parametrize("lat", [90.0, -90.0])
def test_pseudo_mercator_fails_at_the_poles(lat):
    # The pole's northing has no end: it gave 242528680.94 m without an error.
    for crs in (CRS(3857), CRS(CRS(3857).to_wkt())):
        t = Transformer.from_crs(4326, crs, always_xy=True)
        assert t.transform(0.0, lat) == (math.inf, math.inf)
        with pytest.raises(ProjError, match="coordinate outside projection domain"):
            t.transform(0.0, lat, errcheck=True)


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


BESSEL1841 = (6377397.155, 299.1528128)
LISBON_MERIDIAN = dms(-9, -7, -54.862)


def without_own_identifier(wkt):
    """The WKT of a CRS without its closing ID, so that identification has to find the code itself."""
    text = re.sub(r',\s*ID\["EPSG",\d+\]\]$', "]", wkt.strip())
    assert text != wkt.strip()
    return text


def check_crs_and_its_texts(code, source, method_code, directions, points, tolerance):
    """Forward to the expected grid coordinates and back, through the CRS of the code, its WKT, its WKT
    without identifier (which must identify as the code) and its PROJ text; the axes point as `directions`
    say in each of them, and the WKT names the EPSG method and keeps the axes."""
    crs = CRS(code)
    wkt = crs.to_wkt()
    assert f'ID["EPSG",{method_code}]' in wkt
    for direction in directions:
        assert f",{direction}," in wkt
    bare = CRS(without_own_identifier(wkt))
    assert bare.to_epsg() == code
    assert CRS(wkt) == crs
    for each in (crs, CRS(wkt), bare, CRS(crs.to_proj4())):
        assert [a.direction for a in each.axis_info] == directions
        t = Transformer.from_crs(source, each, always_xy=True)
        for (lon, lat), expected in points:
            assert t.transform(lon, lat) == pytest.approx(expected, abs=tolerance)
            assert t.transform(*expected, direction="INVERSE") == pytest.approx((lon, lat), abs=1e-9)


def lcc_west_forward(lat, lon, ellipsoid, *, lat_origin, lon_origin, easting, northing):
    """Lambert Conic Conformal (West Orientated), guidance note 7-2: the 1SP formulas with the easting
    replaced by W = FE - r sin(theta)."""
    e_offset, n = lcc_forward(lat, lon, ellipsoid, lat_origin=lat_origin, lon_origin=lon_origin, easting=0,
                              northing=northing)
    return easting - e_offset, n


@pytest.mark.parametrize("code, source, origin, points", [
    # FD54 / Faroe Lambert: a false easting of 500 km counted westward (Torshavn lies east of 9 W).
    (3144, 4741, dict(lat_origin=62, lon_origin=-9, easting=500000, northing=500000),
     [(-6.77, 62.01), (-7.5, 61.5)]),
    # Scoresbysund 1952 / Greenland zone 5 east: origin 70 30 N 24 W in packed sexagesimal degrees.
    (2218, 4195, dict(lat_origin=dms(70, 30), lon_origin=-24, easting=0, northing=0), [(-22.0, 70.5), (-26.0, 71.0)]),
])
def test_lambert_conic_conformal_west_orientated(code, source, origin, points):
    expected = [((lon, lat), lcc_west_forward(lat, lon, INTL1924, **origin)) for lon, lat in points]
    # West of the origin the westing grows: the sign of the easting is turned, not the false easting's.
    assert expected[0][1][0] < origin["easting"]
    check_crs_and_its_texts(code, source, 9826, ["west", "north"], expected, 1e-4)


def bonne_south_forward(lat, lon, ellipsoid, *, lat_origin, lon_origin, easting=0.0, northing=0.0):
    """Bonne (South Orientated), guidance note 7-2: the Bonne of the natural origin's parallel, its
    coordinates counted westward and southward: W = FE - rho sin T, S = FN - (a m_O / sin phi_O - rho cos T)."""
    a, rf = ellipsoid
    f = 1 / rf
    es = f * (2 - f)

    def m(phi):
        return math.cos(phi) / math.sqrt(1 - es * math.sin(phi) ** 2)

    def meridian_distance(phi):
        return a * ((1 - es / 4 - 3 * es**2 / 64 - 5 * es**3 / 256) * phi
                    - (3 * es / 8 + 3 * es**2 / 32 + 45 * es**3 / 1024) * math.sin(2 * phi)
                    + (15 * es**2 / 256 + 45 * es**3 / 1024) * math.sin(4 * phi)
                    - 35 * es**3 / 3072 * math.sin(6 * phi))

    phi0, phi = math.radians(lat_origin), math.radians(lat)
    rho = a * m(phi0) / math.sin(phi0) + meridian_distance(phi0) - meridian_distance(phi)
    big_t = a * m(phi) * math.radians(lon - lon_origin) / rho
    return easting - rho * math.sin(big_t), northing - (a * m(phi0) / math.sin(phi0) - rho * math.cos(big_t))


@pytest.mark.parametrize("code, source, meridian", [
    # Lisbon 1890 (Lisbon) / Portugal Bonne: longitudes from the Lisbon meridian, origin 1 E of it.
    (2963, 4904, LISBON_MERIDIAN),
    # Lisbon 1890 / Portugal Bonne New: the same grid from Greenwich longitudes.
    (5017, 4666, 0.0),
])
def test_bonne_south_orientated(code, source, meridian):
    # Lisbon, Porto and a point south-east of the origin; the origin itself is (0, 0).
    greenwich = [(-9.14, 38.71), (-8.61, 41.15), (-7.9, 37.0), (LISBON_MERIDIAN + 1, dms(39, 40))]
    points = [((lon - meridian, lat), bonne_south_forward(lat, lon, BESSEL1841, lat_origin=dms(39, 40),
                                                          lon_origin=LISBON_MERIDIAN + 1))
              for lon, lat in greenwich]
    assert points[-1][1] == pytest.approx((0, 0), abs=1e-6)
    # Lisbon lies west and south of the origin: positive westing and southing. The series of the
    # meridian distance above stops at e^6, a few hundredths of a millimetre on the Bessel ellipsoid.
    assert points[0][1][0] > 0 and points[0][1][1] > 0
    check_crs_and_its_texts(code, source, 9828, ["west", "south"], points, 1e-3)


def polar_stereographic_c_forward(lat, lon, ellipsoid, *, parallel, lon_origin, easting, northing):
    """Polar Stereographic (variant C), guidance note 7-2: the false origin is where the standard parallel
    meets the longitude of origin, rho_F = a m_F from the pole."""
    a, rf = ellipsoid
    f = 1 / rf
    e = math.sqrt(f * (2 - f))
    south = parallel < 0

    def t(phi):
        s = math.sin(phi)
        quarter = math.pi / 4 + phi / 2 if south else math.pi / 4 - phi / 2
        return math.tan(quarter) / ((1 + e * s) / (1 - e * s)) ** (e / 2)

    phi_f = math.radians(parallel)
    rho_f = a * math.cos(phi_f) / math.sqrt(1 - (e * math.sin(phi_f)) ** 2)
    rho = rho_f * t(math.radians(lat)) / t(phi_f)
    dlon = math.radians(lon - lon_origin)
    if south:
        return easting + rho * math.sin(dlon), northing - rho_f + rho * math.cos(dlon)
    return easting + rho * math.sin(dlon), northing + rho_f - rho * math.cos(dlon)


def test_polar_stereographic_variant_c():
    # Guidance note 7-2, Polar Stereographic (variant C): Petrels 1972 / Terre Adelie Polar Stereographic.
    # The false origin was refused as a method meridra did not have.
    lon, lat = dms(140, 4, 17.040), dms(-66, -36, -18.820)
    grid = dict(parallel=-67, lon_origin=140, easting=300000, northing=200000)
    assert polar_stereographic_c_forward(lat, lon, INTL1924, **grid) == pytest.approx((303169.52, 244055.72),
                                                                                     abs=0.005)
    points = [((lon, lat), polar_stereographic_c_forward(lat, lon, INTL1924, **grid)),
              ((140.0, -67.0), (300000.0, 200000.0)),
              ((136.5, -66.2), polar_stereographic_c_forward(-66.2, 136.5, INTL1924, **grid))]
    check_crs_and_its_texts(2985, 4636, 9830, ["east", "north"], points, 1e-4)
    # Perroud 1950 shares the grid and the ellipsoid; its datum's name tells the two apart.
    check_crs_and_its_texts(2986, 4637, 9830, ["east", "north"], points, 1e-4)


def lambert_near_conformal_forward(lat, lon, ellipsoid, *, lat_origin, lon_origin, k0, easting, northing):
    """Lambert Conic Near-Conformal, guidance note 7-2: the conformal radius replaced by a cubic in the
    meridian distance m from the origin, M = k0 (m + m^3 / (6 rho_O nu_O))."""
    a, rf = ellipsoid
    f = 1 / rf
    n = f / (2 - f)
    es = f * (2 - f)
    phi0 = math.radians(lat_origin)
    rho0 = a * (1 - es) / (1 - es * math.sin(phi0) ** 2) ** 1.5
    nu0 = a / math.sqrt(1 - es * math.sin(phi0) ** 2)
    a_ = a * (1 - n + 5 * (n**2 - n**3) / 4 + 81 * (n**4 - n**5) / 64) * math.pi / 180
    b_ = 3 * a * (n - n**2 + 7 * (n**3 - n**4) / 8 + 55 * n**5 / 64) / 2
    c_ = 15 * a * (n**2 - n**3 + 3 * (n**4 - n**5) / 4) / 16
    d_ = 35 * a * (n**3 - n**4 + 11 * n**5 / 16) / 48
    e_ = 315 * a * (n**4 - n**5) / 512

    def s(degrees):
        p = math.radians(degrees)
        return (a_ * degrees - b_ * math.sin(2 * p) + c_ * math.sin(4 * p) - d_ * math.sin(6 * p)
                + e_ * math.sin(8 * p))

    m = s(lat) - s(lat_origin)
    big_m = k0 * (m + m**3 / (6 * rho0 * nu0))
    r = k0 * nu0 / math.tan(phi0) - big_m
    theta = math.radians(lon - lon_origin) * math.sin(phi0)
    return easting + r * math.sin(theta), northing + big_m + r * math.sin(theta) * math.tan(theta / 2)


def test_lambert_conic_near_conformal():
    # Guidance note 7-2, Lambert Conic Near-Conformal: Deir ez Zor / Levant Zone.
    lon, lat = dms(34, 8, 11.291), dms(37, 31, 17.625)
    grid = dict(lat_origin=dms(34, 39), lon_origin=dms(37, 21), k0=0.9996256, easting=300000, northing=300000)
    assert lambert_near_conformal_forward(lat, lon, CLARKE1880_IGN, **grid) == pytest.approx((15707.96, 623165.96),
                                                                                             abs=0.005)
    points = [((p_lon, p_lat), lambert_near_conformal_forward(p_lat, p_lon, CLARKE1880_IGN, **grid))
              for p_lon, p_lat in ((lon, lat), (41.0, 36.0), (35.7, 32.5), (42.3, 37.3))]
    check_crs_and_its_texts(22700, 4227, 9817, ["east", "north"], points, 1e-4)
    t = Transformer.from_crs(4227, 22700, always_xy=True)
    assert t.transform(15707.96, 623165.96, direction="INVERSE") == pytest.approx((lon, lat), abs=1e-7)


def test_transverse_mercator_3d():
    # LUREF / Luxembourg TM (3D): the Transverse Mercator on the horizontal, the ellipsoidal height kept as
    # its third axis.
    grid = dict(lat0=dms(49, 50), lon0=dms(6, 10), k0=1.0, fe=80000, fn=100000)
    points = [((lon, lat), tm_forward(lat, lon, INTL1924, **grid)) for lon, lat in ((6.13, 49.61), (5.9, 50.1))]
    check_crs_and_its_texts(9895, 4181, 1111, ["east", "north", "up"], points, 1e-4)
    t = Transformer.from_crs(9893, 9895, always_xy=True)
    (lon, lat), (x, y) = points[0]
    assert t.transform(lon, lat, 312.5) == pytest.approx((x, y, 312.5), abs=1e-4)
    assert 'METHOD["Transverse Mercator 3D"' in CRS(9895).to_wkt()


def test_bonne_from_wkt_takes_its_natural_origin_as_its_parallel():
    # The plain Bonne (EPSG method 9827) of the same parallel counts east and north; its natural origin
    # was read as PROJ's lat_0, which the Bonne does not read, and the CRS could not be used.
    wkt = ('PROJCRS["Bonne test",BASEGEOGCRS["Lisbon 1890",DATUM["Lisbon 1890",'
           'ELLIPSOID["Bessel 1841",6377397.155,299.1528128]],PRIMEM["Greenwich",0],'
           'ANGLEUNIT["degree",0.0174532925199433]],CONVERSION["Bonne",METHOD["Bonne",ID["EPSG",9827]],'
           'PARAMETER["Latitude of natural origin",39.6666666666667,ANGLEUNIT["degree",0.0174532925199433]],'
           f'PARAMETER["Longitude of natural origin",{LISBON_MERIDIAN + 1!r},ANGLEUNIT["degree",0.0174532925199433]],'
           'PARAMETER["False easting",0,LENGTHUNIT["metre",1]],PARAMETER["False northing",0,LENGTHUNIT["metre",1]]],'
           'CS[Cartesian,2],AXIS["(E)",east],AXIS["(N)",north],LENGTHUNIT["metre",1]]')
    t = Transformer.from_crs(4666, CRS(wkt), always_xy=True)
    for lon, lat in ((-9.14, 38.71), (-7.9, 37.0)):
        west, south = bonne_south_forward(lat, lon, BESSEL1841, lat_origin=dms(39, 40), lon_origin=LISBON_MERIDIAN + 1)
        assert t.transform(lon, lat) == pytest.approx((-west, -south), abs=1e-3)


def laborde_forward(lat, lon, ellipsoid, *, lat_centre, lon_centre, azimuth, k_centre, easting, northing):
    """Laborde Oblique Mercator, guidance note 7-2: the ellipsoid mapped conformally onto the sphere of radius
    R = a sqrt(1 - e^2) / (1 - e^2 sin^2 phi_c), a transverse Mercator of that sphere along the great circle
    through the centre, turned toward the azimuth by the complex term G H^3."""
    a, rf = ellipsoid
    f = 1 / rf
    es = f * (2 - f)
    e = math.sqrt(es)
    phi_c = math.radians(lat_centre)
    r = a * math.sqrt(1 - es) / (1 - es * math.sin(phi_c) ** 2)
    big_a = math.sqrt(1 + es / (1 - es) * math.cos(phi_c) ** 4)
    phi_sc = math.asin(math.sin(phi_c) / big_a)

    def log_tan(phi):
        return math.log(math.tan(math.pi / 4 + phi / 2))

    def log_ratio(phi):
        return math.log((1 + e * math.sin(phi)) / (1 - e * math.sin(phi)))

    c = log_tan(phi_sc) - big_a * log_tan(phi_c) + big_a * e / 2 * log_ratio(phi_c)
    phi = math.radians(lat)
    big_l = big_a * math.radians(lon - lon_centre)
    q = c + big_a * log_tan(phi) - big_a * e / 2 * log_ratio(phi)
    big_p = 2 * math.atan(math.exp(q)) - math.pi / 2
    u = math.cos(big_p) * math.cos(big_l) * math.cos(phi_sc) + math.sin(big_p) * math.sin(phi_sc)
    v = math.cos(big_p) * math.cos(big_l) * math.sin(phi_sc) - math.sin(big_p) * math.cos(phi_sc)
    w = math.cos(big_p) * math.sin(big_l)
    d = math.hypot(u, v)
    if d == 0:
        l_prime, p_prime = 0.0, math.copysign(math.pi / 2, w)
    else:
        l_prime, p_prime = 2 * math.atan(v / (u + d)), math.atan(w / d)
    h = complex(-l_prime, log_tan(p_prime))
    alpha = math.radians(azimuth)
    g = complex(1 - math.cos(2 * alpha), math.sin(2 * alpha)) / 12
    z = h + g * h**3
    return easting + k_centre * r * z.imag, northing + k_centre * r * z.real


PARIS_MERIDIAN = 2.5969213 * 0.9  # 2.5969213 grads east of Greenwich
# Tananarive / Laborde Grid: centre 18 54 S 46 26 14.025 E, azimuth 18 54, scale 0.9995.
LABORDE = dict(lat_centre=-18.9, lon_centre=dms(46, 26, 14.025), azimuth=18.9, k_centre=0.9995, easting=400000,
               northing=800000)
# Tananarive (Paris) / Laborde Grid: the same grid from the Paris meridian in grads (21 S, 49 E, 21).
LABORDE_PARIS = dict(LABORDE, lon_centre=49 * 0.9 + PARIS_MERIDIAN)
# Antananarivo, Fianarantsoa, Mahajanga and points west, south and north; the ends of the island: Cap d'Ambre,
# Cap Sainte-Marie, Cap Est on the east coast 4 degrees east of the centre's meridian, Toamasina, Morombe and
# Toliara on the west coast; and the corners of the grids' area of use. A series to the fifth power of the
# longitude left the closed form by 1.5 mm at 2.8 degrees from the centre's meridian and 13 mm at Cap Est.
MADAGASCAR = [(47.52, -18.91), (47.09, -21.45), (46.32, -15.72), (44.5, -20.3), (47.9, -24.5), (48.3, -13.5),
              (49.26, -11.95), (45.13, -25.6), (50.48, -15.27), (49.4, -18.15), (43.37, -21.75), (43.67, -23.35),
              (43.18, -25.64), (50.56, -25.64), (43.18, -11.89), (50.56, -11.89)]


@pytest.mark.parametrize("code, source, grid, meridian, unit", [
    (8441, 4297, LABORDE, 0.0, 1.0),
    (29701, 4810, LABORDE_PARIS, PARIS_MERIDIAN, 0.9),
])
def test_laborde_oblique_mercator(code, source, grid, meridian, unit):
    # The text wrote the centre as +lonc, which the Laborde does not read, and left out the azimuth: the
    # centre mapped to (5757647.1, 3577.2) instead of the false origin.
    t = Transformer.from_crs(source, code, always_xy=True)
    centre = ((grid["lon_centre"] - meridian) / unit, grid["lat_centre"] / unit)
    assert t.transform(*centre) == pytest.approx((400000, 800000), abs=1e-6)
    assert t.transform(400000, 800000, direction="INVERSE") == pytest.approx(centre, abs=1e-9)
    for lon, lat in MADAGASCAR:
        expected = laborde_forward(lat, lon, INTL1924, **grid)
        given = ((lon - meridian) / unit, lat / unit)
        assert t.transform(*given) == pytest.approx(expected, abs=1e-4)
        # The inverse was a series too, 1e-8 degrees off at 2 degrees from the meridian.
        assert t.transform(*expected, direction="INVERSE") == pytest.approx(given, abs=1e-9 / unit)
    for crs in (CRS(CRS(code).to_wkt()), CRS(CRS(code).to_proj4())):
        read = Transformer.from_crs(source, crs, always_xy=True)
        assert read.transform(*centre) == pytest.approx((400000, 800000), abs=1e-6)
        lon, lat = MADAGASCAR[1]
        assert read.transform((lon - meridian) / unit, lat / unit) == pytest.approx(
            laborde_forward(lat, lon, INTL1924, **grid), abs=0.001)


def krovak_forward(lat, lon, ellipsoid, *, lat_centre, lon_origin, cone_axis, pseudo_parallel, k_p, modified,
                   easting, northing):
    """Krovak, guidance note 7-2: the ellipsoid mapped conformally onto the sphere about the latitude of the
    centre, turned about the cone axis, and a conic on the cone tangent along the pseudo standard parallel;
    its southing X and westing Y. The modified form takes off the polynomial correction (dX, dY) at the point
    (Xp - 1089000, Yp - 654000)."""
    a, rf = ellipsoid
    f = 1 / rf
    es = f * (2 - f)
    e = math.sqrt(es)
    phi_c, alpha_c, phi_p = (math.radians(v) for v in (lat_centre, cone_axis, pseudo_parallel))
    big_a = a * math.sqrt(1 - es) / (1 - es * math.sin(phi_c) ** 2)
    big_b = math.sqrt(1 + es * math.cos(phi_c) ** 4 / (1 - es))
    gamma0 = math.asin(math.sin(phi_c) / big_b)

    def ellipsoid_factor(phi):
        return ((1 + e * math.sin(phi)) / (1 - e * math.sin(phi))) ** (e * big_b / 2)

    t0 = math.tan(math.pi / 4 + gamma0 / 2) * ellipsoid_factor(phi_c) / math.tan(math.pi / 4 + phi_c / 2) ** big_b
    n = math.sin(phi_p)
    r0 = k_p * big_a / math.tan(phi_p)
    phi = math.radians(lat)
    u = 2 * (math.atan(t0 * math.tan(phi / 2 + math.pi / 4) ** big_b / ellipsoid_factor(phi)) - math.pi / 4)
    v = big_b * math.radians(lon_origin - lon)
    t = math.asin(math.cos(alpha_c) * math.sin(u) + math.sin(alpha_c) * math.cos(u) * math.cos(v))
    d = math.asin(math.cos(u) * math.sin(v) / math.cos(t))
    theta = n * d
    r = r0 * math.tan(math.pi / 4 + phi_p / 2) ** n / math.tan(t / 2 + math.pi / 4) ** n
    xp, yp = r * math.cos(theta), r * math.sin(theta)
    if modified:
        c1, c2, c3, c4, c5 = 2.946529277e-02, 2.515965696e-02, 1.193845912e-07, -4.668270147e-07, 9.233980362e-12
        c6, c7, c8, c9, c10 = 1.523735715e-12, 1.696780024e-18, 4.408314235e-18, -8.331083518e-24, -3.689471323e-24
        xr, yr = xp - 1089000.0, yp - 654000.0
        dx = (c1 + c3 * xr - c4 * yr - 2 * c6 * xr * yr + c5 * (xr**2 - yr**2) + c7 * xr * (xr**2 - 3 * yr**2)
              - c8 * yr * (3 * xr**2 - yr**2) + 4 * c9 * xr * yr * (xr**2 - yr**2)
              + c10 * (xr**4 + yr**4 - 6 * xr**2 * yr**2))
        dy = (c2 + c3 * yr + c4 * xr + 2 * c5 * xr * yr + c6 * (xr**2 - yr**2) + c8 * xr * (xr**2 - 3 * yr**2)
              + c7 * yr * (3 * xr**2 - yr**2) - 4 * c10 * xr * yr * (xr**2 - yr**2)
              + c9 * (xr**4 + yr**4 - 6 * xr**2 * yr**2))
        xp, yp = xp - dx, yp - dy
    return xp + northing, yp + easting


FERRO = dms(-17, -40)  # the Ferro meridian, 17 40 west of Greenwich
# The Krovak's defining constants: the cone axis at 30 17 17.30311 as S-JTSK's conversion states it.
# S-JTSK/05's conversion states 30 17 17.303, 3 mm away on the grid and within the rounding of the
# guidance's example; the projection keeps the Krovak's own constant for both.
S_JTSK = dict(lat_centre=49.5, lon_origin=dms(24, 50), cone_axis=dms(30, 17, 17.30311), pseudo_parallel=78.5,
              k_p=0.9999, modified=False, easting=0.0, northing=0.0)
S_JTSK_05 = dict(S_JTSK, modified=True, easting=5000000.0, northing=5000000.0)
# Czechia and Slovakia: the corners of the area of use of S-JTSK/05 and S-JTSK's eastern ones, the middle,
# the guidance's point and one some 15 degrees west of the area (where Greenwich longitudes given as of Ferro
# fall).
CZECHIA = [(12.09, 48.58), (18.86, 48.58), (12.09, 51.06), (18.86, 51.06), (15.47, 49.82), (16.85, 50.21),
           (-2.2, 49.8)]
SLOVAKIA = [(22.56, 47.73), (22.56, 49.62)]


@pytest.mark.parametrize("code, source, grid, meridian, south_west, published", [
    # Guidance note 7-2, Krovak: 50 12 32.442 N 16 50 59.179 E is southing 1050538.63, westing 568991.00.
    (5513, 4156, S_JTSK, 0.0, True, (1050538.63, 568991.00)),
    (5514, 4156, S_JTSK, 0.0, False, (1050538.63, 568991.00)),
    (2065, 4818, S_JTSK, FERRO, True, (1050538.63, 568991.00)),
    # Guidance note 7-2, Krovak Modified: the same point is southing 6050538.71, westing 5568990.91.
    (5224, 5229, S_JTSK_05, FERRO, True, (6050538.71, 5568990.91)),
    (5225, 5229, S_JTSK_05, FERRO, False, (6050538.71, 5568990.91)),
    (5515, 5228, S_JTSK_05, 0.0, True, (6050538.71, 5568990.91)),
    (5516, 5228, S_JTSK_05, 0.0, False, (6050538.71, 5568990.91)),
])
def test_krovak_and_krovak_modified(code, source, grid, meridian, south_west, published):
    t = Transformer.from_crs(source, code, always_xy=True)

    def ordered(southing, westing):
        return (southing, westing) if south_west else (-westing, -southing)

    lon, lat = dms(16, 50, 59.179), dms(50, 12, 32.442)
    assert t.transform(lon - meridian, lat) == pytest.approx(ordered(*published), abs=0.005)
    # The reverse of the polynomial correction was one step of substitution: 4e-11 degrees off inside the
    # area and 3e-8 degrees west of it.
    for lon, lat in CZECHIA + (SLOVAKIA if not grid["modified"] else []):
        given = (lon - meridian, lat)
        expected = ordered(*krovak_forward(lat, lon, BESSEL1841, **grid))
        assert t.transform(*given) == pytest.approx(expected, abs=1e-4)
        assert t.transform(*expected, direction="INVERSE") == pytest.approx(given, abs=1e-9)
        assert t.transform(*t.transform(*given), direction="INVERSE") == pytest.approx(given, abs=1e-11)


def local_orthographic_forward(lat, lon, ellipsoid, *, lat_centre, lon_centre, azimuth, k_centre, easting,
                               northing):
    """Local Orthographic, guidance note 7-2: the orthographic of the ellipsoid about the centre, its grid
    turned so that the grid north points at the azimuth and scaled by k_C."""
    a, rf = ellipsoid
    f = 1 / rf
    es = f * (2 - f)
    phi, phi_c = math.radians(lat), math.radians(lat_centre)
    dlon = math.radians(lon - lon_centre)
    nu = a / math.sqrt(1 - es * math.sin(phi) ** 2)
    nu_c = a / math.sqrt(1 - es * math.sin(phi_c) ** 2)
    e_o = nu * math.cos(phi) * math.sin(dlon)
    n_o = (nu * (math.sin(phi) * math.cos(phi_c) - math.cos(phi) * math.sin(phi_c) * math.cos(dlon))
           + es * (nu_c * math.sin(phi_c) - nu * math.sin(phi)) * math.cos(phi_c))
    alpha = math.radians(azimuth)
    return (easting + k_centre * (e_o * math.cos(alpha) - n_o * math.sin(alpha)),
            northing + k_centre * (e_o * math.sin(alpha) + n_o * math.cos(alpha)))


US_FOOT = 0.3048006096012192


@pytest.mark.parametrize("code, source, ellipsoid, grid, unit, points", [
    # NAD83(2011) / San Francisco SFO-B18 (ftUS): the centre and the grid's false origin in US survey feet.
    (10622, 6318, GRS80, dict(lat_centre=37.6289686531, lon_centre=-122.3939412704, azimuth=27.7928209333,
                              k_centre=0.9999968, easting=0, northing=0), US_FOOT,
     [(-122.375, 37.619), (-122.43, 37.66), (-122.33, 37.58)]),
    # OSGB36 / Heathrow Airport GIS Grid 2026: azimuth 359 42 03.35618, false origin at the centre.
    (11390, 4277, (6377563.396, 299.3249646), dict(lat_centre=dms(51, 28, 12.396806),
                                                   lon_centre=dms(0, -27, -5.963708),
                                                   azimuth=dms(359, 42, 3.35618), k_centre=1.000002816,
                                                   easting=7334.818, northing=5637.421), 1.0,
     [(-0.4543, 51.47), (-0.56, 51.42), (-0.37, 51.52)]),
])
def test_local_orthographic(code, source, ellipsoid, grid, unit, points):
    # The text wrote the centre as +lonc, which the orthographic does not read: the grid was centred on the
    # meridian of Greenwich, its origin 2 km (Heathrow) and 8000 km (San Francisco) away.
    t = Transformer.from_crs(source, code, always_xy=True)
    centre = (grid["lon_centre"], grid["lat_centre"])
    false_origin = (grid["easting"] / unit, grid["northing"] / unit)
    assert t.transform(*centre) == pytest.approx(false_origin, abs=1e-6)
    assert t.transform(*false_origin, direction="INVERSE") == pytest.approx(centre, abs=1e-9)
    for lon, lat in points:
        expected = tuple(v / unit for v in local_orthographic_forward(lat, lon, ellipsoid, **grid))
        assert t.transform(lon, lat) == pytest.approx(expected, abs=0.001)
        assert t.transform(*expected, direction="INVERSE") == pytest.approx((lon, lat), abs=1e-9)
    # Its WKT and PROJ texts read back name the centre the same way.
    for crs in (CRS(CRS(code).to_wkt()), CRS(CRS(code).to_proj4())):
        read = Transformer.from_crs(source, crs, always_xy=True)
        assert read.transform(*centre) == pytest.approx(false_origin, abs=1e-6)


# The far side of the turned grid: points 20 to 40 degrees from the centre, in every quadrant.
FAR_FROM_CENTRE = [(-20.0, 10.0), (40.0, 60.0), (60.0, 30.0), (-15.0, 70.0), (35.0, 22.0)]


@pytest.mark.parametrize("azimuth", [0.0, 27.7928209333, 90.0, 135.0, 180.0, 270.0, 359.7009322722222, -100.0])
def test_local_orthographic_turns_its_grid_by_the_azimuth(azimuth):
    # The inverse turned the grid back twice before its iteration: from 90 degrees on it started on the
    # wrong side of the centre and came back with a point of the far hemisphere (180: (-99.07, -58.68) for
    # (-20, 10)) or none.
    grid = dict(lat_centre=45.0, lon_centre=10.0, azimuth=azimuth, k_centre=0.9999, easting=1000, northing=2000)
    text = (f"+proj=ortho +lat_0=45 +lon_0=10 +alpha={azimuth!r} +k_0=0.9999 +x_0=1000 +y_0=2000 +ellps=GRS80")
    t = Transformer.from_crs("+proj=longlat +ellps=GRS80", text, always_xy=True)
    for lon, lat in FAR_FROM_CENTRE + [(10.0, 45.0)]:
        expected = local_orthographic_forward(lat, lon, GRS80, **grid)
        assert t.transform(lon, lat) == pytest.approx(expected, abs=0.001)
        assert t.transform(*expected, direction="INVERSE") == pytest.approx((lon, lat), abs=1e-9)


def hotine_variant_b_forward(lat, lon, ellipsoid, *, lat_centre, lon_centre, azimuth, rectified, k_centre, easting,
                             northing):
    """Hotine Oblique Mercator (variant B), guidance note 7-2: the conformal aposphere, the great circle of
    the central line through the centre at the azimuth, grid coordinates from the centre, turned from the
    skew to the rectified grid."""
    a, rf = ellipsoid
    f = 1 / rf
    es = f * (2 - f)
    e = math.sqrt(es)
    phi_c, alpha_c, gamma_c = math.radians(lat_centre), math.radians(azimuth), math.radians(rectified)
    sign = math.copysign(1, phi_c)

    def t(phi):
        s = math.sin(phi)
        return math.tan(math.pi / 4 - phi / 2) / ((1 - e * s) / (1 + e * s)) ** (e / 2)

    big_b = math.sqrt(1 + es * math.cos(phi_c) ** 4 / (1 - es))
    big_a = a * big_b * k_centre * math.sqrt(1 - es) / (1 - es * math.sin(phi_c) ** 2)
    big_d = big_b * math.sqrt(1 - es) / (math.cos(phi_c) * math.sqrt(1 - es * math.sin(phi_c) ** 2))
    root = math.sqrt(max(big_d ** 2 - 1, 0.0))
    big_f = big_d + root * sign
    big_h = big_f * t(phi_c) ** big_b
    gamma_0 = math.asin(math.sin(alpha_c) / big_d)
    # G tan(gamma_0) with G = (F - 1/F) / 2 = sqrt(D^2 - 1) and tan(gamma_0) = sin(alpha_c) / sqrt(D^2 -
    # sin^2(alpha_c)): exactly 1 for a central line running east-west, where the arc sine is steepest.
    g_tan_gamma_0 = root * sign * math.sin(alpha_c) / math.sqrt(big_d ** 2 - math.sin(alpha_c) ** 2)
    lon_0 = math.radians(lon_centre) - math.asin(g_tan_gamma_0) / big_b
    u_c = big_a / big_b * math.atan2(root, math.cos(alpha_c)) * sign
    q = big_h / t(math.radians(lat)) ** big_b
    s, tt = (q - 1 / q) / 2, (q + 1 / q) / 2
    big_v = math.sin(big_b * (math.radians(lon) - lon_0))
    big_u = (-big_v * math.cos(gamma_0) + s * math.sin(gamma_0)) / tt
    v = big_a * math.log((1 - big_u) / (1 + big_u)) / (2 * big_b)
    u = big_a * math.atan2(s * math.cos(gamma_0) + big_v * math.sin(gamma_0),
                           math.cos(big_b * (math.radians(lon) - lon_0))) / big_b - abs(u_c) * sign
    return (easting + v * math.cos(gamma_c) + u * math.sin(gamma_c),
            northing + u * math.cos(gamma_c) - v * math.sin(gamma_c))


EVEREST_1830_1967 = (6377298.556, 300.8017)
GRS67 = (6378160.0, 298.247167427)
# Timbalai 1948 / RSO Borneo: the guidance's example of the variant B.
RSO_BORNEO = dict(lat_centre=4.0, lon_centre=115.0, azimuth=dms(53, 18, 56.9537), rectified=dms(53, 7, 48.3685),
                  k_centre=0.99984, easting=590476.87, northing=442857.65)
# HD72 / EOV: the central line runs east-west through 47 08 39.8174 N 19 02 54.8584 E.
EOV = dict(lat_centre=dms(47, 8, 39.8174), lon_centre=dms(19, 2, 54.8584), azimuth=90.0, rectified=90.0,
           k_centre=0.99993, easting=650000, northing=200000)
HUNGARY = [(16.2, 45.8), (22.8, 48.5), (19.05, 47.5), (17.0, 46.0), (21.5, 48.2), (20.1, 46.2)]


def test_hotine_variant_b_published_example():
    lon, lat = dms(115, 48, 19.8196), dms(5, 23, 14.1129)
    published = (679245.73, 596562.78)
    assert hotine_variant_b_forward(lat, lon, EVEREST_1830_1967, **RSO_BORNEO) == pytest.approx(published, abs=0.005)
    t = Transformer.from_crs(4298, 29873, always_xy=True)
    assert t.transform(lon, lat) == pytest.approx(published, abs=0.005)
    assert t.transform(lon, lat) == pytest.approx(hotine_variant_b_forward(lat, lon, EVEREST_1830_1967, **RSO_BORNEO),
                                                  abs=0.001)


def test_hotine_variant_b_with_an_east_west_central_line():
    # The longitude of the natural origin came from an arc sine whose argument is 1 here but rounded to
    # 1 - 2.2e-16 for this ellipsoid: 2.1e-8 radians, 0.091 m along the whole grid.
    centre = (EOV["lon_centre"], EOV["lat_centre"])
    points = [(centre, (650000.0, 200000.0))]
    points += [(p, hotine_variant_b_forward(p[1], p[0], GRS67, **EOV)) for p in HUNGARY]
    check_crs_and_its_texts(23700, 4237, 9815, ["east", "north"], points, 0.001)
    t = Transformer.from_crs(4237, 23700, always_xy=True)
    assert t.transform(*centre) == pytest.approx((650000, 200000), abs=1e-6)


def greenwich_degrees(lon, lat):
    return lon, lat


def paris_grads(lon, lat):
    return (lon - PARIS_MERIDIAN) / 0.9, lat / 0.9


# The grids the database's PROJ text got wrong, each beside a PROJ string written from the dataset by
# hand: (code, source, the source's coordinates of a point in Greenwich degrees, the geographic and
# projected strings, points in Greenwich degrees). Paris is the dataset's 2.5969213 grads, which the
# named meridian (2 20 14.025) misses by 3.3e-9 degrees.
WRITTEN_OUT = [
    (8441, 4297, greenwich_degrees, "+proj=longlat +ellps=intl",
     "+proj=labrd +lat_0=-18.9 +lon_0=46.43722916666667 +azi=18.9 +k_0=0.9995 +x_0=400000 +y_0=800000 +ellps=intl",
     MADAGASCAR + [(47.72175035904621, -17.593508571868618)]),
    (29701, 4810, paris_grads, "+proj=longlat +ellps=intl",
     "+proj=labrd +lat_0=-18.9 +lon_0=44.1 +azi=18.9 +k_0=0.9995 +x_0=400000 +y_0=800000 +ellps=intl +pm=2.33722917",
     MADAGASCAR),
    (10622, 6318, greenwich_degrees, "+proj=longlat +ellps=GRS80",
     "+proj=ortho +lat_0=37.6289686531 +lon_0=-122.3939412704 +alpha=27.7928209333 +k_0=0.9999968 +x_0=0 +y_0=0 "
     "+ellps=GRS80 +units=us-ft",
     [(-122.375, 37.619), (-122.43, 37.66), (-122.33, 37.58), (-121.9, 37.3)]),
    (11390, 4277, greenwich_degrees, "+proj=longlat +ellps=airy",
     "+proj=ortho +lat_0=51.47011022388889 +lon_0=-0.4516565855555556 +alpha=359.7009322722222 +k_0=1.000002816 "
     "+x_0=7334.818 +y_0=5637.421 +ellps=airy",
     [(-0.4543, 51.47), (-0.56, 51.42), (-0.37, 51.52), (-1.2, 51.8)]),
    (23700, 4237, greenwich_degrees, "+proj=longlat +a=6378160 +rf=298.247167427",
     "+proj=somerc +lat_0=47.14439372222222 +lon_0=19.048571777777777 +k_0=0.99993 +x_0=650000 +y_0=200000 "
     "+a=6378160 +rf=298.247167427",
     HUNGARY),
]


@pytest.mark.parametrize("code, source, given, geographic, projected, points", WRITTEN_OUT,
                         ids=[str(row[0]) for row in WRITTEN_OUT])
def test_grids_agree_with_their_strings_written_out(code, source, given, geographic, projected, points):
    by_code = Transformer.from_crs(source, code, always_xy=True)
    by_text = Transformer.from_crs(geographic, projected, always_xy=True)
    for lon, lat in points:
        expected = by_text.transform(lon, lat)
        assert by_code.transform(*given(lon, lat)) == pytest.approx(expected, abs=0.001)
        # The Laborde's inverse is a series that comes back within a centimetre: the two inverses agree.
        back = by_text.transform(*expected, direction="INVERSE")
        assert by_code.transform(*expected, direction="INVERSE") == pytest.approx(given(*back), abs=1e-9)


def test_laborde_point_as_an_independent_check_gave_it():
    # Unrotated, the grid put this point at (5999175.19, 142179.87).
    t = Transformer.from_crs(4297, 8441, always_xy=True)
    assert t.transform(47.72175035904621, -17.593508571868618) == pytest.approx((536288.445, 944065.050), abs=0.001)

"""Seven-parameter datum shifts of the EPSG dataset follow EPSG's formula: the small-angle rotation matrix of
the position-vector (9606) and coordinate-frame (9607) methods, both ways. The expected values are computed
here from the dataset's parameters (geodetic to geocentric, the Bursa-Wolf formula written out, geocentric
to geodetic by iteration), for transformations whose rotations reach a minute of arc, where the exact
rotation matrix would be centimetres to decimetres away. The same holds for a Molodensky-Badekas shift
between two geocentric CRSs, for the full rotation matrix of EPSG's coordinate-frame full-matrix
methods, for CRSs read from ESRI .prj texts that name only their datum, and for a geocentric CRS paired
with a geographic, projected or compound CRS on another datum."""

import math

import pytest

from meridra import CRS, Transformer
from test_epsg_database import AIRY, BNG, tm_forward

ARCSEC = math.pi / 648000
WGS84 = (6378137.0, 298.257223563)
INTL = (6378388.0, 297.0)
BESSEL = (6377397.155, 299.1528128)

# EPSG code of the source CRS, its ellipsoid, the transformation's translations (m), rotations in the
# position-vector sense (arc-seconds) and scale difference (ppm), and a point in its area (lon, lat).
CASES = [
    # Fatu Iva 72 to WGS 84 (2), transformation 8842, 9606.
    (4688, INTL, (347.175, 1077.618, 2623.677), (33.9058, -70.6776, 9.4013), 186.0647, (-138.645, -10.48)),
    # ST71 Belep to WGS 84 (1), 1931, 9606.
    (4643, INTL, (-480.26, -438.32, -643.429), (16.3119, 20.1721, -4.0349), -111.7002, (163.645, -19.675)),
    # Helle 1954 to WGS 84 (1), 1957, 9606, rotations given in microradians.
    (4660, INTL, (982.6087, 552.753, -540.873),
     tuple(v * 1e-6 / ARCSEC for v in (32.39344, -153.25684, -96.2266)), 16.805, (-8.52, 70.995)),
    # S-JTSK [JTSK03] to WGS 84 (1), 8368, 9607: the coordinate-frame rotations with their sign turned.
    (8351, BESSEL, (485.021, 169.465, 483.839), (7.786342, 4.397554, 4.102655), 0.0, (19.7, 48.67)),
]


def geocentric(lon, lat, ellipsoid, h=0.0):
    a, rf = ellipsoid
    e2 = (2 - 1 / rf) / rf
    phi, lam = math.radians(lat), math.radians(lon)
    n = a / math.sqrt(1 - e2 * math.sin(phi) ** 2)
    return [(n + h) * math.cos(phi) * math.cos(lam), (n + h) * math.cos(phi) * math.sin(lam),
            (n * (1 - e2) + h) * math.sin(phi)]


def geodetic(xyz, ellipsoid):
    a, rf = ellipsoid
    e2 = (2 - 1 / rf) / rf
    x, y, z = xyz
    p = math.hypot(x, y)
    phi = math.atan2(z, p * (1 - e2))
    for _ in range(20):
        n = a / math.sqrt(1 - e2 * math.sin(phi) ** 2)
        h = p / math.cos(phi) - n
        phi = math.atan2(z, p * (1 - e2 * n / (n + h)))
    return math.degrees(math.atan2(y, x)), math.degrees(phi)


def geodetic_with_height(xyz, ellipsoid):
    lon, lat = geodetic(xyz, ellipsoid)
    a, rf = ellipsoid
    e2 = (2 - 1 / rf) / rf
    phi = math.radians(lat)
    return lon, lat, math.hypot(xyz[0], xyz[1]) / math.cos(phi) - a / math.sqrt(1 - e2 * math.sin(phi) ** 2)


def bursa_wolf(xyz, t, r, ds):
    rx, ry, rz = (v * ARCSEC for v in r)
    m = 1 + ds * 1e-6
    x, y, z = xyz
    return [t[0] + m * (x - rz * y + ry * z), t[1] + m * (rz * x + y - rx * z), t[2] + m * (-ry * x + rx * y + z)]


def bursa_wolf_reverse(xyz, t, r, ds):
    """The point whose forward image is xyz, found by iterating on the forward formula."""
    guess = list(xyz)
    for _ in range(50):
        image = bursa_wolf(guess, t, r, ds)
        guess = [g - (i - w) / (1 + ds * 1e-6) for g, i, w in zip(guess, image, xyz)]
    return guess


@pytest.mark.parametrize("code, ellipsoid, t, r, ds, point", CASES, ids=[str(c[0]) for c in CASES])
def test_seven_parameter_shifts_both_ways(code, ellipsoid, t, r, ds, point):
    forward = Transformer.from_crs(code, 4326, always_xy=True)
    want = geodetic(bursa_wolf(geocentric(*point, ellipsoid), t, r, ds), WGS84)
    assert forward.transform(*point) == pytest.approx(want, abs=1e-9)
    # From WGS 84 to the source datum: the formula solved for the source point.
    reverse = Transformer.from_crs(4326, code, always_xy=True)
    back = geodetic(bursa_wolf_reverse(geocentric(*want, WGS84), t, r, ds), ellipsoid)
    assert reverse.transform(*want) == pytest.approx(back, abs=1e-9)


def test_fatu_iva_to_the_reported_digits():
    forward = Transformer.from_crs(4688, 4326, always_xy=True)
    assert forward.transform(-138.645, -10.48) == pytest.approx((-138.6465967890343, -10.47906414826086), abs=1e-12)


def reverse_of(forward, xyz, scale):
    """The point whose forward image is xyz, found by iterating on the forward formula."""
    guess = list(xyz)
    for _ in range(50):
        image = forward(guess)
        guess = [g - (i - w) / scale for g, i, w in zip(guess, image, xyz)]
    return guess


def molodensky_badekas(xyz, t, r, ds, pivot):
    """Molodensky-Badekas, position vector (EPSG 1061): X' = T + Xp + (1 + dS) R (X - Xp), R the small-angle
    matrix of the Bursa-Wolf formula."""
    return bursa_wolf([x - p for x, p in zip(xyz, pivot)], [a + p for a, p in zip(t, pivot)], r, ds)


# IGS08 to IGRS (1), EPSG 6935: the one operation between the two geocentric CRSs.
IGS08_TO_IGRS = dict(t=(0.208, -0.012, -0.229), r=(-0.01182, 0.00811, -0.01677), ds=-0.0059,
                     pivot=(3777505.028, 3779254.396, 3471111.632))


@pytest.mark.parametrize("point", [(3856742.9620, 3694609.0296, 3474860.0480), (0.5, 0.6, 0.0)],
                         ids=["Iraq", "near-the-geocentre"])
def test_geocentric_to_geocentric_shift_both_ways(point):
    # Geocentric coordinates go to the shift as they are, never through a conversion from longitude,
    # latitude and height (which gave infinities, or near the geocentre read X, Y, Z as radians).
    want = molodensky_badekas(point, **IGS08_TO_IGRS)
    forward = Transformer.from_crs(6934, 3887, always_xy=True)
    assert forward.transform(*point, errcheck=True) == pytest.approx(want, abs=1e-6)
    reverse = Transformer.from_crs(3887, 6934)
    back = reverse_of(lambda x: molodensky_badekas(x, **IGS08_TO_IGRS), want, 1 + IGS08_TO_IGRS["ds"] * 1e-6)
    assert back == pytest.approx(point, abs=1e-6)
    assert reverse.transform(*want, errcheck=True) == pytest.approx(back, abs=1e-6)


def test_the_molodensky_badekas_formula_gives_the_reported_point():
    got = molodensky_badekas((3856742.9620, 3694609.0296, 3474860.0480), **IGS08_TO_IGRS)
    assert got == pytest.approx((3856743.1628, 3694609.0118, 3474859.8208), abs=1e-4)


def full_matrix(r):
    """The rotation of EPSG's coordinate frame rotation full-matrix methods (1132, 1133, 1140):
    R = R3(rZ) R2(rY) R1(rX), the frame turned about X, then Y, then Z."""
    rx, ry, rz = (v * ARCSEC for v in r)
    r1 = [[1, 0, 0], [0, math.cos(rx), math.sin(rx)], [0, -math.sin(rx), math.cos(rx)]]
    r2 = [[math.cos(ry), 0, -math.sin(ry)], [0, 1, 0], [math.sin(ry), 0, math.cos(ry)]]
    r3 = [[math.cos(rz), math.sin(rz), 0], [-math.sin(rz), math.cos(rz), 0], [0, 0, 1]]

    def product(a, b):
        return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]

    return product(r3, product(r2, r1))


def full_matrix_forward(xyz, t, r, ds):
    rot, m = full_matrix(r), 1 + ds * 1e-6
    return [t[i] + m * sum(rot[i][k] * xyz[k] for k in range(3)) for i in range(3)]


def full_matrix_reverse(xyz, t, r, ds):
    # A rotation's transpose undoes it.
    rot, m = full_matrix(r), 1 + ds * 1e-6
    return [sum(rot[k][i] * (xyz[k] - t[k]) for k in range(3)) / m for i in range(3)]


# The full-matrix transformations to WGS 84 of the Caribbean Netherlands (method 1133): source CRS, the
# transformation's translations (m), rotations as published (arc-seconds, coordinate frame) and scale
# difference (ppm), and a point in its area (lon, lat).
FULL_MATRIX_CASES = [
    pytest.param(10636, (1138.7432, -2064.4761, 110.7016), (-214.615206, 479.360036, -164.703951), -402.32073,
                 (-63.2225, 17.6225), id="Saba-10676"),
    pytest.param(10736, (1276.2485, -2016.6406, 667.4403), (-101.005288, 212.913401, -68.43277), -431.59604,
                 (-62.97, 17.49), id="Sint-Eustatius-10804"),
    pytest.param(10758, (-366.1939, -115.0688, -776.7039), (20.96308, 16.462749, -14.276379), -12.809,
                 (-68.3, 12.16), id="Bonaire-10769"),
]


@pytest.mark.parametrize("code, t, r, ds, point", FULL_MATRIX_CASES)
def test_full_matrix_shifts_both_ways(code, t, r, ds, point):
    want = geodetic(full_matrix_forward(geocentric(*point, INTL), t, r, ds), WGS84)
    assert Transformer.from_crs(code, 4326, always_xy=True).transform(*point) == pytest.approx(want, abs=1e-9)
    # From WGS 84 the height is taken as 0, as on every geographic 2D CRS.
    back = geodetic(full_matrix_reverse(geocentric(*want, WGS84), t, r, ds), INTL)
    assert Transformer.from_crs(4326, code, always_xy=True).transform(*want) == pytest.approx(back, abs=1e-9)


def test_saba_to_the_reported_digits():
    forward = Transformer.from_crs(10636, 4326, always_xy=True)
    assert forward.transform(-63.2225, 17.6225) == pytest.approx((-63.221856056, 17.623322151), abs=1e-9)


# CRSs read from an ESRI .prj carry no EPSG code and no TOWGS84, only their datum's name ("D_OSGB_1936").
# When the database knows that datum they transform as their EPSG code does, through the dataset's Helmert
# transformation; a name that fits several datums keeps the ballpark. The .prj texts are written here from
# the dataset's values, and the expected grid coordinates come from the published transformation parameters
# (the formulas above) and the guidance's transverse Mercator series (tm_forward).

def esri_geogcs(datum, spheroid, ellipsoid):
    a, rf = ellipsoid
    return (f'GEOGCS["GCS_{datum}",DATUM["D_{datum}",SPHEROID["{spheroid}",{a!r},{rf!r}]],'
            'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')


def esri_tm_prj(name, datum, spheroid, ellipsoid, tm):
    lat0, lon0, k0, fe, fn = tm
    return (f'PROJCS["{name}",{esri_geogcs(datum, spheroid, ellipsoid)},PROJECTION["Transverse_Mercator"],'
            f'PARAMETER["False_Easting",{fe!r}],PARAMETER["False_Northing",{fn!r}],'
            f'PARAMETER["Central_Meridian",{lon0!r}],PARAMETER["Scale_Factor",{k0!r}],'
            f'PARAMETER["Latitude_Of_Origin",{lat0!r}],UNIT["Meter",1.0]]')


def dms(d, m, s):
    return d + m / 60 + s / 3600


# The projected CRS's EPSG code, its ESRI datum and spheroid names, the ellipsoid, the projection (latitude
# and longitude of origin, scale, false easting and northing), the transformation the dataset has for the
# point (translations, position-vector rotations, scale difference) and the point (lon, lat) in WGS 84.
PRJ_CASES = [
    # OSGB36 / British National Grid; OSGB36 to WGS 84 (6), 1314, 9606: the most accurate in Great Britain.
    (27700, "OSGB_1936", "Airy_1830", AIRY, (49.0, -2.0, 0.9996012717, 400000.0, -100000.0),
     (446.448, -125.157, 542.06), (0.15, 0.247, 0.842), -20.489, (-1.5, 52.6)),
    # ED50 / UTM zone 33N; ED50 to WGS 84 (25), 1627, 9606: Denmark onshore.
    (23033, "European_1950", "International_1924", INTL, (0.0, 15.0, 0.9996, 500000.0, 0.0),
     (-81.1, -89.4, -115.8), (0.485, 0.024, 0.413), -0.54, (12.5, 55.7)),
    # OSNI 1952 / Irish National Grid; its one transformation, OSNI 1952 to WGS 84 (1), 1955, 9606.
    (29901, "OSNI_1952", "Airy_1830", AIRY, (53.5, -8.0, 1.0, 200000.0, 250000.0),
     (482.5, -130.6, 564.6), (-1.042, -0.214, -0.631), 8.15, (-5.93, 54.6)),
    # Hong Kong 1980 Grid System; its one transformation, Hong Kong 1980 to WGS 84 (1), 1825, 9607: the
    # coordinate-frame rotations with their sign turned.
    (2326, "Hong_Kong_1980", "International_1924", INTL,
     (dms(22, 18, 43.68), dms(114, 10, 42.80), 1.0, 836694.05, 819069.8),
     (-162.619, -276.959, -161.764), (0.067753, -2.243648, -1.158828), -1.094246, (114.17, 22.3)),
]


@pytest.mark.parametrize("code, datum, spheroid, ellipsoid, tm, t, r, ds, point", PRJ_CASES,
                         ids=[str(c[0]) for c in PRJ_CASES])
def test_esri_prj_transforms_through_its_datums_helmert(code, datum, spheroid, ellipsoid, tm, t, r, ds, point):
    prj = CRS(esri_tm_prj(f"{datum}_Grid", datum, spheroid, ellipsoid, tm))
    on_datum = geodetic(bursa_wolf_reverse(geocentric(*point, WGS84), t, r, ds), ellipsoid)
    want = tm_forward(on_datum[1], on_datum[0], ellipsoid, *tm)
    got = Transformer.from_crs(4326, prj, always_xy=True).transform(*point)
    assert got == pytest.approx(want, abs=0.001)
    assert got == pytest.approx(Transformer.from_crs(4326, code, always_xy=True).transform(*point), abs=1e-6)


def test_a_map_does_not_name_the_datum_a_proj_text_omits():
    # A PROJ text names no datum, and the Airy ellipsoid is the figure of four (OSGB36, OSNI 1952, OSGB 1970
    # (SN), OS (SN) 1980): that the British National Grid's map is EPSG:27700's alone does not put its
    # latitude on OSGB36, as it does not put "+proj=longlat +ellps=airy" there. It took OSGB36's
    # transformation while its geographic text took none; now both take the ballpark, and the grid is a guess.
    bng = CRS("+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy +units=m")
    code, datum, spheroid, ellipsoid, tm, t, r, ds, point = PRJ_CASES[0]
    want = tm_forward(point[1], point[0], ellipsoid, *tm)
    assert Transformer.from_crs(4326, bng, always_xy=True).transform(*point) == pytest.approx(want, abs=0.001)
    assert bng != CRS(27700) and bng.to_epsg() is None and bng.to_epsg(60) == 27700
    # Named, the datum is OSGB36's, with its transformation (1314, as above).
    named = CRS(bng.to_wkt().replace('DATUM["Unknown"', 'DATUM["OSGB36"'))
    on_datum = geodetic(bursa_wolf_reverse(geocentric(*point, WGS84), t, r, ds), ellipsoid)
    want = tm_forward(on_datum[1], on_datum[0], ellipsoid, *tm)
    assert Transformer.from_crs(4326, named, always_xy=True).transform(*point) == pytest.approx(want, abs=0.001)
    assert named == CRS(27700) and named.to_epsg() == 27700
    # The 3-degree Gauss-Kruger zone 3 on the Bessel ellipsoid is a grid of several datums (DHDN, RD/83,
    # PD/83): the ballpark keeps the latitude and longitude and only projects them.
    gk3 = CRS("+proj=tmerc +lat_0=0 +lon_0=9 +k=1 +x_0=3500000 +y_0=0 +ellps=bessel +units=m")
    want = tm_forward(50.5, 9.5, BESSEL, 0.0, 9.0, 1.0, 3500000.0, 0.0)
    assert Transformer.from_crs(4326, gk3, always_xy=True).transform(9.5, 50.5) == pytest.approx(want, abs=0.001)


def test_esri_geographic_prj_both_ways():
    osgb = CRS(esri_geogcs("OSGB_1936", "Airy_1830", AIRY))
    t, r, ds = (446.448, -125.157, 542.06), (0.15, 0.247, 0.842), -20.489
    point = (-1.5, 52.6)
    want = geodetic(bursa_wolf(geocentric(*point, AIRY), t, r, ds), WGS84)
    assert Transformer.from_crs(osgb, 4326, always_xy=True).transform(*point) == pytest.approx(want, abs=1e-9)
    back = geodetic(bursa_wolf_reverse(geocentric(*point, WGS84), t, r, ds), AIRY)
    assert Transformer.from_crs(4326, osgb, always_xy=True).transform(*point) == pytest.approx(back, abs=1e-9)


def test_datum_name_of_several_datums_keeps_the_ballpark():
    # "Mhast" names Mhast (onshore), Mhast (offshore) and, by alias, Malongo 1987, all on the International
    # 1924 ellipsoid: no datum is known, and the ballpark moves no coordinate.
    mhast = CRS(esri_geogcs("Mhast", "International_1924", INTL))
    point = (12.2, -5.6)
    assert Transformer.from_crs(4326, mhast, always_xy=True).transform(*point) == pytest.approx(point, abs=1e-12)


# A geocentric CRS and a CRS on another datum: the datum shift EPSG records between the two datums (looked up
# as between their geographic CRSs), between the conversions to and from X, Y, Z. OSGB36 to WGS 84 (6), EPSG
# 1314, position vector; ETRS89 to WGS 84 (1), EPSG 1149, is the null shift; Saba to WGS 84 (1), EPSG 10676,
# the full matrix. Lake (Venezuela) has no operation: the ballpark keeps longitude, latitude and height, as
# between two geographic CRSs, on the geocentric side's ellipsoid. A compound CRS's height takes its geoid's
# height there, as toward WGS 84 3D (test_compound_heights.py).
GRS80 = (6378137.0, 298.257222101)
OSGB36_TO_WGS84 = dict(t=(446.448, -125.157, 542.06), r=(0.15, 0.247, 0.842), ds=-20.489)
SABA_TO_WGS84 = dict(t=(1138.7432, -2064.4761, 110.7016), r=(-214.615206, 479.360036, -164.703951),
                     ds=-402.32073)
SABA, BIRMINGHAM, EDINBURGH, MARACAIBO = (-63.2225, 17.6225), (-1.8904, 52.4862), (-3.1883, 55.9533), (-71.6, 10.0)
GEOGRAPHIC_TARGETS = {10636, 4277, 4249}


def on_grid(lon, lat, h):
    return (*tm_forward(lat, lon, AIRY, **BNG), h)


def case(source, target, point, expected, name):
    return pytest.param(source, target, point, expected, id=name)


def geocentric_pair_cases():
    wgs84_birmingham = geocentric(*BIRMINGHAM, WGS84, 100.0)
    wgs84_saba = geocentric(-63.221856, 17.623322, WGS84, 20.0)
    etrs89_edinburgh = geocentric(*EDINBURGH, GRS80, 50.0)
    return [
        case(10636, 4978, (*SABA, 0.0), full_matrix_forward(geocentric(*SABA, INTL), **SABA_TO_WGS84),
             "Saba-to-WGS84-geocentric"),
        case(4978, 10636, wgs84_saba, geodetic_with_height(full_matrix_reverse(wgs84_saba, **SABA_TO_WGS84), INTL),
             "WGS84-geocentric-to-Saba"),
        case(10635, 4978, (*SABA, 250.0), full_matrix_forward(geocentric(*SABA, INTL, 250.0), **SABA_TO_WGS84),
             "Saba-3D-to-WGS84-geocentric"),
        case(4978, 27700, wgs84_birmingham,
             on_grid(*geodetic_with_height(bursa_wolf_reverse(wgs84_birmingham, **OSGB36_TO_WGS84), AIRY)),
             "WGS84-geocentric-to-British-National-Grid"),
        case(27700, 4978, on_grid(*BIRMINGHAM, 100.0), bursa_wolf(geocentric(*BIRMINGHAM, AIRY, 100.0),
                                                                  **OSGB36_TO_WGS84),
             "British-National-Grid-to-WGS84-geocentric"),
        case(4936, 4277, etrs89_edinburgh,
             geodetic_with_height(bursa_wolf_reverse(etrs89_edinburgh, **OSGB36_TO_WGS84), AIRY),
             "ETRS89-geocentric-to-OSGB36"),
        case(4277, 4936, (*EDINBURGH, 50.0), bursa_wolf(geocentric(*EDINBURGH, AIRY, 50.0), **OSGB36_TO_WGS84),
             "OSGB36-to-ETRS89-geocentric"),
        case(4249, 4978, (*MARACAIBO, 30.0), geocentric(*MARACAIBO, WGS84, 30.0), "Lake-to-WGS84-geocentric-ballpark"),
        case(4978, 4249, geocentric(*MARACAIBO, WGS84, 30.0), (*MARACAIBO, 30.0), "WGS84-geocentric-to-Lake-ballpark"),
    ]


@pytest.mark.parametrize("source, target, point, expected", geocentric_pair_cases())
def test_geocentric_crs_and_a_crs_on_another_datum(source, target, point, expected):
    got = Transformer.from_crs(source, target, always_xy=True).transform(*point, errcheck=True)
    # About a millimetre: 1e-8 degree of latitude is 1.1 mm on the ground.
    tolerance = [1e-8, 1e-8, 1e-3] if target in GEOGRAPHIC_TARGETS else [1e-3, 1e-3, 1e-3]
    for axis, (g, w, tol) in enumerate(zip(got, expected, tolerance)):
        assert g == pytest.approx(w, abs=tol), f"axis {axis}"


# Tokyo to WGS 84 (108), EPSG 15484, for Japan and Tokyo to WGS 84 (5), EPSG 1305, for South Korea (both
# geocentric translations): from X, Y, Z the point's own place chooses, as it does from longitude and
# latitude.
@pytest.mark.parametrize("place, translation", [
    ((139.7, 35.7), (-146.414, 507.337, 680.507)),
    ((127.0, 37.55), (-147.0, 506.0, 687.0)),
], ids=["Japan-15484", "South-Korea-1305"])
def test_geocentric_input_chooses_the_operation_of_its_place(place, translation):
    xyz = geocentric(*place, WGS84, 40.0)
    want = geodetic_with_height([v - t for v, t in zip(xyz, translation)], BESSEL)
    got = Transformer.from_crs(4978, 4301, always_xy=True).transform(*xyz, errcheck=True)
    assert got[:2] == pytest.approx(want[:2], abs=1e-8)
    assert got[2] == pytest.approx(want[2], abs=1e-3)
    back = Transformer.from_crs(4301, 4978, always_xy=True).transform(*want, errcheck=True)
    assert back == pytest.approx(xyz, abs=1e-3)

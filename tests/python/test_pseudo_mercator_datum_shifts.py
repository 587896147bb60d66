"""EPSG:3857 reached through a datum shift. Its datum is WGS 84 on its ellipsoid; only its map formula takes
the sphere of the semi-major axis. The geocentric step of the shift took that sphere, so the latitude became
a geocentric one and the northing was 20 to 40 km off. The expected values are computed here: the source
point written in its CRS by the projection's formula, the datum shift by the Helmert formula with the
operation's published parameters, and the Pseudo-Mercator's closed form on the WGS 84 latitude."""

import math

import pytest
from test_datum_shifts import bursa_wolf, bursa_wolf_reverse
from test_epsg_database import AIRY, BNG, HELMERT_1314, WGS84, tm_forward, to_geocentric, to_geographic
from test_epsg_methods import CLARKE1866, GRS80, INTL1924, web_mercator_forward

from meridra import CRS, Transformer

BESSEL1841 = (6377397.155, 299.1528128)
FERRO = 17 + 40 / 60  # degrees west of Greenwich


def laea_forward(lat, lon, ellipsoid, *, lat0, lon0, fe, fn):
    """Lambert Azimuthal Equal Area on the ellipsoid, Guidance Note 7-2 section 3.3.2."""
    a, rf = ellipsoid
    f = 1 / rf
    es = f * (2 - f)
    e = math.sqrt(es)

    def q(phi):
        s = math.sin(phi)
        return (1 - es) * (s / (1 - es * s * s) - 1 / (2 * e) * math.log((1 - e * s) / (1 + e * s)))

    phi0, phi, dlam = math.radians(lat0), math.radians(lat), math.radians(lon - lon0)
    qp = q(math.pi / 2)
    rq = a * math.sqrt(qp / 2)
    beta0, beta = math.asin(q(phi0) / qp), math.asin(q(phi) / qp)
    b = rq * math.sqrt(2 / (1 + math.sin(beta0) * math.sin(beta) + math.cos(beta0) * math.cos(beta) * math.cos(dlam)))
    d = a * (math.cos(phi0) / math.sqrt(1 - es * math.sin(phi0) ** 2)) / (rq * math.cos(beta0))
    return (fe + b * d * math.cos(beta) * math.sin(dlam),
            fn + b / d * (math.cos(beta0) * math.sin(beta) - math.sin(beta0) * math.cos(beta) * math.cos(dlam)))


def laea_spherical_forward(lat, lon, ellipsoid, *, lat0, lon0):
    """Lambert Azimuthal Equal Area (Spherical) on the authalic sphere of the datum's ellipsoid, the
    geodetic latitude taken as the sphere's."""
    a, rf = ellipsoid
    f = 1 / rf
    es = f * (2 - f)
    e = math.sqrt(es)
    radius = a * math.sqrt((1 - es) / 2 * (1 / (1 - es) - 1 / (2 * e) * math.log((1 - e) / (1 + e))))
    phi0, phi, dlam = math.radians(lat0), math.radians(lat), math.radians(lon - lon0)
    k = math.sqrt(2 / (1 + math.sin(phi0) * math.sin(phi) + math.cos(phi0) * math.cos(phi) * math.cos(dlam)))
    return (radius * k * math.cos(phi) * math.sin(dlam),
            radius * k * (math.cos(phi0) * math.sin(phi) - math.sin(phi0) * math.cos(phi) * math.cos(dlam)))


ETRS_LAEA = dict(lat0=52.0, lon0=10.0, fe=4321000.0, fn=3210000.0)


def test_the_lambert_equal_area_formula_reproduces_the_published_example():
    # Guidance Note 7-2, ETRS89 / ETRS-LAEA example, published to the centimetre.
    assert laea_forward(50.0, 5.0, GRS80, **ETRS_LAEA) == pytest.approx((3962799.45, 2999718.85), abs=0.006)


# The operations' published parameters in the position-vector sense: translations (m), rotations
# (arc-seconds), scale difference (ppm); the ellipsoid of the source datum.
SHIFTS = {
    # ETRS89 to WGS 84 (1), EPSG 1149, geocentric translations.
    "etrs89": (GRS80, (0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0)),
    # Tokyo to WGS 84 (108), EPSG 15484, geocentric translations.
    "tokyo": (BESSEL1841, (-146.414, 507.337, 680.507, 0.0, 0.0, 0.0, 0.0)),
    # NAD27 to WGS 84 (6), EPSG 1175, geocentric translations.
    "nad27": (CLARKE1866, (-8.0, 159.0, 175.0, 0.0, 0.0, 0.0, 0.0)),
    # OSGB36 to WGS 84 (6), EPSG 1314, position vector.
    "osgb36": (AIRY, HELMERT_1314),
    # ED50 to WGS 84 (24), EPSG 1613, position vector.
    "ed50": (INTL1924, (-90.365, -101.13, -123.384, 0.333, 0.077, 0.894, 1.994)),
    # BD72 to WGS 84 (1), EPSG 1609, coordinate frame: published rotations -0.419, 0.83, -1.885 turned.
    "bd72": (INTL1924, (-99.059, 53.322, -112.486, 0.419, -0.83, 1.885, -1.0)),
    # MGI (Ferro) to MGI (1), EPSG 1757, the longitude rotation from Ferro, then MGI's most accurate record
    # in Styria, MGI to WGS 84 (8), EPSG 1194 (0.5 m), coordinate frame: published rotations -4.7354,
    # -1.3145, -5.393 turned.
    "mgi": (BESSEL1841, (601.705, 84.263, 485.227, 4.7354, 1.3145, 5.393, -2.3887)),
}


def to_wgs84(lat, lon, shift):
    ellipsoid, (tx, ty, tz, rx, ry, rz, ds) = SHIFTS[shift]
    return to_geographic(*bursa_wolf(to_geocentric(lat, lon, ellipsoid), (tx, ty, tz), (rx, ry, rz), ds), WGS84)


def from_wgs84(lat, lon, shift):
    """The formula solved for the source point, from the point on the WGS 84 ellipsoid (a two-dimensional
    CRS has no height, so the way back does not start from the height the way there ended at)."""
    ellipsoid, (tx, ty, tz, rx, ry, rz, ds) = SHIFTS[shift]
    xyz = bursa_wolf_reverse(to_geocentric(lat, lon, WGS84), (tx, ty, tz), (rx, ry, rz), ds)
    return to_geographic(*xyz, ellipsoid)


def lon_lat(lat, lon):
    return lon, lat


# The source CRS, the operation that carries its datum to WGS 84, a point (geodetic latitude and longitude
# east of Greenwich on the source datum), and how the CRS writes that point.
ROUTES = [
    (4258, "etrs89", 51.0, 10.0, lon_lat),
    (4301, "tokyo", 35.7, 139.7, lon_lat),
    (4267, "nad27", 45.0, -100.0, lon_lat),
    (4277, "osgb36", 52.4862, -1.8904, lon_lat),
    (4230, "ed50", 61.0, 5.0, lon_lat),
    (4313, "bd72", 50.8, 4.35, lon_lat),
    (4805, "mgi", 47.5, 15.0, lambda lat, lon: (lon + FERRO, lat)),
    (3035, "etrs89", 50.0, 5.0, lambda lat, lon: laea_forward(lat, lon, GRS80, **ETRS_LAEA)),
    (25832, "etrs89", 51.0, 10.0,
     lambda lat, lon: tm_forward(lat, lon, GRS80, lat0=0.0, lon0=9.0, k0=0.9996, fe=500000.0, fn=0.0)),
    (27700, "osgb36", 50.5, 0.5, lambda lat, lon: tm_forward(lat, lon, AIRY, **BNG)),
    # A spherical method on an ellipsoidal datum: only the map takes the sphere, as with 3857.
    (9311, "nad27", 45.0, -97.0, lambda lat, lon: laea_spherical_forward(lat, lon, CLARKE1866, lat0=45.0, lon0=-100.0)),
]


@pytest.mark.parametrize("code, shift, lat, lon, written", ROUTES, ids=[str(r[0]) for r in ROUTES])
def test_pseudo_mercator_through_a_datum_shift_both_ways(code, shift, lat, lon, written):
    wgs84 = to_wgs84(lat, lon, shift)
    forward = Transformer.from_crs(code, 3857, always_xy=True)
    assert forward.transform(*written(lat, lon), errcheck=True) == pytest.approx(web_mercator_forward(*wgs84), abs=1e-3)
    # Back from 3857 at that point: the latitude of the closed form's inverse, atan(sinh(N / a)).
    x, y = web_mercator_forward(*wgs84)
    assert math.degrees(math.atan(math.sinh(y / 6378137.0))) == pytest.approx(wgs84[0], abs=1e-12)
    reverse = Transformer.from_crs(3857, code, always_xy=True)
    tolerance = 1e-3 if code in (3035, 25832, 27700, 9311) else 1e-8  # metres, or degrees (1 mm)
    assert reverse.transform(x, y, errcheck=True) == pytest.approx(written(*from_wgs84(*wgs84, shift)), abs=tolerance)


@pytest.mark.parametrize("route", [r for r in ROUTES if r[0] in (4230, 3035)], ids=["4230", "3035"])
def test_pseudo_mercator_read_from_its_wkt(route):
    # Read from WKT the datum is WGS 84's too, under the method's EPSG name and under its WKT1 spelling.
    code, shift, lat, lon, written = route
    wkt = CRS(3857).to_wkt()
    underscored = wkt.replace('METHOD["Popular Visualisation Pseudo Mercator"',
                              'METHOD["Popular_Visualisation_Pseudo_Mercator"')
    assert underscored != wkt
    for text in (wkt, underscored):
        t = Transformer.from_crs(code, CRS(text), always_xy=True)
        expected = web_mercator_forward(*to_wgs84(lat, lon, shift))
        assert t.transform(*written(lat, lon)) == pytest.approx(expected, abs=1e-3)


def test_the_reported_point():
    # It came out at N 7262209.16, 34.9 km south of the point on WGS 84. The point lies in the German and
    # Dutch North Sea, where the dataset records WGS 84 to ETRS89 (2), EPSG 9225 (0.1 m), between the
    # geocentric CRSs, time-specific position vector: ETRS89 to WGS 84 runs it backwards.
    t, r, ds = (0.054, 0.051, -0.085), (0.0021, 0.0126, -0.0204), 0.0025
    wgs84 = to_geographic(*bursa_wolf_reverse(to_geocentric(54.665, 4.625, GRS80), t, r, ds), WGS84)
    x, y = Transformer.from_crs(4258, 3857, always_xy=True).transform(4.625, 54.665)
    assert (x, y) == pytest.approx(web_mercator_forward(*wgs84), abs=1e-3)
    assert y == pytest.approx(7297119.03, abs=1.0)


CLARKE1880_RGS = (6378249.145, 293.465)
# Anguilla 1957 / British West Indies Grid, EPSG 2000.
BWI = dict(lat0=0.0, lon0=-62.0, k0=0.9995, fe=400000.0, fn=0.0)
# Anguilla 1957 to WGS 84 (1), EPSG 1447: geographic offsets of -18.0" in latitude and +4.4" in longitude.
ANGUILLA_OFFSETS = (-18.0 / 3600, 4.4 / 3600)


@pytest.mark.parametrize("code, written", [(4600, lon_lat),
                                           (2000, lambda lat, lon: tm_forward(lat, lon, CLARKE1880_RGS, **BWI))],
                         ids=["4600", "2000"])
def test_a_projected_side_takes_the_offsets_recorded_between_the_geographic_crss(code, written):
    # The dataset records the offsets from 4600 to 4326 only. A projected CRS on either side looked them up by
    # its own code, found none, and took the ballpark: 4600 -> 3857 came out 600 m north of 4600 -> 4326.
    lat, lon = 18.22, -63.07
    wgs84 = (lat + ANGUILLA_OFFSETS[0], lon + ANGUILLA_OFFSETS[1])
    assert Transformer.from_crs(code, 4326, always_xy=True).transform(*written(lat, lon)) == pytest.approx(
        lon_lat(*wgs84), abs=1e-9)
    forward = Transformer.from_crs(code, 3857, always_xy=True)
    assert forward.transform(*written(lat, lon)) == pytest.approx(web_mercator_forward(*wgs84), abs=1e-3)
    reverse = Transformer.from_crs(3857, code, always_xy=True)
    tolerance = 1e-3 if code == 2000 else 1e-9  # metres, or degrees
    assert reverse.transform(*web_mercator_forward(*wgs84)) == pytest.approx(written(lat, lon), abs=tolerance)


@pytest.mark.parametrize("code, lat, lon", [(4197, 9.395, 13.545), (4198, 12.235, 14.63)], ids=["4197", "4198"])
def test_the_way_back_runs_a_concatenated_shift_backwards(code, lat, lon):
    # Garoua to WGS 84 (1) and Kousseri to WGS 84 (1), EPSG 8631 and 8632, are concatenated operations recorded
    # towards WGS 84 only: the way back from 4326 or 3857 took the ballpark, about 130 m from the point.
    wgs84 = Transformer.from_crs(code, 4326, always_xy=True).transform(lon, lat)
    assert wgs84 != pytest.approx((lon, lat), abs=1e-4)
    for source, point in ((4326, wgs84), (3857, web_mercator_forward(wgs84[1], wgs84[0]))):
        back = Transformer.from_crs(source, code, always_xy=True).transform(*point)
        # Without heights the way back does not start from the height the way there ended at: nanodegrees.
        assert back == pytest.approx((lon, lat), abs=1e-7)

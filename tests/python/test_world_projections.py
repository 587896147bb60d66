"""World projections that no EPSG CRS uses, against their published formulas evaluated here at 40 digits.

Formulas from Snyder, Map Projections: A Working Manual (USGS PP 1395) and An Album of Map Projections
(USGS PP 1453): Mollweide, the sinusoidal, Goode's homolosine, Nell-Hammer, Wagner VII and the two-point
equidistant projection. The S2 cube face is the gnomonic projection onto a face of the cube with the S2
cell system's quadratic transfer.
"""
import math

import mpmath
import pytest

from meridra import ProjError, Transformer

mp = mpmath.mp
mp.dps = 40

R = 6371000.0


def run(text, lon, lat):
    return Transformer.from_pipeline(text).transform(lon, lat)


def run_inverse(text, x, y):
    return Transformer.from_pipeline(text).transform(x, y, direction="INVERSE")


def bisect(f, lo, hi):
    """The root of an increasing f between lo and hi, to the working precision."""
    lo, hi = mp.mpf(lo), mp.mpf(hi)
    for _ in range(mp.prec + 10):
        mid = (lo + hi) / 2
        if f(mid) < 0:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


# Mollweide (PP 1395, p. 251): 2 theta + sin 2 theta = pi sin phi, x = (2 sqrt 2 / pi) R lambda cos theta,
# y = sqrt 2 R sin theta. Wagner IV (PP 1453, p. 204) is the same with other constants.
MOLLWEIDE = (2 * mp.sqrt(2) / mp.pi, mp.sqrt(2), mp.pi)
# The constants of "wag4" as the module stores them, with (4 pi + 3 sqrt 3) / 6 as published for c_p.
WAGNER_IV = (mp.mpf("0.8630951398862577"), mp.mpf("1.5654814159993378"), (4 * mp.pi + 3 * mp.sqrt(3)) / 6)


def auxiliary_angle(phi, c_p=mp.pi):
    phi = mp.mpf(phi)
    if abs(phi) == mp.pi / 2 and c_p == mp.pi:
        return mp.sign(phi) * mp.pi / 2
    k = c_p * mp.sin(phi)
    return bisect(lambda t: 2 * t + mp.sin(2 * t) - k, -mp.pi / 2, mp.pi / 2)


def mollweide(lon, lat, constants=MOLLWEIDE):
    c_x, c_y, c_p = constants
    theta = auxiliary_angle(mp.radians(lat), c_p)
    return c_x * R * mp.radians(lon) * mp.cos(theta), c_y * R * mp.sin(theta)


def mollweide_at(lam, phi):
    """Mollweide on the unit sphere, lambda and phi in radians."""
    theta = auxiliary_angle(phi)
    return MOLLWEIDE[0] * lam * mp.cos(theta), MOLLWEIDE[1] * mp.sin(theta)


# Goode's homolosine (PP 1453, p. 168): the sinusoidal (x = R lambda cos phi, y = R phi) equatorward of
# the latitude where the two projections' parallels have one length, Mollweide poleward of it moved to meet
# it. The Album prints that latitude as 40 44' 11.8"; the root itself lies at 40 44' 11.98".
JOINT = bisect(lambda phi: mollweide_at(1, phi)[0] - mp.cos(phi), 0, mp.pi / 3)
SHIFT = JOINT - mollweide_at(0, JOINT)[1]


def goode(lon, lat):
    lam, phi = mp.radians(lon), mp.radians(lat)
    if abs(phi) <= JOINT:
        return R * lam * mp.cos(phi), R * phi
    x, y = mollweide_at(lam, phi)
    return R * x, R * (y + mp.sign(phi) * SHIFT)


def close(got, want, tol):
    assert abs(got[0] - float(want[0])) <= tol and abs(got[1] - float(want[1])) <= tol, (got, want)


def test_the_homolosine_joint_is_where_the_parallels_have_one_length():
    # Equal-area both, the two agree in their scale along the meridian too where their parallels meet.
    assert mp.degrees(JOINT) == pytest.approx(40 + 44 / 60 + 12 / 3600, abs=0.05 / 3600)
    assert float(SHIFT) == pytest.approx(-0.0528, abs=1e-5)


@pytest.mark.parametrize("constants, text", [(MOLLWEIDE, "+proj=moll"), (WAGNER_IV, "+proj=wag4")])
@pytest.mark.parametrize("lat", [0, 20, -40, 60, 80, 89, 89.99, 89.99999, 89.9999999, 90, -89.99999, -90])
def test_mollweide_forward_to_the_pole(constants, text, lat):
    # The pole is a point of Mollweide: x is 0 there for every longitude, and its neighbourhood follows
    # the formula to the precision of the double. Near the pole x grows as the distance from it to the
    # power 2/3, so the rounding of the latitude in radians (a few 1e-16) moves x by that much relative to
    # the distance.
    delta = math.radians(90 - abs(lat))
    for lon in (180, -180, 45.5, 10):
        want = mollweide(lon, lat, constants)
        got = run(text + f" +R={R}", lon, lat)
        assert abs(got[0] - float(want[0])) <= 1e-6 + abs(got[0]) * 4e-16 / max(delta, 1e-300), (got, want)
        assert abs(got[1] - float(want[1])) <= 1e-6, (got, want)
        if delta == 0 and text == "+proj=moll":
            assert got[0] == 0


@pytest.mark.parametrize("lat", [0, 30, 40.7, 40.736, 40.7366, 40.73666, 40.7367, 41, 60, 89.99999, 90,
                                 -40.7366, -40.7367, -75, -90])
def test_goode_homolosine_joins_its_halves_where_the_formulas_meet(lat):
    text = f"+proj=goode +R={R}"
    for lon in (-179, 33.3, 120):
        close(run(text, lon, lat), goode(lon, lat), 1e-6)
        # The inverse comes back (near the pole the map's y, a few millimetres below the pole's, holds
        # the latitude to fewer digits).
        if abs(lat) < 89:
            x, y = run(text, lon, lat)
            assert run_inverse(text, x, y) == pytest.approx((lon, lat), abs=1e-9)


def test_goode_is_continuous_at_the_joint_and_agrees_with_the_interrupted_form():
    text = f"+proj=goode +R={R}"
    joint = float(mp.degrees(JOINT))
    for sign in (1, -1):
        below = run(text, 100, sign * joint * (1 - 1e-12))
        above = run(text, 100, sign * joint * (1 + 1e-12))
        assert abs(below[0] - above[0]) < 1e-4 and abs(below[1] - above[1]) < 1e-4
    # The interrupted homolosine's lobe about 30 degrees east and its southern lobe about 60 degrees west:
    # the same projection moved by the lobe's central meridian.
    for lam0, lat in ((30, 41), (30, 50), (30, 70), (30, 89.9), (30, 90), (-60, -41), (-60, -80), (-60, -90)):
        for lon in (lam0 - 35, lam0, lam0 + 35):
            x, y = run(f"+proj=igh +R={R}", lon, lat)
            gx, gy = run(text + f" +lon_0={lam0}", lon, lat)
            assert x == pytest.approx(gx + R * math.radians(lam0), abs=1e-5)
            assert y == pytest.approx(gy, abs=1e-5)


# (pole, central meridian of a lobe, longitudes inside that lobe) of the interrupted forms.
HOMOLOSINE_LOBES = [(90, -100, [-170, -100, -41]), (90, 30, [-39, 30, 170]), (-90, -160, [-179, -101]),
                    (-90, -60, [-99, -21]), (-90, 20, [-19, 79]), (-90, 140, [81, 179])]
OCEANIC_LOBES = [(90, -140, [-179, -91]), (90, -10, [-89, 59]), (90, 130, [61, 179]), (-90, -110, [-179, -61]),
                 (-90, 20, [-59, 89]), (-90, 150, [91, 179])]


@pytest.mark.parametrize("text, lobes", [("+proj=igh", HOMOLOSINE_LOBES), ("+proj=igh_o", OCEANIC_LOBES),
                                         ("+proj=imoll", HOMOLOSINE_LOBES), ("+proj=imoll_o", OCEANIC_LOBES)])
def test_interrupted_mollweide_lobes_end_in_a_point(text, lobes):
    # Each lobe's pole is Mollweide's pole, a single point on the lobe's central meridian.
    for lat, lam0, lons in lobes:
        points = [run(text + f" +R={R}", lon, lat) for lon in lons]
        assert max(p[0] for p in points) - min(p[0] for p in points) < 1e-6, (lam0, lat, points)
        if text.startswith("+proj=igh"):
            assert points[0][0] == pytest.approx(R * math.radians(lam0), abs=1e-6)


# Nell-Hammer (PP 1453, p. 58): x = R lambda (1 + cos phi) / 2, y = 2 R (phi - tan(phi / 2)).
def nell_hammer(lon, lat):
    lam, phi = mp.radians(lon), mp.radians(lat)
    return R * lam * (1 + mp.cos(phi)) / 2, 2 * R * (phi - mp.tan(phi / 2))


@pytest.mark.parametrize("lat", [0, 10, 45, -60, 80, 89.0, 89.05, 89.0507, 89.06, 89.3, 89.9, 89.99, -89.999,
                                 89.9999, 89.999999, 90, -90])
def test_nell_hammer_inverse_to_the_pole(lat):
    # y rises to (pi - 2) R at the pole with a vanishing slope, so there the latitude is fixed only to
    # about the square root of y's rounding: 1e-8 rad (0.06 m) at the pole itself, 1e-12 degrees by 89.
    text = f"+proj=nell_h +R={R}"
    delta = math.radians(90 - abs(lat))
    tol = 1e-12 + math.degrees(1e-15 / max(delta, 1e-8))
    for lon in (10, -179.5, 100):
        x, y = nell_hammer(lon, lat)
        assert run(text, lon, lat) == pytest.approx((float(x), float(y)), abs=1e-6)
        got_lon, got_lat = run_inverse(text, float(x), float(y))
        assert abs(got_lat - lat) <= tol, (lon, lat, got_lat)
        assert abs(got_lon - lon) <= 10 * tol, (lon, lat, got_lon)


def test_nell_hammer_inverse_beyond_the_pole_line_fails():
    t = Transformer.from_pipeline(f"+proj=nell_h +R={R}")
    top = float((mp.pi - 2) * R)
    assert t.transform(1000.0, top, direction="INVERSE")[1] == pytest.approx(90, abs=1e-6)
    for y in (top * 1.001, -top * 1.001):
        assert t.transform(0.0, y, direction="INVERSE") == (math.inf, math.inf)
        with pytest.raises(ProjError):
            t.transform(0.0, y, direction="INVERSE", errcheck=True)


def wagner_vii(lon, lat):
    # PP 1453, p. 210: sin gamma = sin 65 deg sin phi, with the longitude a third; x = 2.66723 R cos gamma
    # sqrt(2 / (1 + cos gamma cos(lambda/3))) sin(lambda/3), y = 1.24104 R sin gamma sqrt(...).
    lam, phi = mp.radians(lon), mp.radians(lat)
    s = mp.sin(mp.radians(65)) * mp.sin(phi)
    c0 = mp.sqrt(1 - s * s)
    c1 = mp.sqrt(2 / (1 + c0 * mp.cos(lam / 3)))
    return mp.mpf("2.66723") * R * c0 * c1 * mp.sin(lam / 3), mp.mpf("1.24104") * R * s * c1


CHAMB = "+proj=chamb +lat_1=10 +lon_1=-20 +lat_2=40 +lon_2=30 +lat_3=-20 +lon_3=40"


@pytest.mark.parametrize("step", ["+proj=wag7", "+proj=boggs", "+proj=august", CHAMB])
def test_forward_only_projections_refuse_their_inverse_as_a_single_step(step):
    text = f"{step} +R={R}"
    name = step.split()[0]
    for inverse in (text + " +inv", text + " +inverted", "+inv " + text):
        with pytest.raises(ProjError) as exc:
            Transformer.from_pipeline(inverse)
        assert str(exc.value) == f'the step "{name}" has no inverse, and "+inv" runs it inverse'
    # The same as a pipeline step, and as a step rewritten around its datum shift.
    for pipeline in ("+proj=pipeline +step " + text + " +inv",
                     "+proj=pipeline +step +proj=" + step[6:] + " +ellps=GRS80 +towgs84=1,2,3 +inv"):
        with pytest.raises(ProjError):
            Transformer.from_pipeline(pipeline)
    with pytest.raises(ProjError):
        Transformer.from_pipeline(step + " +ellps=GRS80 +towgs84=1,2,3 +inv")
    # Their forward still runs.
    x, y = run(text, 30, 40)
    assert math.isfinite(x) and math.isfinite(y)
    if name == "+proj=wag7":
        close((x, y), wagner_vii(30, 40), 1e-6)


# Two-point equidistant (PP 1395, p. 111): on the sphere the map distance of a point from each control
# point is R times the great-circle angle between them.
def great_circle(lon1, lat1, lon2, lat2):
    p1, p2, dl = mp.radians(lat1), mp.radians(lat2), mp.radians(lon2 - lon1)
    h = mp.sin((p2 - p1) / 2) ** 2 + mp.cos(p1) * mp.cos(p2) * mp.sin(dl / 2) ** 2
    return 2 * mp.asin(mp.sqrt(h))


def meridian_arc(lat, a=6378137, f=1 / mp.mpf("298.257223563")):
    # The geodesic along a meridian from the equator: a (1 - e^2) integral of (1 - e^2 sin^2 phi)^(-3/2).
    e2 = f * (2 - f)
    return a * (1 - e2) * mp.quad(lambda p: (1 - e2 * mp.sin(p) ** 2) ** mp.mpf(-1.5), [0, mp.radians(lat)])


def test_two_point_equidistant_on_an_ellipsoid_measures_on_a_sphere():
    text = "+proj=tpeqd +lat_1=0 +lon_1=0 +lat_2=0 +lon_2=90 +ellps=WGS84"
    x1, y1 = run(text, 0, 0)
    worst = 0
    for lat in (30, 60, 80, -85):
        x, y = run(text, 0, lat)
        distance = math.hypot(x - x1, y - y1)
        assert distance == pytest.approx(float(6378137 * great_circle(0, 0, 0, lat)), abs=1e-3)
        worst = max(worst, abs(distance - float(abs(meridian_arc(lat)))))
    # The geodesic along the meridian is shorter by some 20 km at 80 degrees.
    assert 15000 < worst < 40000


def s2_front(lon, lat):
    # The front face (+x) seen from the centre: u = y / x, v = z / x, each taken to [0, 1] by the
    # quadratic transfer s = sqrt(1 + 3u) / 2 for u >= 0, 1 - sqrt(1 - 3u) / 2 below.
    lam, phi = mp.radians(lon), mp.radians(lat)
    x, y, z = mp.cos(phi) * mp.cos(lam), mp.cos(phi) * mp.sin(lam), mp.sin(phi)

    def st(w):
        return mp.sqrt(1 + 3 * w) / 2 if w >= 0 else 1 - mp.sqrt(1 - 3 * w) / 2
    return st(y / x), st(z / x)


def test_s2_maps_a_point_and_its_antipode_together():
    text = "+proj=s2 +R=1"
    for lon, lat in ((10, 20), (-30, -40), (44, 5)):
        s, t = run(text, lon, lat)
        close((s, t), s2_front(lon, lat), 1e-12)
        assert run(text, lon - 180, -lat) == pytest.approx((s, t), abs=1e-12)
        # The inverse answers with the point on the face's own hemisphere.
        assert run_inverse(text, s, t) == pytest.approx((lon, lat), abs=1e-9)

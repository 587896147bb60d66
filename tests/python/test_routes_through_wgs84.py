"""Pairs of datums that no record joins are joined through WGS 84: each datum's record to WGS 84 where the
point lies, the one the datum takes to WGS 84 alone, whichever way EPSG states it. The point of the route
is computed here by the two transformers to and from WGS 84 3D (EPSG:4979) run one after the other, the
ellipsoidal height the first record gives carried on to the second, as the route carries it.

IG05/12 Intermediate CRS (EPSG:6990) has only records stated from WGS 84 (WGS 84 to IG05/12 Intermediate
CRS), which run backwards here: to WGS 72 (4322) and to Ain el Abd (4204) the ballpark stood 64 m and 178 m
from the route. HD72 to WGS 84 (3) and (4) are of one area and accuracy, 0.30 m apart; HD72 (4237) to
WGS 84 alone takes (3), the first by name, and so must the route from ETRS89-SRB (4075). Each side takes
at the point the record its datum's own ranking takes there (superseded records giving way, then accuracy,
then the smaller area of the record itself), not the pair whose common area is the smaller: MGI 1901 to
Albanian 1987 took MGI 1901 to WGS 84 (15) where MGI 1901 to WGS 84 alone takes (14), 1.6 km away."""
import math

import pytest

from meridra import Transformer

METRE = 1 / 111320  # degrees of latitude, about


def metres_apart(a, b):
    return math.hypot((a[0] - b[0]) * math.cos(math.radians(b[1])) / METRE, (a[1] - b[1]) / METRE)


def through_wgs84(source, target, point):
    at_wgs84 = Transformer.from_crs(source, 4979, always_xy=True).transform(*point, 0, errcheck=True)
    return Transformer.from_crs(4979, target, always_xy=True).transform(*at_wgs84, errcheck=True)[:2]


ROUTES = [
    pytest.param(6990, 4322, (35.0, 31.5), 60, id="IG05/12 to WGS 72"),
    pytest.param(6990, 4204, (35.0, 30.0), 170, id="IG05/12 to Ain el Abd"),
    pytest.param(4075, 4237, (20.0, 46.0), 0, id="ETRS89-SRB to HD72"),
    pytest.param(3906, 4191, (20.14, 42.45), 0, id="MGI 1901 to Albanian 1987"),
    pytest.param(4143, 4168, (-3.135, 3.73), 0, id="Abidjan 1987 to Accra"),
    pytest.param(4201, 4310, (-11.805, 13.67), 0, id="Adindan to Yoff"),
    pytest.param(4204, 4319, (47.97, 29.31), 0, id="Ain el Abd to KUDAMS"),
    pytest.param(4134, 4270, (58.795, 20.43), 0, id="PSD93 to Nahrwan 1967"),
]


@pytest.mark.parametrize("source, target, point, ballpark_off", ROUTES)
def test_a_route_through_wgs84_takes_each_datums_own_record(source, target, point, ballpark_off):
    want = through_wgs84(source, target, point)
    assert metres_apart(want, point) > ballpark_off
    got = Transformer.from_crs(source, target, always_xy=True).transform(*point, errcheck=True)
    assert metres_apart(got, want) < 1e-3, (got, want)
    # The other way runs the same records backwards.
    back = Transformer.from_crs(target, source, always_xy=True).transform(*want, errcheck=True)
    assert metres_apart(back, point) < 1e-3, (back, point)
    xs, ys = Transformer.from_crs(source, target, always_xy=True).transform([point[0]] * 2, [point[1]] * 2)
    for each in zip(xs, ys):
        assert metres_apart(each, want) < 1e-3, (each, want)

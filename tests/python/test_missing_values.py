"""A NaN coordinate is a missing value: it comes back as NaN (never as a failed point's infinity), and an
area of interest that names no place is refused."""
import math

import numpy as np
import pytest

from meridra import Coordinate, ProjError, Transformer

NAN = math.nan
# The README's point of UTM zone 32 on WGS 84.
LL = (11.5755, 48.1374)
EN = (691603.0319913502, 5334780.03090276)


def transformers():
    return {
        "from_crs": Transformer.from_crs(4326, 32632, always_xy=True),
        "from_crs_lat_first": Transformer.from_crs(4326, 32632),
        "with_shift": Transformer.from_crs(4326, 27700, always_xy=True),
        "pipeline": Transformer.from_pipeline("+proj=utm +zone=32 +ellps=WGS84"),
        "inverse_pipeline": Transformer.from_pipeline("+proj=utm +zone=32 +ellps=WGS84 +inv"),
        "geocentric": Transformer.from_pipeline("+proj=cart +ellps=WGS84"),
    }


@pytest.fixture(scope="module", params=sorted(transformers()))
def t(request):
    return transformers()[request.param]


def all_nan(values):
    return all(math.isnan(v) for v in values)


# (x, y, z) with one value or more missing.
MISSING = [(NAN, 48.0, 0.0), (11.0, NAN, 0.0), (11.0, 48.0, NAN), (NAN, NAN, NAN)]


@pytest.mark.parametrize("point", MISSING)
@pytest.mark.parametrize("direction", ["FORWARD", "INVERSE"])
def test_a_missing_value_gives_nan_in_every_form(t, point, direction):
    x, y, z = point
    three = t.transform(x, y, z, direction=direction)
    assert all_nan(three)
    assert all_nan(t.transform_xyz(x, y, z, direction=direction))
    c = t.transform_coordinate(Coordinate(x, y, z), direction=direction)
    assert all_nan((c.x, c.y, c.z))
    if not math.isnan(x) and not math.isnan(y):
        # A missing height does not matter to a two-dimensional call.
        assert not any(math.isnan(v) for v in t.transform(x, y, direction=direction))
        return
    assert all_nan(t.transform(x, y, direction=direction))
    assert all_nan(t.transform_point(x, y, direction=direction))
    xs, ys, zs = t.transform([x, x], [y, y], [z, z], direction=direction)
    assert all_nan(xs + ys + zs)
    xs, ys = t.transform(np.array([x, 1.0]), np.array([y, 1.0]), direction=direction)
    assert math.isnan(xs[0]) and math.isnan(ys[0])
    assert all_nan(t.itransform([(x, y, z)], direction=direction)[0])
    assert all_nan(t.transform_many([(x, y)], direction=direction)[0])


def test_missing_values_beside_good_and_failed_points():
    t = Transformer.from_crs(4326, 32632, always_xy=True)
    xs, ys = t.transform([LL[0], NAN, LL[0], 11.0], [LL[1], LL[1], NAN, 95.0])
    assert (xs[0], ys[0]) == pytest.approx(EN, abs=1e-6)
    assert all_nan((xs[1], ys[1], xs[2], ys[2]))
    # A point that cannot be transformed still fails as infinity.
    assert (xs[3], ys[3]) == (math.inf, math.inf)
    # An infinite value is no missing value: the point fails.
    assert t.transform(math.inf, 48.0) == (math.inf, math.inf)
    p = Transformer.from_pipeline("+proj=utm +zone=32 +ellps=WGS84")
    assert p.transform(math.inf, 48.0) == (math.inf, math.inf)


def test_errcheck_refuses_a_missing_value_at_its_place():
    t = Transformer.from_crs(4326, 32632, always_xy=True)
    with pytest.raises(ProjError) as exc:
        t.transform(NAN, 48.0, errcheck=True)
    assert str(exc.value) == "transformed coordinate is not finite"
    with pytest.raises(ProjError) as exc:
        t.transform_xyz(11.0, 48.0, NAN, errcheck=True)
    assert str(exc.value) == "transformed coordinate is not finite"
    # The first point that ends in a message is named, whether it is missing or failed.
    with pytest.raises(ProjError) as exc:
        t.transform([LL[0], 11.0, NAN], [LL[1], 95.0, 48.0], errcheck=True)
    assert str(exc.value) == "point 1: projection error: invalid coordinate"
    with pytest.raises(ProjError) as exc:
        t.transform([LL[0], NAN, 11.0], [LL[1], 48.0, 95.0], errcheck=True)
    assert str(exc.value) == "point 1: transformed coordinate is not finite"
    with pytest.raises(ProjError) as exc:
        t.itransform([(*LL, 0.0), (11.0, 48.0, NAN)], errcheck=True)
    assert str(exc.value) == "point 1: transformed coordinate is not finite"
    # Good points pass errcheck as before.
    assert t.transform(*LL, errcheck=True) == pytest.approx(EN, abs=1e-6)


@pytest.mark.parametrize("area, message", [
    ((0.0, 50.0, 10.0, 40.0), "area_of_interest: south (50) is above north (40); the order is (west, south, east, north)"),
    ((NAN, 40.0, 10.0, 50.0), "area_of_interest: the west bound is NaN"),
    ((0.0, NAN, 10.0, 50.0), "area_of_interest: the south bound is NaN"),
    ((0.0, 40.0, NAN, 50.0), "area_of_interest: the east bound is NaN"),
    ((0.0, 40.0, 10.0, NAN), "area_of_interest: the north bound is NaN"),
])
def test_an_area_of_interest_that_names_no_place_is_refused(area, message):
    for build in (Transformer, Transformer.from_crs):
        with pytest.raises(ValueError) as exc:
            build(4326, 32632, area_of_interest=area)
        assert str(exc.value) == message


def test_areas_of_interest_that_name_a_place():
    # West above east crosses the antimeridian; a point area has south equal to north.
    for area in ((170.0, -20.0, -170.0, -10.0), (5.0, 45.0, 5.0, 45.0), (-180.0, -90.0, 180.0, 90.0)):
        t = Transformer.from_crs(4326, 32632, always_xy=True, area_of_interest=area)
        assert t.area_of_interest == area
    t = Transformer.from_crs(4326, 32632, always_xy=True, area_of_interest=(6.0, 47.0, 12.0, 55.0))
    assert t.transform(*LL) == pytest.approx(EN, abs=1e-6)

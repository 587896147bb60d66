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


# A nullable column keeps a missing value as its dtype's `na_value`, an object no float conversion takes
# (pandas' NA); pandas' own float columns call their dtype's kind "f" as NumPy's do.
class NotANumber:
    def __float__(self):
        raise TypeError("float() argument must be a string or a real number, not 'NotANumber'")

    def __repr__(self):
        return "<NA>"


class NullableDtype:
    def __init__(self, na_value, kind):
        self.na_value = na_value
        if kind is not None:
            self.kind = kind


class NullableColumn:
    """A sequence with a dtype, as pandas' Series and extension arrays are."""

    def __init__(self, values, na_value, kind="f"):
        self.values = list(values)
        self.dtype = NullableDtype(na_value, kind)

    def __len__(self):
        return len(self.values)

    def __getitem__(self, i):
        return self.values[i]


@pytest.mark.parametrize("kind", ["f", "i", None])
def test_a_missing_value_of_a_nullable_column_reads_as_nan(kind):
    t = Transformer.from_crs(4326, 32632, always_xy=True)
    na = NotANumber()
    xs, ys = t.transform(NullableColumn([LL[0], na, 11.0], na, kind), NullableColumn([LL[1], 48.0, na], na, kind))
    assert (xs[0], ys[0]) == pytest.approx(EN, abs=1e-6)
    assert all_nan((xs[1], ys[1], xs[2], ys[2]))
    # A missing height is missing too, and the point with it comes back as NaN.
    xs, ys, zs = t.transform([LL[0], LL[0]], [LL[1], LL[1]], NullableColumn([0.0, na], na, kind))
    assert not any(math.isnan(v) for v in (xs[0], ys[0], zs[0]))
    assert all_nan((xs[1], ys[1], zs[1]))
    with pytest.raises(ProjError) as exc:
        t.transform(NullableColumn([LL[0], na], na, kind), [LL[1], 48.0], errcheck=True)
    assert str(exc.value) == "point 1: transformed coordinate is not finite"


def test_only_the_columns_own_missing_value_reads_as_nan():
    t = Transformer.from_crs(4326, 32632, always_xy=True)
    na, other = NotANumber(), NotANumber()
    # Another object that refuses a float conversion is no missing value of the column; nor is the
    # missing value in a container that declares none.
    for xx in (NullableColumn([LL[0], other], na), [LL[0], na], NullableColumn([LL[0], "11"], na)):
        with pytest.raises(ProjError) as exc:
            t.transform(xx, [LL[1], 48.0])
        assert str(exc.value) == "x must be a number or a sequence/array of numbers"
    # Point lists keep the conversion's own error.
    with pytest.raises(TypeError):
        t.itransform([(LL[0], na)])


def test_pandas_nullable_columns_give_nan_for_missing_values():
    pd = pytest.importorskip("pandas")
    t = Transformer.from_crs(4326, 32632, always_xy=True)
    frame = pd.DataFrame({"lon": [LL[0], None, 11.0], "lat": [LL[1], 48.0, None]}, dtype="Float64")
    assert frame["lon"].isna().tolist() == [False, True, False]
    xs, ys = t.transform(frame["lon"], frame["lat"])
    assert (xs[0], ys[0]) == pytest.approx(EN, abs=1e-6)
    assert all_nan((xs[1], ys[1], xs[2], ys[2]))
    # Integer columns and pandas' own arrays alike.
    ints = pd.array([11, pd.NA], dtype="Int64")
    xs, ys = t.transform(ints, pd.array([48, 48], dtype="Int64"))
    assert (xs[0], ys[0]) == pytest.approx(t.transform(11, 48), abs=1e-9)
    assert all_nan((xs[1], ys[1]))
    # The results put back into the frame are missing where the input was.
    frame["e"], frame["n"] = t.transform(frame["lon"], frame["lat"])
    assert frame["e"].isna().tolist() == [False, True, True]

import math

import pytest

from meridra import CRS, Coordinate, CRSError, ProjError, Transformer

LONLAT = "+proj=longlat +datum=WGS84"
UTM32 = "+proj=utm +zone=32 +datum=WGS84"
GEOCENT = "+proj=geocent +datum=WGS84"
LONLAT_FIRST_WKT = (
    'GEOGCRS["g",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,298.257223563]],'
    'CS[ellipsoidal,2],AXIS["longitude",east,ORDER[1],ANGLEUNIT["degree",0.0174532925199433]],'
    'AXIS["latitude",north,ORDER[2],ANGLEUNIT["degree",0.0174532925199433]]]'
)
VERT_WKT = 'VERTCRS["h",VDATUM["v"],CS[vertical,1],AXIS["gravity-related height (H)",up,LENGTHUNIT["metre",1]]]'
MUNICH = (11.5755, 48.1374)


@pytest.fixture(scope="module")
def xy():
    return Transformer.from_crs(LONLAT, UTM32, always_xy=True)


@pytest.fixture(scope="module")
def pipeline():
    return Transformer.from_pipeline("+proj=utm +zone=32 +ellps=WGS84")


def test_construction_forms_and_attributes():
    a = Transformer(LONLAT, UTM32)
    b = Transformer.from_crs(crs_from=CRS(LONLAT), crs_to=UTM32)
    assert repr(a) == repr(b) == (
        'Transformer(from_crs="+proj=longlat +datum=WGS84 +no_defs +type=crs", to_crs="utm", always_xy=False)')
    assert a.always_xy is False
    assert Transformer(LONLAT, UTM32, True).always_xy is True
    assert a.area_of_interest is None
    assert Transformer(LONLAT, UTM32, area_of_interest=None).area_of_interest is None
    assert Transformer(LONLAT, UTM32, False, (1, 2, 3, 4)).area_of_interest == (1.0, 2.0, 3.0, 4.0)
    first, second = a.source_crs, a.source_crs
    assert first is not second and first == second == CRS(LONLAT)
    assert a.target_crs == CRS(UTM32) and a.target_crs.is_projected
    assert a != b


def test_no_operation_is_a_proj_error():
    with pytest.raises(ProjError) as exc:
        Transformer(VERT_WKT, UTM32)
    assert type(exc.value) is ProjError
    # The pair by the CRSs' names: a PROJ text names its CRS by its method.
    assert str(exc.value) == "no coordinate operation found from h to utm"


NO_SUCH_METHOD_WKT = (
    'PROJCS["p",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],'
    'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["No_Such_Projection"],'
    'PARAMETER["False_Easting",0.0],UNIT["Meter",1.0]]'
)
UNKNOWN_FOO = 'Invalid CRS definition: unknown projection method "foo"'
UNKNOWN_WKT1 = 'Invalid CRS definition: unknown projection method "No_Such_Projection"'
BAD_ZONE = 'Invalid CRS definition: invalid UTM zone "{}": zones are numbered 1 to 60'


# What no transformer could use is refused when the CRS is made, by a CRSError that names the cause; a pair
# without an operation, or a pipeline step of no known name, fails as a ProjError that says so.
@pytest.mark.parametrize("make, error, message", [
    (lambda: CRS("+proj=foo"), CRSError, UNKNOWN_FOO),
    (lambda: CRS.from_proj4("+proj=foo +ellps=GRS80"), CRSError, UNKNOWN_FOO),
    (lambda: CRS.from_user_input("+proj=foo +datum=WGS84"), CRSError, UNKNOWN_FOO),
    (lambda: Transformer.from_crs(4326, "+proj=foo"), CRSError, UNKNOWN_FOO),
    (lambda: CRS(NO_SUCH_METHOD_WKT), CRSError, UNKNOWN_WKT1),
    (lambda: CRS.from_wkt(NO_SUCH_METHOD_WKT), CRSError, UNKNOWN_WKT1),
    (lambda: CRS("+proj=utm +zone=99 +ellps=GRS80"), CRSError, BAD_ZONE.format(99)),
    (lambda: CRS("+proj=utm +zone=0 +datum=WGS84"), CRSError, BAD_ZONE.format(0)),
    (lambda: Transformer.from_crs(4326, "+proj=utm +zone=61 +ellps=GRS80"), CRSError, BAD_ZONE.format(61)),
    (lambda: Transformer.from_crs(4979, 6916), ProjError, "no coordinate operation found from WGS 84 to SHD height"),
    (lambda: Transformer.from_pipeline("+proj=pipeline +step +proj=foo"), ProjError,
     'unknown projection or operation "foo"'),
], ids=["crs", "from_proj4", "from_user_input", "from_crs", "wkt1", "from_wkt", "utm_99", "utm_0", "from_crs_utm_61",
        "no_operation", "pipeline_step"])
def test_failures_say_what_went_wrong(make, error, message):
    with pytest.raises(ProjError) as exc:
        make()
    assert type(exc.value) is error
    assert str(exc.value) == message


def test_axis_order_around_the_facade(xy, pipeline):
    expected = pipeline.transform(*MUNICH)
    assert xy.transform(*MUNICH) == expected
    # The PROJ-string geographic CRS is latitude first; without always_xy its order is honoured.
    native = Transformer(LONLAT, UTM32)
    assert native.transform(MUNICH[1], MUNICH[0]) == expected
    back = native.transform(*expected, direction="INVERSE")
    assert back == pytest.approx((MUNICH[1], MUNICH[0]), abs=1e-9)
    assert xy.transform(*expected, direction="INVERSE") == pytest.approx(MUNICH, abs=1e-9)
    # A geographic CRS whose first axis points east is never exchanged.
    lon_first = Transformer(LONLAT_FIRST_WKT, UTM32)
    assert lon_first.transform(*MUNICH) == pytest.approx(expected, abs=1e-6)


def test_geocentric_values_are_never_exchanged():
    to_cart = Transformer.from_crs(LONLAT, GEOCENT, always_xy=True)
    x, y, z = to_cart.transform(*MUNICH, 500.0)
    assert x > y > 0
    native = Transformer(LONLAT, GEOCENT)
    assert native.transform(MUNICH[1], MUNICH[0], 500.0) == (x, y, z)
    # The geocentric side is X, Y, Z in both directions, whatever always_xy says.
    assert native.transform(x, y, z, direction="inverse") == pytest.approx((MUNICH[1], MUNICH[0], 500.0), abs=1e-6)
    from_cart = Transformer(GEOCENT, LONLAT)
    assert from_cart.transform(x, y, z) == pytest.approx((MUNICH[1], MUNICH[0], 500.0), abs=1e-6)
    assert from_cart.transform_xyz(*native.transform_xyz(45.0, 7.0, 10.0)) == pytest.approx((45, 7, 10), abs=1e-6)


def test_radians_only_on_geographic_sides(xy):
    expected = xy.transform(*MUNICH)
    rad = (math.radians(MUNICH[0]), math.radians(MUNICH[1]))
    assert xy.transform(*rad, radians=True) == pytest.approx(expected, abs=1e-6)
    assert xy.transform(*expected, direction="INVERSE", radians=True) == pytest.approx(rad, abs=1e-14)
    cart = Transformer.from_crs(LONLAT, GEOCENT, always_xy=True)
    x, y, z = cart.transform(*MUNICH, 0.0)
    assert cart.transform(x, y, z, direction="INVERSE", radians=True) == pytest.approx((*rad, 0.0), abs=1e-9)


COMPOUND_WKT = f'COMPOUNDCRS["c",{LONLAT_FIRST_WKT},{VERT_WKT}]'
BOUND_WKT = (
    f"BOUNDCRS[SOURCECRS[{LONLAT_FIRST_WKT}],"
    'TARGETCRS[GEOGCRS["t",DATUM["WGS 84",ELLIPSOID["s",6378137,298.257223563]]]],'
    'ABRIDGEDTRANSFORMATION["x",PARAMETER["X-axis translation",0],PARAMETER["Y-axis translation",0],'
    'PARAMETER["Z-axis translation",0]]]'
)


# The facade alone decides which sides are angular: a geographic CRS, a compound led by one, and a CRS bound
# to a transformation all take angles, in degrees or (radians=True) in radians, both ways.
@pytest.mark.parametrize("source, target, point, angular_in, angular_out", [
    (LONLAT, UTM32, (MUNICH[1], MUNICH[0], 0.0), True, False),
    (LONLAT_FIRST_WKT, UTM32, (*MUNICH, 0.0), True, False),
    (COMPOUND_WKT, UTM32, (*MUNICH, 0.0), True, False),
    (BOUND_WKT, UTM32, (*MUNICH, 0.0), True, False),
    (UTM32, COMPOUND_WKT, (691000.0, 5334000.0, 0.0), False, True),
    (LONLAT_FIRST_WKT, GEOCENT, (*MUNICH, 500.0), True, False),
    (GEOCENT, LONLAT_FIRST_WKT, (4160000.0, 852000.0, 4727000.0), False, True),
])
def test_degrees_and_radians_agree_on_every_kind_of_side(source, target, point, angular_in, angular_out):
    def rad(values, angular):
        return (math.radians(values[0]), math.radians(values[1]), values[2]) if angular else tuple(values)

    t = Transformer(source, target)
    out = t.transform(*point)
    assert all(math.isfinite(v) for v in out)
    assert t.transform(*rad(point, angular_in), radians=True) == pytest.approx(rad(out, angular_out), rel=1e-12)
    assert t.transform(*out, direction="INVERSE") == pytest.approx(point, rel=1e-12, abs=1e-8)
    back = t.transform(*rad(out, angular_out), direction="INVERSE", radians=True)
    expected = rad(point, angular_in)
    assert back[:2] == pytest.approx(expected[:2], rel=1e-12, abs=1e-12)
    assert back[2] == pytest.approx(expected[2], rel=1e-12, abs=1e-6)


def test_geographic_and_vertical_compound_takes_radians():
    t = Transformer(COMPOUND_WKT, UTM32)
    assert t.transform(9, 48, 0) == pytest.approx((500000.0, 5316300.224451495, 0.0), abs=1e-6)
    assert t.transform(math.radians(9), math.radians(48), 0, radians=True) == pytest.approx(
        (500000.0, 5316300.224451495, 0.0), abs=1e-6)
    assert t.transform(500000.0, 5316300.224451495, 0, direction="INVERSE", radians=True) == pytest.approx(
        (math.radians(9), math.radians(48), 0.0), abs=1e-12)


def test_identity_ignores_everything():
    t = Transformer(LONLAT, UTM32)
    assert t.transform(1.5, 2.5, direction="ident", radians=True) == (1.5, 2.5)
    assert t.transform_coordinate(Coordinate(1, 2, 3), "IDENTITY") == Coordinate(1, 2, 3)
    assert t.transform([1.5], [2.5], [3.5], direction="Ident") == ([1.5], [2.5], [3.5])


def test_three_dimensional_road_through_the_facade():
    cart = Transformer.from_crs(LONLAT, GEOCENT, always_xy=True)
    low = cart.transform_coordinate(Coordinate(*MUNICH, 0.0))
    high = cart.transform_coordinate(Coordinate(*MUNICH, 1000.0))
    assert math.dist(low.as_tuple_xyz(), high.as_tuple_xyz()) == pytest.approx(1000.0, abs=1e-6)
    # The two-dimensional forms give z 0 and the three-dimensional ones the facade's z.
    assert cart.transform(*MUNICH)[:2] == cart.transform(*MUNICH, 0.0)[:2]
    assert cart.itransform([(*MUNICH, 1000.0)]) == [high.as_tuple_xyz()]


def test_failing_points_through_the_facade(xy):
    assert xy.transform(0, 95) == (math.inf, math.inf)
    assert xy.transform([0, MUNICH[0]], [95, MUNICH[1]])[0][0] == math.inf
    with pytest.raises(ProjError) as exc:
        xy.transform_point(0, 95, errcheck=True)
    assert str(exc.value).startswith("projection error: ")
    with pytest.raises(ProjError) as exc:
        xy.transform_many([MUNICH, (0, 95)], errcheck=True)
    assert str(exc.value).startswith("point 1: projection error: ")


def test_batches_match_points(xy):
    np = pytest.importorskip("numpy")
    rng = np.random.default_rng(3)
    lon = rng.uniform(6, 12, 500)
    lat = rng.uniform(-80, 84, 500)
    xs, ys = xy.transform(lon, lat)
    assert (xs, ys) == xy.transform(lon.tolist(), lat.tolist())
    assert list(zip(xs, ys)) == [xy.transform_point(a, b) for a, b in zip(lon.tolist(), lat.tolist())]
    assert xy.transform_many(list(zip(lon.tolist(), lat.tolist()))) == list(zip(xs, ys))


# A text a transformer is given for the first time is read, checked and held where it was read; CRS() reads
# it through the general route. Both give one CRS, or refuse the text with one message.
_UNUSABLE_LCC = (
    'PROJCRS["bad lcc",BASEGEOGCRS["g",DATUM["d",ELLIPSOID["GRS 1980",6378137,298.257222101]]],'
    'CONVERSION["c",METHOD["Lambert Conic Conformal (2SP)"],PARAMETER["Latitude of false origin",0,'
    'ANGLEUNIT["degree",0.0174532925199433]],PARAMETER["Longitude of false origin",3,'
    'ANGLEUNIT["degree",0.0174532925199433]],PARAMETER["Latitude of 1st standard parallel",30,'
    'ANGLEUNIT["degree",0.0174532925199433]],PARAMETER["Latitude of 2nd standard parallel",-30,'
    'ANGLEUNIT["degree",0.0174532925199433]],PARAMETER["Easting at false origin",0,LENGTHUNIT["metre",1]],'
    'PARAMETER["Northing at false origin",0,LENGTHUNIT["metre",1]]],'
    'CS[Cartesian,2],AXIS["x",east],AXIS["y",north],LENGTHUNIT["metre",1]]'
)


def _texts_read_both_ways():
    texts = [CRS.from_epsg(code).to_wkt() for code in (3067, 2154, 2056, 25832, 27700, 32633, 3035)]
    texts.append(CRS("+proj=utm +zone=33 +ellps=intl +towgs84=-87,-98,-121 +units=m").to_wkt())
    texts.append(_UNUSABLE_LCC)
    texts.append(_UNUSABLE_LCC.replace("Lambert Conic Conformal (2SP)", "No Such Method"))
    texts.append("+proj=lcc +lat_1=30 +lat_2=-30 +ellps=GRS80")
    return texts


@pytest.mark.parametrize("index", range(len(_texts_read_both_ways())))
def test_a_text_new_to_a_transformer_reads_as_crs_reads_it(index):
    text = _texts_read_both_ways()[index]
    # Named anew, so that no text the process has kept stands for it.
    fresh = text.replace('["', f'["first read {index} ', 1) if text.startswith(("PROJCRS", "BOUNDCRS")) else text
    try:
        expected = CRS(fresh)
    except CRSError as error:
        with pytest.raises(CRSError) as refused:
            Transformer.from_crs(4326, fresh, always_xy=True)
        assert str(refused.value) == str(error)
        return
    built = Transformer.from_crs(4326, fresh, always_xy=True)
    assert built.target_crs == expected
    assert built.target_crs.to_wkt() == expected.to_wkt()

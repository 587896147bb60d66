import array
import math
import threading
import time

import pytest

from meridra import ProjError, Transformer

UTM = "+proj=utm +zone=32 +ellps=WGS84"
XS = [9.0, 10.0, 0.0, 3.5]
YS = [48.0, 49.0, 95.0, 52.25]  # the third point is outside the projection's domain
ZS = [1.0, 2.0, 3.0, 4.0]


@pytest.fixture(scope="module")
def utm():
    return Transformer.from_pipeline(UTM)


def expected(t, xs, ys, zs=None):
    if zs is None:
        return [t.transform_point(x, y) for x, y in zip(xs, ys)]
    return [t.transform_xyz(x, y, z) for x, y, z in zip(xs, ys, zs)]


def test_array_forms_match_single_points(utm):
    pts = expected(utm, XS, YS)
    assert utm.transform(XS, YS) == ([p[0] for p in pts], [p[1] for p in pts])
    pts3 = expected(utm, XS, YS, ZS)
    assert utm.transform(XS, YS, ZS) == tuple([p[i] for p in pts3] for i in range(3))
    assert pts[2] == (math.inf, math.inf)
    assert utm.transform(XS, YS, None) == utm.transform(XS, YS)


@pytest.mark.parametrize("make", [
    tuple, list, lambda v: array.array("d", v), lambda v: array.array("f", v), lambda v: array.array("i", map(int, v)),
    lambda v: memoryview(array.array("d", v)), lambda v: [int(x) if x.is_integer() else x for x in v],
])
def test_array_like_inputs(utm, make):
    xs, ys = make(XS), make(YS)
    reference = utm.transform([float(x) for x in xs], [float(y) for y in ys])
    out = utm.transform(xs, ys)
    assert isinstance(out, tuple) and all(type(v) is list for v in out)
    assert out == reference
    assert list(xs) == list(make(XS))  # inputs are untouched


@pytest.mark.filterwarnings("ignore:Warning. converting a masked element")
def test_numpy_inputs_read_as_sequences_would_be(utm):
    np = pytest.importorskip("numpy")
    xs = np.array(XS)
    ys = np.array(YS)
    assert utm.transform(xs, ys) == utm.transform(XS, YS)
    assert xs.tolist() == XS
    # Strided, big-endian, float32, integer, read-only and subclass arrays read item by item, alike.
    for a, b in [(xs[::2], ys[::2]), (xs.astype(">f8"), ys.astype(">f8")), (xs.astype("f4"), ys.astype("f4")),
                 (np.array([9, 10]), np.array([48, 49]))]:
        assert utm.transform(a, b) == utm.transform([float(v) for v in a], [float(v) for v in b])
    frozen = np.array(XS)
    frozen.flags.writeable = False
    assert utm.transform(frozen, ys) == utm.transform(XS, YS)
    masked = np.ma.masked_array(xs, mask=[False, True, False, False])
    # The masked element reads as NaN, a missing value, and comes back as NaN either way.
    got, want = utm.transform(masked, ys), utm.transform(list(masked), YS)
    assert np.isnan(got[0][1]) and np.array_equal(np.array(got), np.array(want), equal_nan=True)
    # A two-dimensional array is not an array of numbers.
    with pytest.raises(ProjError) as exc:
        utm.transform(np.zeros((2, 2)), np.zeros(2))
    assert str(exc.value) == "x must be a number or a sequence/array of numbers"
    assert utm.transform(np.float64(9), np.float64(48)) == utm.transform(9, 48)
    assert utm.transform(np.array([]), np.array([])) == ([], [])


@pytest.mark.parametrize("xx, yy, zz, message", [
    ("12", [1], None, "x must be a number or a sequence/array of numbers"),
    ([1], "12", None, "y must be a number or a sequence/array of numbers"),
    ([1], 2.0, None, "y must be a number or a sequence/array of numbers"),
    (1.0, [1.0], None, "x must be a number or a sequence/array of numbers"),
    ((x for x in [1.0]), [1.0], None, "x must be a number or a sequence/array of numbers"),
    ({1.0}, [1.0], None, "x must be a number or a sequence/array of numbers"),
    ([1, "a"], [1, 2], None, "x must be a number or a sequence/array of numbers"),
    ([1, 2], [3], None, "x and y must have equal length (2 != 1)"),
    ([1, 2], [3, 4], [5], "z must have the same length as x (1 != 2)"),
    ([1, 2], [3, 4], "ab", "z must be a sequence/array of numbers"),
    ([1, 2], [3, 4], 5.0, "z must be a sequence/array of numbers"),
])
def test_array_form_errors(utm, xx, yy, zz, message):
    with pytest.raises(ProjError) as exc:
        utm.transform(xx, yy, zz)
    assert str(exc.value) == message


# A complex number is no coordinate: NumPy's float conversion of one keeps its real part and drops the
# imaginary one (with a warning at most), so a complex array transformed as if its imaginary parts were 0.
# bytes and bytearray are sequences of byte values, data rather than numbers, and were read as uint8
# coordinates. All are refused, in arrays, point lists and scalars.
def test_complex_numbers_and_bytes_are_no_coordinates(utm):
    np = pytest.importorskip("numpy")
    for xx in (np.array([9 + 1j, 10]), np.array([9, 10], dtype=np.complex64), [np.complex128(9), 10.0], b"\x09\x0a",
               bytearray(b"\x09\x0a")):
        with pytest.raises(ProjError) as exc:
            utm.transform(xx, [48.0, 49.0])
        assert str(exc.value) == "x must be a number or a sequence/array of numbers", xx
    for points in ([(np.complex64(9), 48.0)], [b"\x09\x30"], [bytearray(b"\x09\x30")]):
        with pytest.raises(TypeError):
            utm.itransform(points)
        with pytest.raises(TypeError):
            utm.transform_many(points)
    complex_float = ("' object cannot be converted to 'float': it is a complex number, whose imaginary part "
                     "would be lost")
    for scalar in (np.complex128(9), np.complex64(9), 9 + 0j):
        name = type(scalar).__name__
        for call in (lambda: utm.transform(scalar, 48.0), lambda: utm.transform(9.0, 48.0, scalar),
                     lambda: utm.transform_point(scalar, 48.0)):
            with pytest.raises(TypeError) as exc:
                call()
            assert str(exc.value) == "'" + name + complex_float


def test_empty_and_identity(utm):
    assert utm.transform([], []) == ([], [])
    assert utm.transform([], [], []) == ([], [], [])
    assert utm.itransform([]) == []
    assert utm.transform_many([]) == []
    xs = array.array("d", XS)
    assert utm.transform(xs, YS, ZS, direction="IDENT") == (XS, YS, ZS)
    assert utm.itransform([(1, 2, 3)], "ident") == [(1.0, 2.0, 3.0)]


def test_errcheck_stops_at_the_first_failing_point(utm):
    with pytest.raises(ProjError) as exc:
        utm.transform(XS, YS, errcheck=True)
    assert str(exc.value) == "point 2: projection error: invalid coordinate"
    with pytest.raises(ProjError) as exc:
        utm.itransform(list(zip(XS, YS, ZS)), errcheck=True)
    assert str(exc.value) == "point 2: projection error: invalid coordinate"
    with pytest.raises(ProjError) as exc:
        utm.transform_many(list(zip(XS, YS)), errcheck=True)
    assert str(exc.value) == "point 2: projection error: invalid coordinate"
    nan = Transformer.from_pipeline("+proj=affine +xoff=1")
    with pytest.raises(ProjError) as exc:
        nan.transform([1, math.nan], [1, 1], errcheck=True)
    assert str(exc.value) == "point 1: transformed coordinate is not finite"


def test_long_arrays_run_in_rounds_like_short_ones(utm):
    # Long inputs are copied, transformed and turned into floats a round of points at a time: the
    # rounds' seams must not show in the results, the inputs or a failing point's index.
    n = 20000
    xs = array.array("d", (6 + (i % 600) / 100 for i in range(n)))
    ys = array.array("d", (40 + (i % 2000) / 100 for i in range(n)))
    zs = array.array("d", (float(i) for i in range(n)))
    ys[17000] = 95.0
    before = (xs.tolist(), ys.tolist())
    out = utm.transform(xs, ys, zs)
    for i in (0, 8191, 8192, 16383, 16384, 17000, n - 1):
        assert (out[0][i], out[1][i], out[2][i]) == utm.transform_xyz(xs[i], ys[i], zs[i])
    assert (xs.tolist(), ys.tolist()) == before
    assert utm.transform(xs, ys) == utm.transform(before[0], before[1])
    for errcheck_input in (xs, before[0]):
        with pytest.raises(ProjError) as exc:
            utm.transform(errcheck_input, ys, errcheck=True)
        assert str(exc.value) == "point 17000: projection error: invalid coordinate"


def test_itransform(utm):
    pts = expected(utm, XS, YS)
    assert utm.itransform([[9, 48], (10, 49)]) == pts[:2]
    assert all(type(p) is tuple for p in utm.itransform([[9, 48]]))
    assert utm.itransform(list(zip(XS, YS, ZS))) == expected(utm, XS, YS, ZS)
    np = pytest.importorskip("numpy")
    assert utm.itransform(np.array([XS, YS]).T) == pts


# Any iterable of points, read to its end before the loop: generators, iterators, map objects, dictionary
# views, zip objects.
@pytest.mark.parametrize("make", [
    lambda pts: (p for p in pts), lambda pts: iter(pts), lambda pts: map(list, pts),
    lambda pts: dict.fromkeys(pts).keys(),
], ids=["generator", "iterator", "map", "dict keys"])
def test_itransform_takes_any_iterable(utm, make):
    for pts in (list(zip(XS, YS)), list(zip(XS, YS, ZS))):
        assert utm.itransform(make(pts)) == expected(utm, *zip(*pts))
    assert utm.itransform(zip(XS, YS, ZS)) == expected(utm, XS, YS, ZS)
    assert utm.itransform(make([])) == []
    with pytest.raises(ProjError) as exc:
        utm.itransform(make([(1, 2), (1, 2, 3)]))
    assert str(exc.value) == "point 1 has 3 coordinates; expected 2"


def test_itransform_passes_on_what_the_iterable_raises(utm):
    def broken():
        yield (9, 48)
        raise LookupError("no more points")

    with pytest.raises(LookupError, match="no more points") as exc:
        utm.itransform(broken())
    assert exc.value.__notes__ == ["while processing 'points'"]


@pytest.mark.parametrize("points, message", [
    ([(1, 2, 3, 4)], "each point must have 2 or 3 coordinates, got 4"),
    ([(1,)], "each point must have 2 or 3 coordinates, got 1"),
    ([(1, 2), (1, 2, 3)], "point 1 has 3 coordinates; expected 2"),
    ([(1, 2, 3), (1, 2, 3), ()], "point 2 has 0 coordinates; expected 3"),
])
def test_itransform_arity_errors(utm, points, message):
    with pytest.raises(ProjError) as exc:
        utm.itransform(points)
    assert str(exc.value) == message


@pytest.mark.parametrize("points, error", [
    ("12", TypeError), (12, TypeError), (None, TypeError), ([(1, "a")], TypeError), ([1, 2], TypeError),
    ([["12"]], TypeError), ((p for p in [(1, "a")]), TypeError), ((p for p in ["12"]), TypeError),
    ([(p for p in (1, 2))], TypeError),
])
def test_itransform_reading_errors(utm, points, error):
    with pytest.raises(error) as exc:
        utm.itransform(points)
    assert exc.value.__notes__ == ["while processing 'points'"]


def test_transform_many(utm):
    pts = expected(utm, XS, YS)
    assert utm.transform_many(list(zip(XS, YS))) == pts

    class Pair(tuple):
        pass

    assert utm.transform_many([Pair((9, 48))]) == pts[:1]
    np = pytest.importorskip("numpy")
    for coords, error in [([[1, 2]], TypeError), ([(1, 2, 3)], ValueError), (np.zeros((2, 2)), TypeError),
                          ([(1, None)], TypeError), (iter([(1, 2)]), TypeError)]:
        with pytest.raises(error) as exc:
            utm.transform_many(coords)
        assert exc.value.__notes__ == ["while processing 'coords'"]


N_LONG = 300_000
LONG_XS = [9.0 + (i % 100) * 0.01 for i in range(N_LONG)]
LONG_YS = [48.0] * N_LONG
LONG_PAIRS = list(zip(LONG_XS, LONG_YS))


@pytest.mark.parametrize("batch", [
    lambda t: t.transform(LONG_XS, LONG_YS),
    lambda t: t.itransform(LONG_PAIRS),
    lambda t: t.transform_many(LONG_PAIRS),
], ids=["transform", "itransform", "transform_many"])
def test_batches_release_the_interpreter_lock(utm, batch):
    # While a long batch loop runs, another Python thread keeps ticking. The ticker sleeps between ticks,
    # so it never holds the lock long; with the lock held by the loop it could not tick at all.
    started = threading.Event()
    done = threading.Event()
    ticks = []

    def spin():
        started.set()
        while not done.is_set():
            ticks.append(1)
            time.sleep(0.0001)

    spinner = threading.Thread(target=spin)
    spinner.start()
    started.wait()
    # The ticks of all runs count together: a loop that held the lock would allow none in any run, and a
    # run of the batch road is short.
    during = 0
    try:
        for _ in range(5):
            start = len(ticks)
            batch(utm)
            during += len(ticks) - start
    finally:
        done.set()
        spinner.join()
    assert during > 100


@pytest.mark.parametrize("make", [
    lambda: Transformer.from_pipeline(UTM),
    lambda: Transformer.from_crs("+proj=longlat +datum=WGS84", "+proj=utm +zone=32 +datum=WGS84", always_xy=True),
    lambda: Transformer("+proj=longlat +ellps=intl +towgs84=-87,-98,-121", "+proj=utm +zone=32 +datum=WGS84",
                        always_xy=True),
], ids=["pipeline", "facade pair", "datum shift"])
def test_threads_share_one_transformer(make):
    utm = make()
    np = pytest.importorskip("numpy")
    rng = np.random.default_rng(7)
    xs = rng.uniform(5, 13, 20_000)
    ys = rng.uniform(40, 60, 20_000)
    want = utm.transform(xs, ys)
    results = [None] * 8
    errors = []

    def work(i):
        try:
            for _ in range(3):
                got = utm.transform(xs, ys) if i % 2 else utm.transform(list(xs), list(ys))
            results[i] = got
        except Exception as e:  # pragma: no cover - reported below
            errors.append(e)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    assert not errors
    assert all(r == want for r in results)


def test_list_reading_follows_iteration_when_a_conversion_changes_the_list():
    ident = Transformer.from_pipeline("+proj=affine")
    xs = [1.0, None, 3.0]

    class Grow:
        def __float__(self):
            xs.append(9.0)
            return 4.0

    class Shrink:
        def __float__(self):
            del xs[2:]
            return 5.0

    xs[1] = Grow()
    assert ident.transform(xs, [0.0] * 4, direction="ident") == ([1.0, 4.0, 3.0, 9.0], [0.0] * 4)
    xs[:] = [1.0, Shrink(), 3.0]
    assert ident.transform(xs, [0.0] * 2, direction="ident") == ([1.0, 5.0], [0.0] * 2)

"""What Python code raises while a method reads its arguments reaches the caller unchanged: an interrupt, an
exit, a MemoryError or the caller's own exception, raised by a value's __float__ or __index__, a sequence's
__len__, __iter__ or __getitem__, or the look-up of an attribute. Only the failure of a conversion itself (a
value that is no number: TypeError) may become the module's own error. transform() made every failure of its
array reading the ProjError "x must be a number ...", and CRS() every failure of its integer reading a
CRSError; a failing __len__ was cleared and the call gave a result. A length that says more than there is
(2**60, sys.maxsize) only sized a reservation, which failed inside with a PanicException."""
import signal
import sys

import pytest

from meridra import CRS, Coordinate, CRSError, ProjError, Transformer


class Custom(Exception):
    pass


class CustomBase(BaseException):
    pass


EXCEPTIONS = {
    "KeyboardInterrupt": lambda: KeyboardInterrupt(),
    "SystemExit": lambda: SystemExit(3),
    "MemoryError": lambda: MemoryError("from the value"),
    "Custom": lambda: Custom("from the value"),
    "CustomBase": lambda: CustomBase("from the value"),
    "ValueError": lambda: ValueError("from the value"),
}


class Raising:
    def __init__(self, exc):
        self.exc = exc


class FloatRaises(Raising):
    def __float__(self):
        raise self.exc


class IndexRaises(Raising):
    """An integer-like value; Python's float conversion asks its __index__ too."""

    def __index__(self):
        raise self.exc


class AttributeRaises(Raising):
    """A number whose attributes cannot be looked up: the readers ask a value for a NumPy dtype."""

    def __float__(self):
        return 1.0

    def __index__(self):
        return 4326

    def __getattr__(self, name):
        raise self.exc


class Items:
    """A sequence of the given items, read by index until IndexError."""

    def __init__(self, items):
        self.items = list(items)

    def __len__(self):
        return len(self.items)

    def __getitem__(self, i):
        return self.items[i]


class RaisingItems(Items):
    def __init__(self, items, exc):
        super().__init__(items)
        self.exc = exc


class LenRaises(RaisingItems):
    def __len__(self):
        raise self.exc


class IterRaises(RaisingItems):
    def __iter__(self):
        raise self.exc


class GetitemRaises(RaisingItems):
    def __getitem__(self, i):
        raise self.exc


T = Transformer.from_crs(4326, 3857, always_xy=True)
XS, YS, ZS = [9.0, 10.0], [48.0, 49.0], [1.0, 2.0]
POINTS = [(9.0, 48.0), (10.0, 49.0)]

# Every place a method reads a number, with the number given: the call puts `v` there.
NUMBER_READERS = {
    "transform x": lambda v: T.transform(v, 48.0),
    "transform y": lambda v: T.transform(9.0, v),
    "transform z": lambda v: T.transform(9.0, 48.0, v),
    "transform xx item": lambda v: T.transform([9.0, v], YS),
    "transform yy item": lambda v: T.transform(XS, [v, 49.0]),
    "transform zz item": lambda v: T.transform(XS, YS, [1.0, v]),
    "transform_point x": lambda v: T.transform_point(v, 48.0),
    "transform_point y": lambda v: T.transform_point(9.0, v),
    "transform_xyz x": lambda v: T.transform_xyz(v, 48.0, 1.0),
    "transform_xyz z": lambda v: T.transform_xyz(9.0, 48.0, v),
    "itransform item": lambda v: T.itransform([(9.0, 48.0), (v, 49.0)]),
    "itransform 3D item": lambda v: T.itransform([[9.0, 48.0, v]]),
    "transform_many item": lambda v: T.transform_many([(9.0, 48.0), (10.0, v)]),
    "Coordinate x": lambda v: Coordinate(v, 2.0),
    "Coordinate z": lambda v: Coordinate(1.0, 2.0, v),
    "Coordinate.y =": lambda v: setattr(Coordinate(1.0, 2.0), "y", v),
    "Transformer area_of_interest": lambda v: Transformer(4326, 3857, area_of_interest=(v, 40.0, 10.0, 50.0)),
    "from_crs area_of_interest": lambda v: Transformer.from_crs(4326, 3857, area_of_interest=(0.0, 40.0, v, 50.0)),
}

# Every place a method reads a sequence: the call puts `s`, a sequence of the items `items` gives, there.
SEQUENCE_READERS = {
    "transform xx": (lambda s: T.transform(s, YS), XS),
    "transform yy": (lambda s: T.transform(XS, s), YS),
    "transform zz": (lambda s: T.transform(XS, YS, s), ZS),
    "itransform points": (lambda s: T.itransform(s), POINTS),
    "itransform point": (lambda s: T.itransform([(1.0, 2.0), s]), (9.0, 48.0)),
    "transform_many coords": (lambda s: T.transform_many(s), POINTS),
}

# Every place a method reads a CRS or an integer.
CRS_READERS = {
    "CRS": lambda v: CRS(v),
    "CRS.from_user_input": lambda v: CRS.from_user_input(v),
    "CRS.from_epsg": lambda v: CRS.from_epsg(v),
    "Transformer from": lambda v: Transformer(v, 3857),
    "Transformer.from_crs to": lambda v: Transformer.from_crs(4326, v),
    "to_epsg min_confidence": lambda v: CRS(4326).to_epsg(min_confidence=v),
}

VALUES = {"__float__": FloatRaises, "__index__": IndexRaises, "__getattr__": AttributeRaises}
SEQUENCES = {"__len__": LenRaises, "__iter__": IterRaises, "__getitem__": GetitemRaises}


def raises_unchanged(call, exc):
    with pytest.raises(type(exc)) as caught:
        call()
    assert caught.value is exc
    if not isinstance(exc, Exception):
        # An interrupt or an exit is about no argument: no note is added to it.
        assert getattr(exc, "__notes__", None) is None


@pytest.mark.parametrize("exc_kind", sorted(EXCEPTIONS))
@pytest.mark.parametrize("value_kind", sorted(VALUES))
@pytest.mark.parametrize("reader", sorted(NUMBER_READERS))
def test_what_a_number_raises_reaches_the_caller(reader, value_kind, exc_kind):
    exc = EXCEPTIONS[exc_kind]()
    raises_unchanged(lambda: NUMBER_READERS[reader](VALUES[value_kind](exc)), exc)


@pytest.mark.parametrize("exc_kind", sorted(EXCEPTIONS))
@pytest.mark.parametrize("sequence_kind", sorted(SEQUENCES))
@pytest.mark.parametrize("reader", sorted(SEQUENCE_READERS))
def test_what_a_sequence_raises_reaches_the_caller(reader, sequence_kind, exc_kind):
    if (reader, sequence_kind) == ("itransform point", "__len__"):
        pytest.skip("a point's length is never asked: its items are read until they end")
    exc = EXCEPTIONS[exc_kind]()
    call, items = SEQUENCE_READERS[reader]
    sequence = SEQUENCES[sequence_kind](items, exc)
    raises_unchanged(lambda: call(sequence), exc)


@pytest.mark.parametrize("exc_kind", sorted(EXCEPTIONS))
@pytest.mark.parametrize("reader", sorted(CRS_READERS))
def test_what_a_crs_argument_raises_reaches_the_caller(reader, exc_kind):
    exc = EXCEPTIONS[exc_kind]()
    raises_unchanged(lambda: CRS_READERS[reader](IndexRaises(exc)), exc)


def test_the_sweep_covers_every_method_that_reads_a_value():
    # A method added to a class that takes an argument needs its place in the tables above, or here.
    takes_no_value = {
        "CRS": {"from_proj4", "from_wkt", "from_string", "to_wkt", "to_proj4"},  # str and bool arguments only
        "Transformer": {"from_pipeline", "transform_coordinate", "version"},  # a str, a Coordinate, nothing
        "Coordinate": {"as_tuple", "as_tuple_xyz"},
    }
    swept = " ".join([*NUMBER_READERS, *SEQUENCE_READERS, *CRS_READERS])
    for cls in (CRS, Transformer, Coordinate):
        for name, member in vars(cls).items():
            if name.startswith("_") or not callable(member) and not isinstance(member, staticmethod):
                continue
            if name in takes_no_value.get(cls.__name__, set()):
                continue
            assert name in swept, f"{cls.__name__}.{name} reads its arguments and is not swept"


# A TypeError is what a value that is no number raises: transform's array form, which reads whatever its
# float conversion refuses as an array, says which argument is no number; the other readers pass it on.
@pytest.mark.parametrize("reader, raised", [
    ("transform x", ProjError), ("transform xx item", ProjError), ("transform yy item", ProjError),
    ("transform_point x", TypeError), ("itransform item", TypeError), ("Coordinate x", TypeError),
])
def test_a_type_error_is_a_value_that_is_no_number(reader, raised):
    with pytest.raises(raised):
        NUMBER_READERS[reader](FloatRaises(TypeError("no number")))


def test_an_index_that_is_no_integer_is_no_crs():
    with pytest.raises(CRSError, match="expected a CRS"):
        CRS(IndexRaises(TypeError("no integer")))
    with pytest.raises(CRSError, match="an EPSG code is not negative"):
        CRS(-1)
    with pytest.raises(CRSError, match="out of range"):
        CRS(2**64)


class InterruptsAt:
    """A number whose conversion sends SIGINT to this process the n-th time any of them is converted: the
    interrupt is raised in whatever Python code runs next, the conversion of the next item."""

    count = 0

    def __init__(self, value, at):
        self.value, self.at = value, at

    def __float__(self):
        InterruptsAt.count += 1
        if InterruptsAt.count == self.at:
            signal.raise_signal(signal.SIGINT)
        return self.value


@pytest.fixture
def default_sigint():
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    InterruptsAt.count = 0
    yield
    signal.signal(signal.SIGINT, previous)


@pytest.mark.parametrize("method", ["transform", "transform 3D", "itransform", "transform_many", "transform_point"])
def test_a_real_interrupt_while_reading_reaches_the_caller(default_sigint, method):
    n = 20000
    xs = [InterruptsAt(9.0 + i * 1e-5, 1000) for i in range(n)]
    ys = [InterruptsAt(48.0, 1000) for _ in range(n)]
    calls = {
        "transform": lambda: T.transform(xs, ys),
        "transform 3D": lambda: T.transform([9.0] * n, [48.0] * n, xs),
        "itransform": lambda: T.itransform(list(zip(xs, ys))),
        "transform_many": lambda: T.transform_many(list(zip(xs, ys))),
        "transform_point": lambda: [T.transform_point(x, 48.0) for x in xs],
    }
    with pytest.raises(KeyboardInterrupt):
        calls[method]()
    assert InterruptsAt.count < 1010, "the reading went on after the interrupt"


class Claims(Items):
    """A sequence whose length says more than it holds."""

    def __init__(self, items, length):
        super().__init__(items)
        self.length = length

    def __len__(self):
        return self.length


@pytest.mark.parametrize("length", [2**60, sys.maxsize, 2**31, 3])
@pytest.mark.parametrize("reader", sorted(SEQUENCE_READERS))
def test_a_length_that_says_more_gives_the_items_there_are(reader, length):
    call, items = SEQUENCE_READERS[reader]
    assert call(Claims(items, length)) == call(list(items))


def test_a_length_past_an_index_is_no_sequence_of_numbers():
    # len() itself refuses it (OverflowError): transform names the argument, the others pass it on.
    with pytest.raises(ProjError, match="x must be a number or a sequence/array of numbers"):
        T.transform(Claims(XS, 2**64), YS)
    for call in (T.itransform, T.transform_many):
        with pytest.raises(OverflowError):
            call(Claims(POINTS, 2**64))

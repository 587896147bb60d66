import math

import pytest

from meridra import Coordinate


@pytest.mark.parametrize("args,text", [
    ((1, 2), "Coordinate(x=1, y=2, z=0)"),
    ((0.1, 2.5, -0.0), "Coordinate(x=0.1, y=2.5, z=-0)"),
    ((1, 1e21, 1e-7), "Coordinate(x=1, y=1000000000000000000000, z=0.0000001)"),
    ((math.nan, math.inf, -math.inf), "Coordinate(x=NaN, y=inf, z=-inf)"),
    ((250.0, True, 3), "Coordinate(x=250, y=1, z=3)"),
])
def test_repr(args, text):
    assert repr(Coordinate(*args)) == text
    assert str(Coordinate(*args)) == text


@pytest.mark.parametrize("args,kwargs,param,exc", [
    ((1, 2, None), {}, "z", TypeError),
    (("1", 2), {}, "x", TypeError),
    ((1,), {"y": "no"}, "y", TypeError),
])
def test_conversion_errors_name_the_parameter(args, kwargs, param, exc):
    with pytest.raises(exc) as info:
        Coordinate(*args, **kwargs)
    assert f"while processing '{param}'" in getattr(info.value, "__notes__", [])


@pytest.mark.parametrize("args,kwargs,message", [
    ((), {}, "Coordinate.__new__() missing 2 required positional arguments: 'x' and 'y'"),
    ((1, 2, 3, 4), {}, "Coordinate.__new__() takes from 2 to 3 positional arguments but 4 were given"),
    ((1, 2), {"w": 1}, "Coordinate.__new__() got an unexpected keyword argument 'w'"),
    ((1, 2), {"x": 1}, "Coordinate.__new__() got multiple values for argument 'x'"),
])
def test_structural_errors(args, kwargs, message):
    with pytest.raises(TypeError) as info:
        Coordinate(*args, **kwargs)
    assert str(info.value) == message


def test_properties_and_failed_assignment_keeps_value():
    c = Coordinate(1, 2)
    assert (c.x, c.y, c.z) == (1.0, 2.0, 0.0)
    with pytest.raises(TypeError):
        c.x = "str"
    assert c.x == 1.0
    c.x = 5
    assert c.x == 5.0 and isinstance(c.x, float)
    with pytest.raises(AttributeError):
        del c.y
    assert c.as_tuple() == (5.0, 2.0)
    assert Coordinate(1, 2, 3).as_tuple_xyz() == (1.0, 2.0, 3.0)


def test_comparison():
    assert Coordinate(1, 2, 3) == Coordinate(1.0, 2.0, 3.0)
    assert Coordinate(0.0, 0, 0) == Coordinate(-0.0, 0, 0)
    n = Coordinate(math.nan, 0)
    assert not (n == n)
    assert n != n
    assert (Coordinate(1, 2, 3) == (1, 2, 3)) is False
    assert (Coordinate(1, 2, 3) != (1, 2, 3)) is True
    with pytest.raises(TypeError):
        Coordinate(1, 2) < Coordinate(3, 4)
    with pytest.raises(TypeError):
        hash(Coordinate(1, 2))

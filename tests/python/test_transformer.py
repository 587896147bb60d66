import math

import pytest

import meridra
from meridra import CRS, Coordinate, ProjError, Transformer

UTM = "+proj=utm +zone=32 +ellps=WGS84"
CART = "+proj=cart +ellps=WGS84"
DEG_PIPELINE = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step " + UTM


@pytest.fixture(scope="module")
def utm():
    return Transformer.from_pipeline(UTM)


def test_pipeline_transformer_attributes():
    t = Transformer.from_pipeline(' +proj=utm  +zone=32 +ellps=WGS84 "x"')
    assert t.source_crs is None and t.target_crs is None
    assert t.always_xy is False
    assert t.area_of_interest is None
    assert repr(t) == 'Transformer.from_pipeline(" +proj=utm  +zone=32 +ellps=WGS84 \\"x\\"")'
    assert str(t) == repr(t)
    assert Transformer.version() == t.version() == meridra.__version__
    assert t != Transformer.from_pipeline(UTM)
    assert {t: 1}[t] == 1


PIPELINE_FORM = 'a pipeline is written "+proj=pipeline +step +proj=NAME ... +step ..."'


@pytest.mark.parametrize("pipeline, message", [
    ("+proj=nonsense", 'unknown projection or operation "nonsense"'),
    ("+proj=utm +zone=32 +ellps=nonsense", '"+ellps=nonsense" names no built-in ellipsoid'),
    # Malformed texts say what is wrong with them. The blank after "+proj=" joins the next parameter to it.
    ("+proj= +ellps=GRS80", '"+proj=" names no method ("+ellps=GRS80" is the next parameter)'),
    ("+proj=", '"+proj=" names no method'),
    ("+proj", '"+proj" names no method: it is written "+proj=NAME"'),
    ("+ellps=GRS80", 'no "+proj=" names the operation: it is written "+proj=NAME" (as in "+proj=utm +zone=32"), '
                     "and " + PIPELINE_FORM),
    ("+proj=utm +zone=32 +proj=merc",
     '"+proj=utm" and "+proj=merc" both name the method, and a step has one; ' + PIPELINE_FORM),
    ("+step +proj=utm +zone=32 +step +inv +proj=utm +zone=32",
     '"+step" opens a pipeline step, but the text has no "+proj=pipeline": ' + PIPELINE_FORM),
    ("+proj=pipeline", "the pipeline has no steps: " + PIPELINE_FORM),
    ("+proj=pipeline +step", 'step 1 of the pipeline is empty: each "+step" is followed by its "+proj=NAME" and '
                             "parameters"),
    ("+proj=pipeline +step +proj=utm +zone=32 +step", 'step 2 of the pipeline is empty: each "+step" is followed by '
                                                      'its "+proj=NAME" and parameters'),
    ("+proj=pipeline +step +proj= +ellps=GRS80",
     'step 1 of the pipeline: "+proj=" names no method ("+ellps=GRS80" is the next parameter)'),
    ("+proj=pipeline +step +ellps=GRS80",
     'step 1 of the pipeline: no "+proj=" names the operation: it is written "+proj=NAME" (as in '
     '"+proj=utm +zone=32")'),
    ("+proj=pipeline +step +proj=utm +zone=32 +proj=merc",
     'step 1 of the pipeline: "+proj=utm" and "+proj=merc" both name the method, and a step has one; ' + PIPELINE_FORM),
    ("+proj=pipeline +step +proj=pipeline +step +proj=utm +zone=32",
     'a pipeline does not nest in a pipeline: "+proj=pipeline" stands once, at the head; write the inner '
     'pipeline\'s steps in its place (its "+inv" as each step inverted, in reverse order)'),
    ("+proj=pipeline +proj=utm +step +proj=merc",
     '"+proj=utm" stands before the first "+step": it belongs to a step, and each step begins with "+step"'),
    ("+step +proj=utm +proj=pipeline", '"+step" stands before "+proj=pipeline": ' + PIPELINE_FORM),
    ("+proj=pipeline +step +proj=utm +zone=32 +omit_fwd +omit_inv",
     'no step of the pipeline is left to run: every step is marked "+omit_fwd +omit_inv" or undone by the axis '
     "swap next to it"),
    ("+proj=pipeline +step +proj=utm +zone=32 +step +proj=merc",
     'the step "+proj=utm" gives projected coordinates, and the step "+proj=merc" after it takes longitude and '
     'latitude: is one of them meant to run inverse ("+inv")?'),
    ("+proj=pipeline +step +proj=urm5 +n=0.5 +inv",
     'the step "+proj=urm5" has no inverse, and the pipeline runs it inverse ("+inv")'),
])
def test_pipeline_compile_errors(pipeline, message):
    with pytest.raises(ProjError) as exc:
        Transformer.from_pipeline(pipeline)
    assert type(exc.value) is ProjError
    assert str(exc.value) == message


@pytest.mark.parametrize("pipeline", [
    "+proj=helmert +x=1 +dx=0.5 +t_epoch=2010 +convention=position_vector",
    "+proj=helmert +x=1 +dx=0.5 +rz=0 +drz=2 +s=0 +ds=3 +t_epoch=2010 +convention=coordinate_frame",
])
def test_pipeline_points_without_epoch_use_the_reference_epoch(pipeline):
    # A time-dependent Helmert shift at its reference epoch is its constant part alone: X + 1 m here.
    t = Transformer.from_pipeline(pipeline)
    for point in ((6378137.0, 0.0, 0.0), (4000000.0, 700000.0, 4900000.0)):
        x, y, z = t.transform(*point)
        assert (x, y, z) == pytest.approx((point[0] + 1.0, point[1], point[2]), abs=1e-9)
        assert t.transform(x, y, z, direction="INVERSE") == pytest.approx(point, abs=1e-9)


def test_construction_argument_errors():
    with pytest.raises(TypeError) as exc:
        Transformer.from_pipeline(1)
    assert exc.value.__notes__ == ["while processing 'pipeline'"]
    with pytest.raises(TypeError) as exc:
        Transformer(crs_from=4326, crs_to=3857)
    assert str(exc.value) == "Transformer.__new__() got an unexpected keyword argument 'crs_from'"
    with pytest.raises(TypeError) as exc:
        Transformer.from_crs(4326)
    assert str(exc.value) == "Transformer.from_crs() missing 1 required positional argument: 'crs_to'"
    for bad in (None, 1, "yes"):
        with pytest.raises(TypeError) as exc:
            Transformer.from_crs(4326, 3857, always_xy=bad)
        assert exc.value.__notes__ == ["while processing 'always_xy'"]
    for bad, kind in (([1, 2, 3, 4], TypeError), ((1, 2, 3), ValueError), ((1, 2, 3, "x"), TypeError)):
        with pytest.raises(kind) as exc:
            Transformer.from_crs(4326, 3857, area_of_interest=bad)
        assert exc.value.__notes__ == ["while processing 'area_of_interest'"]
    with pytest.raises(TypeError):
        Transformer.version(1)


def test_crs_argument_errors_come_first():
    with pytest.raises(meridra.CRSError) as exc:
        Transformer.from_crs(4326.0, object())
    assert "expected a CRS" in str(exc.value)
    with pytest.raises(meridra.CRSError) as exc:
        Transformer("+proj=longlat +datum=WGS84", "EPSG:")
    assert str(exc.value) == 'invalid EPSG code: "EPSG:"'


def test_docstrings():
    assert Transformer.__text_signature__ == "(from_crs, to_crs, always_xy=False, area_of_interest=None)"
    assert Transformer.transform.__text_signature__ == (
        "($self, xx, yy, zz=None, *, direction=None, radians=False, errcheck=False)")
    assert Transformer.transform.__doc__.startswith("Transforms coordinates.\n\n")
    assert Transformer.from_crs.__text_signature__ == "(crs_from, crs_to, always_xy=False, area_of_interest=None)"
    assert Transformer.transform_many.__doc__ == (
        "Transforms a batch of 2D coordinates given as a list of `(x, y)` tuples,\n"
        "releasing the GIL around the compute loop.")
    assert Transformer.version.__text_signature__ == "()"
    assert Transformer.source_crs.__doc__ == "The source CRS, or `None` for a pipeline transformer."


# The single-point forms agree with each other and with the batch forms.
def test_point_forms_agree(utm):
    x, y = utm.transform(9, 48)
    assert x == pytest.approx(500000.0, abs=1e-6)
    assert utm.transform_point(9, 48) == (x, y)
    assert utm.transform(9, 48, 7) == (x, y, 7.0)
    assert utm.transform_xyz(9, 48, 7) == (x, y, 7.0)
    c = Coordinate(9, 48, 7)
    out = utm.transform_coordinate(c)
    assert out == Coordinate(x, y, 7) and out is not c
    assert c == Coordinate(9, 48, 7)
    assert utm.transform([9], [48]) == ([x], [y])
    assert utm.itransform([(9, 48)]) == [(x, y)]
    assert utm.transform_many([(9, 48)]) == [(x, y)]
    assert utm.transform(x, y, direction="inverse") == pytest.approx((9, 48), abs=1e-9)


@pytest.mark.parametrize("direction, expected", [
    (None, "forward"), ("forward", "forward"), ("FoRwArD", "forward"), ("Inverse", "inverse"),
    ("ident", "ident"), ("IDENTITY", "ident"),
])
def test_direction_words(utm, direction, expected):
    x, y = 9.0, 48.0
    result = utm.transform_point(x, y, direction=direction)
    forward = utm.transform_point(x, y)
    if expected == "forward":
        assert result == forward
    elif expected == "ident":
        assert result == (x, y)
        assert utm.transform([x], [y], direction=direction, radians=True) == ([x], [y])
    else:
        assert utm.transform_point(*forward, direction=direction) == pytest.approx((x, y), abs=1e-9)


@pytest.mark.parametrize("direction, shown", [(" FORWARD", '" FORWARD"'), ("fwd", '"FWD"'), ("", '""'),
                                              ("ümlaut\n", '"üMLAUT\\n"')])
def test_bad_direction(utm, direction, shown):
    message = f"invalid direction {shown}; expected 'FORWARD', 'INVERSE', or 'IDENT'"
    for call in (lambda: utm.transform(1, 2, direction=direction),
                 lambda: utm.transform("bad", "inputs", direction=direction),
                 lambda: utm.transform_point(1, 2, direction),
                 lambda: utm.itransform([(1, 2)], direction),
                 lambda: utm.transform_many([], direction)):
        with pytest.raises(ProjError) as exc:
            call()
        assert str(exc.value) == message
    with pytest.raises(TypeError) as exc:
        utm.transform_point(1, 2, direction=1)
    assert exc.value.__notes__ == ["while processing 'direction'"]


def test_radians_only_on_the_radian_end():
    utm = Transformer.from_pipeline(UTM)
    forward = utm.transform(9, 48)
    assert utm.transform(math.radians(9), math.radians(48), radians=True) == pytest.approx(forward, abs=1e-9)
    lon, lat = utm.transform(*forward, direction="INVERSE", radians=True)
    assert (lon, lat) == pytest.approx((math.radians(9), math.radians(48)), abs=1e-15)
    # An input end in degrees is never scaled, with or without radians.
    deg = Transformer.from_pipeline(DEG_PIPELINE)
    assert deg.transform(9, 48) == deg.transform(9, 48, radians=True) == forward
    swap = Transformer.from_pipeline("+proj=axisswap +order=2,1")
    assert swap.transform(1, 2, radians=True) == (2.0, 1.0)


def test_three_dimensional_road():
    cart = Transformer.from_pipeline(CART)
    x, y, z = cart.transform_xyz(9, 48, 100)
    assert math.hypot(x, y) > 4e6
    assert cart.transform_xyz(x, y, z, direction="inverse") == pytest.approx((9, 48, 100), abs=1e-8)
    # The two-dimensional road gives z 0.
    assert cart.transform_point(9, 48) == pytest.approx(cart.transform_xyz(9, 48, 0)[:2], abs=1e-9)
    assert cart.transform_coordinate(Coordinate(9, 48, 100)).z == pytest.approx(z)


def test_failed_points(utm):
    assert utm.transform(0, 95) == (math.inf, math.inf)
    assert utm.transform(0, 95, 3) == (math.inf, math.inf, math.inf)
    assert utm.transform_point(0, 95) == (math.inf, math.inf)
    assert utm.transform_xyz(0, 95, 1) == (math.inf, math.inf, math.inf)
    for call in (lambda: utm.transform(0, 95, errcheck=True),
                 lambda: utm.transform_point(0, 95, errcheck=True),
                 lambda: utm.transform_coordinate(Coordinate(0, 95), errcheck=True)):
        with pytest.raises(ProjError) as exc:
            call()
        assert str(exc.value) == "projection error: invalid coordinate"


def test_non_finite_results():
    unit = Transformer.from_pipeline("+proj=affine +xoff=1")
    assert unit.transform(math.inf, 0)[0] == math.inf  # passed through, not raised
    nan = unit.transform_point(math.nan, 0)
    assert math.isnan(nan[0])
    with pytest.raises(ProjError) as exc:
        unit.transform_point(math.nan, 0, errcheck=True)
    assert str(exc.value) == "transformed coordinate is not finite"
    # A non-finite z counts only on the three-dimensional road.
    assert unit.transform_point(1, 2, errcheck=True) == (2.0, 2.0)
    with pytest.raises(ProjError):
        unit.transform_xyz(1, 2, math.inf, errcheck=True)


def test_point_argument_errors(utm):
    with pytest.raises(TypeError) as exc:
        utm.transform_point("1", 2)
    assert exc.value.__notes__ == ["while processing 'x'"]
    with pytest.raises(TypeError) as exc:
        utm.transform_xyz(1, 2, None)
    assert exc.value.__notes__ == ["while processing 'z'"]
    with pytest.raises(TypeError) as exc:
        utm.transform_coordinate((1, 2))
    assert exc.value.__notes__ == ["while processing 'coord'"]
    for kw in ("radians", "errcheck"):
        with pytest.raises(TypeError) as exc:
            utm.transform_point(1, 2, **{kw: None})
        assert exc.value.__notes__ == [f"while processing '{kw}'"]
    # zz of a scalar transform raises the float conversion's own error, without a note.
    with pytest.raises(TypeError) as exc:
        utm.transform(1, 2, "a")
    assert not hasattr(exc.value, "__notes__")
    with pytest.raises(TypeError) as exc:
        utm.transform(1, 2, 3, "forward")
    assert str(exc.value) == "Transformer.transform() takes from 2 to 3 positional arguments but 4 were given"
    assert utm.transform(True, 48.0) == utm.transform(1, 48)

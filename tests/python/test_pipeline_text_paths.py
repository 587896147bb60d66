"""An operation text is read the same whichever way its tokens are found: the usual text in one pass, a text
with other blanks between its keys (a form feed, an ideographic space) the general way. Pipelines of every
kind of step (projections both ways, flags, duplicate keys, angles in degrees, minutes and seconds, units,
axis swaps, Helmert shifts) place sample points to the bit alike, both directions, and texts the compiler
refuses are refused with one message."""
import math

import pytest

from meridra import CRSError, ProjError, Transformer

PIPELINES = [
    "+proj=krovak +lat_0=49.5 +lon_0=24.83333333333333 +alpha=30.28813972222222 +k=0.9999 +ellps=bessel",
    "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047 +gamma=53.13010236 +k=0.99984 +ellps=evrst69",
    "+proj=omerc +lat_0=4 +lonc=115 +alpha=53 +k=0.99 +no_rot +no_off +ellps=WGS84",
    "+proj=utm +zone=33 +south +ellps=GRS80",
    "+proj=tmerc +lat_0=0 +lat_0=10 +lon_0=9 +lon_0=3 +k=0.9996 +k_0=0.5 +ellps=GRS80 +ellps=intl",
    "+proj=sterea +lat_0=52d09'22.178N +lon_0=5d23'15.5E +k=0.9999079 +x_0=155000 +y_0=463000 +ellps=bessel",
    "+proj=lcc +lat_1=49 +lat_2=44 +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 +ellps=GRS80 +units=us-ft",
    "+proj=merc +R=6371000 +R_A +lat_ts=10 +over",
    "+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert +xy_in=deg +xy_out=rad "
    "+step +proj=cart +ellps=GRS80 +step +proj=helmert +x=1 +y=2 +z=3 +rx=0.1 +ry=0.2 +rz=0.3 +s=1.5 "
    "+convention=position_vector +step +inv +proj=cart +ellps=WGS84 +step +proj=unitconvert +xy_in=rad "
    "+xy_out=deg",
    "+proj=pipeline +step +inv +proj=utm +zone=32 +ellps=GRS80 +step +proj=laea +lat_0=52 +lon_0=10 "
    "+x_0=4321000 +y_0=3210000 +ellps=GRS80",
]
POINTS = [(12.5, 48.9), (14.2, 50.1), (115.5, 4.5), (2.5, 46.0), (-3.0, 40.0)]


def the_general_way(text, blank):
    return blank + text.replace(" ", " " + blank)


def outcome(text, inverse):
    try:
        t = Transformer.from_pipeline(text)
    except (CRSError, ProjError) as e:
        return "refused: " + str(e)
    out = []
    for x, y in POINTS:
        try:
            out.append(t.transform(x, y, direction="INVERSE" if inverse else "FORWARD"))
        except (CRSError, ProjError) as e:
            out.append("failed: " + str(e))
    # To the bit: a NaN compares by its text.
    return [tuple(repr(v) for v in p) if isinstance(p, tuple) else p for p in out]


@pytest.mark.parametrize("text", PIPELINES)
@pytest.mark.parametrize("blank", ["\f", "\u3000"])
def test_a_pipeline_places_points_alike_both_ways_of_reading(text, blank):
    for inverse in (False, True):
        usual = outcome(text, inverse)
        assert outcome(the_general_way(text, blank), inverse) == usual


@pytest.mark.parametrize("text", ["+proj=tmerc +ellps=foo", "+proj=nothing", "+proj=tmerc +k=1e999",
                                  "+proj=utm +zone=61", "+proj=pipeline +step +proj=tmerc +step"])
def test_a_refused_text_is_refused_alike_both_ways_of_reading(text):
    usual = outcome(text, False)
    assert isinstance(usual, str) and usual.startswith("refused")
    assert outcome(the_general_way(text, "\f"), False) == usual


def test_points_are_placed_where_the_formula_says():
    # Independent truth for one step: the spherical Mercator on R, x = R lambda, y = R ln tan(pi/4 + phi/2).
    t = Transformer.from_pipeline(the_general_way("+proj=merc +R=6371000", "\f"))
    x, y = t.transform(10.0, 45.0)
    assert x == pytest.approx(6371000 * math.radians(10.0), abs=1e-6)
    assert y == pytest.approx(6371000 * math.log(math.tan(math.pi / 4 + math.radians(45.0) / 2)), abs=1e-6)

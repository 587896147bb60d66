"""A program of one inverted step takes and gives the same units as that step inside a pipeline."""
import math

import pytest

from meridra import Transformer

# WGS 84 and GRS 1980 share a; their flattenings differ in the 12th figure.
A = 6378137.0
F_WGS84 = 1 / 298.257223563
F_GRS80 = 1 / 298.257222101


def mercator(lon, lat, f=F_WGS84):
    # Ellipsoidal Mercator, written out: x = a lambda, y = a (atanh(sin phi) - e atanh(e sin phi)).
    e = math.sqrt(f * (2 - f))
    s = math.sin(math.radians(lat))
    return A * math.radians(lon), A * (math.atanh(s) - e * math.atanh(e * s))


MERC_POINT = (11.5755, 48.1374)
# The README's point of UTM zone 32.
UTM_EN = (691603.0319913502, 5334780.03090276)
UTM_LL = (11.5755, 48.1374)
B_GRS80 = A * (1 - F_GRS80)

UTM = "+proj=utm +zone=32 +ellps=WGS84"
MERC = "+proj=merc +ellps=WGS84"
CART = "+proj=cart +ellps=GRS80"

# (single-step program, the same step inside a pipeline, projected or cartesian point, its geographic
# point). Each program runs from the projected (cartesian) values to degrees.
CASES = [
    (UTM + " +inv", "+proj=pipeline +step " + UTM + " +inv", UTM_EN, UTM_LL),
    (UTM + " +inverted", "+proj=pipeline +step " + UTM + " +inv", UTM_EN, UTM_LL),
    ("+inv " + UTM, "+proj=pipeline +inv +step " + UTM, UTM_EN, UTM_LL),
    # +axis=neu: northing first on the projected end.
    (UTM + " +axis=neu +inv", "+proj=pipeline +step " + UTM + " +axis=neu +inv", UTM_EN[::-1], UTM_LL),
    (UTM + " +axis=neu +inverted", "+proj=pipeline +inv +step " + UTM + " +axis=neu", UTM_EN[::-1], UTM_LL),
    (MERC + " +inv", "+proj=pipeline +step " + MERC + " +inv", mercator(*MERC_POINT), MERC_POINT),
    (MERC + " +inverted", "+proj=pipeline +inv +step " + MERC, mercator(*MERC_POINT), MERC_POINT),
    (CART + " +inv", "+proj=pipeline +step " + CART + " +inv", (A, 0.0, 0.0), (0.0, 0.0, 0.0)),
    (CART + " +inverted", "+proj=pipeline +inv +step " + CART, (0.0, A, 0.0), (90.0, 0.0, 0.0)),
    (CART + " +inv", "+proj=pipeline +step " + CART + " +inv", (0.0, 0.0, B_GRS80 + 10), (0.0, 90.0, 10.0)),
]


def tolerance(values):
    # Metres to 0.1 mm, degrees to 1e-9 (0.1 mm on the ground).
    return [1e-4 if abs(v) > 1000 else 1e-9 for v in values]


def close(got, want):
    assert len(got) == len(want)
    for g, w, tol in zip(got, want, tolerance(want)):
        assert g == pytest.approx(w, abs=tol)


@pytest.mark.parametrize("single, pipeline, projected, geographic", CASES)
def test_inverted_single_step_matches_the_step_in_a_pipeline(single, pipeline, projected, geographic):
    one = Transformer.from_pipeline(single)
    chain = Transformer.from_pipeline(pipeline)
    for t in (one, chain):
        close(t.transform(*projected), geographic)
        # The other way takes degrees again.
        close(t.transform(*geographic, direction="INVERSE"), projected)
        # radians=True changes only the angular end.
        rad = t.transform(*projected, radians=True)
        close([math.degrees(v) for v in rad[:2]] + list(rad[2:]), geographic)
        back = t.transform(math.radians(geographic[0]), math.radians(geographic[1]), *geographic[2:],
                           direction="INVERSE", radians=True)
        close(back, projected)
    # The arrays road agrees with the point road.
    xs, ys = one.transform([projected[0]] * 3, [projected[1]] * 3)
    close((xs[2], ys[2]), geographic[:2])


def test_forward_single_steps_still_take_degrees():
    close(Transformer.from_pipeline(UTM).transform(*UTM_LL), UTM_EN)
    close(Transformer.from_pipeline(MERC).transform(*MERC_POINT), mercator(*MERC_POINT))
    close(Transformer.from_pipeline(CART).transform(90.0, 0.0, 0.0), (0.0, A, 0.0))

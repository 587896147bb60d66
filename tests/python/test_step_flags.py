"""The direction flags of a step mean the same wherever the step stands, and a CRS carries none."""
import pytest

from meridra import CRS, CRSError, Transformer

# The README's point of UTM zone 32.
UTM_EN = (691603.0319913502, 5334780.03090276)
UTM_LL = (11.5755, 48.1374)
UTM = "+proj=utm +zone=32 +ellps=WGS84"


def close(got, want):
    assert len(got) == len(want)
    for g, w in zip(got, want):
        assert g == pytest.approx(w, abs=1e-4 if abs(w) > 1000 else 1e-9)


# (text, the value it takes, the value it gives): "+inverted" is "+inv" on a step of a pipeline and on the
# pipeline itself, and an inverted step in an inverted pipeline runs forward, whichever flag says which.
CASES = [
    ("+proj=pipeline +step " + UTM + " +inverted", UTM_EN, UTM_LL),
    ("+proj=pipeline +inverted +step " + UTM, UTM_EN, UTM_LL),
    ("+proj=pipeline +step +proj=noop +step " + UTM + " +inverted", UTM_EN, UTM_LL),
    ("+proj=pipeline +inverted +step " + UTM + " +inv", UTM_LL, UTM_EN),
    ("+proj=pipeline +inv +step " + UTM + " +inverted", UTM_LL, UTM_EN),
]


@pytest.mark.parametrize("text, takes, gives", CASES)
def test_inverted_means_inv_wherever_it_stands(text, takes, gives):
    t = Transformer.from_pipeline(text)
    close(t.transform(*takes), gives)
    close(t.transform(*gives, direction="INVERSE"), takes)


def test_inverted_on_a_step_expanded_around_its_axis_order():
    # +axis=neu gives northing first; the step is rewritten into an inner pipeline around the projection.
    for flag in ("+inv", "+inverted"):
        t = Transformer.from_pipeline("+proj=pipeline +step " + UTM + " +axis=neu " + flag)
        close(t.transform(*UTM_EN[::-1]), UTM_LL)
        close(t.transform(*UTM_LL, direction="INVERSE"), UTM_EN[::-1])


def test_inverted_on_a_step_expanded_around_a_datum_shift_is_its_inv():
    shifted = UTM + " +towgs84=100,-50,30"
    by_inv = Transformer.from_pipeline("+proj=pipeline +step " + shifted + " +inv")
    by_inverted = Transformer.from_pipeline("+proj=pipeline +step " + shifted + " +inverted")
    want = by_inv.transform(*UTM_EN)
    # The shift moves the point by tens of metres: the step did run inverse, with its shift.
    assert abs(want[0] - UTM_LL[0]) > 1e-4
    close(by_inverted.transform(*UTM_EN), want)


@pytest.mark.parametrize("step", [UTM + " +towgs84=100,-50,30", UTM + " +axis=neu"])
def test_omitted_inverted_step_runs_forward_when_the_pipeline_runs_inverse(step):
    # Left out of forward runs, the inverted step runs its projection forward in inverse runs, also when it
    # is expanded around a datum shift or an axis order (whose inner pipeline skipped the projection).
    t = Transformer.from_pipeline("+proj=pipeline +step " + step + " +inv +omit_fwd")
    plain = Transformer.from_pipeline(step)
    got = t.transform(*UTM_LL, direction="INVERSE")
    close(got, plain.transform(*UTM_LL))
    assert abs(got[0]) > 1000


@pytest.mark.parametrize("text, flag", [
    (UTM + " +inv", "+inv"),
    (UTM + " +inverted", "+inverted"),
    (UTM + " +omit_fwd", "+omit_fwd"),
    ("+proj=longlat +ellps=WGS84 +omit_inv", "+omit_inv"),
    ("+proj=longlat +ellps=WGS84 +inv", "+inv"),
    (UTM + " +step +proj=merc", "+step"),
])
def test_a_crs_carries_no_direction_flags(text, flag):
    # Copied into the CRS's steps they would turn the projection round in one direction of every
    # transformation (4326 -> "+proj=utm ... +inv" gave radians).
    with pytest.raises(CRSError) as exc:
        CRS(text)
    assert str(exc.value).startswith('PROJ string: "' + flag + '" ')


def test_a_crs_names_one_method():
    with pytest.raises(CRSError) as exc:
        CRS("+proj=utm +proj=merc +zone=32 +ellps=WGS84")
    assert str(exc.value) == 'PROJ string: "+proj=utm" and "+proj=merc" both name the method, and a CRS has one'
    # The CRS without the flags still runs both ways.
    t = Transformer.from_crs(4326, CRS(UTM), always_xy=True)
    close(t.transform(*UTM_LL), UTM_EN)
    close(t.transform(*UTM_EN, direction="INVERSE"), UTM_LL)

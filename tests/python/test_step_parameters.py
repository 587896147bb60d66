"""Common step parameters that cannot be read refuse the step instead of taking their default."""
import pytest

from meridra import CRS, CRSError, ProjError, Transformer

MISSING = "missing required operation parameter"
TOPO = "+proj=topocentric +X_0=6378137 +Y_0=0 +Z_0=0"


NOT_A_NUMBER = " does not read as a finite number"
NO_UNIT = " names no built-in linear unit"


@pytest.mark.parametrize("text, message", [
    # The defaults they would take (latitude of origin 0, metres, Greenwich, scale 1) move every point; the
    # refusal names the parameter as written.
    ("+proj=tmerc +ellps=GRS80 +lat_0=abc", '"+lat_0=abc"' + NOT_A_NUMBER),
    ("+proj=tmerc +ellps=GRS80 +lon_0=", '"+lon_0="' + NOT_A_NUMBER),
    ("+proj=tmerc +ellps=GRS80 +units=furlong", '"+units=furlong"' + NO_UNIT),
    ("+proj=tmerc +ellps=GRS80 +vunits=cubit", '"+vunits=cubit"' + NO_UNIT),
    ("+proj=tmerc +ellps=GRS80 +pm=xyz", '"+pm=xyz" is neither a prime meridian\'s name nor a finite angle'),
    ("+proj=tmerc +ellps=GRS80 +k=abc", '"+k=abc"' + NOT_A_NUMBER),
    ("+proj=tmerc +ellps=GRS80 +x_0=1e999", '"+x_0=1e999"' + NOT_A_NUMBER),
    ("+proj=cart +ellps=GRS80 +units=furlong", '"+units=furlong"' + NO_UNIT),
    (TOPO + " +units=furlong", '"+units=furlong"' + NO_UNIT),
    # topocentric's origin is its own: one it cannot read is missing; its height would default to 0.
    ("+proj=topocentric +X_0=abc +Y_0=0 +Z_0=0", MISSING),
    ("+proj=topocentric +lon_0=abc +lat_0=45", MISSING),
    ("+proj=topocentric +lon_0=10 +lat_0=abc", MISSING),
    ("+proj=topocentric +lon_0=10 +lat_0=45 +h_0=abc", '"+h_0=abc"' + NOT_A_NUMBER),
    # tidesystem's coefficients and constant would default to 0 and leave the height unchanged.
    ("+proj=tidesystem +sin2=abc +sin4=0.00042 +dh=-0.18533", '"+sin2=abc"' + NOT_A_NUMBER),
    ("+proj=tidesystem +sin2=0.29541 +dh=-0.18533 +sin4=", '"+sin4="' + NOT_A_NUMBER),
    ("+proj=tidesystem +sin2=0.29541 +sin4=0.00042 +dh=-1e999", '"+dh=-1e999"' + NOT_A_NUMBER),
])
def test_unreadable_step_parameters_refuse_the_step(text, message):
    for pipeline in (text, "+proj=pipeline +step " + text):
        with pytest.raises(ProjError) as exc:
            Transformer.from_pipeline(pipeline)
        assert str(exc.value) == message


def test_readable_values_of_the_same_parameters_work():
    # Controls for the table: each parameter read, and topocentric at its origin gives (0, 0, 0).
    for text in ("+proj=tmerc +ellps=GRS80 +lat_0=10", "+proj=tmerc +ellps=GRS80 +units=us-ft",
                 "+proj=tmerc +ellps=GRS80 +pm=paris", "+proj=tmerc +ellps=GRS80 +k=0.9996"):
        Transformer.from_pipeline(text)
    assert Transformer.from_pipeline(TOPO).transform(6378137.0, 0.0, 0.0) == (0.0, 0.0, 0.0)
    # Up is along X at this origin, east along Y.
    assert Transformer.from_pipeline(TOPO + " +units=m").transform(6378147.0, 10.0, 0.0) == (10.0, 0.0, 10.0)


def test_a_crs_string_names_the_parameter_it_cannot_read():
    with pytest.raises(CRSError) as exc:
        CRS("+proj=tmerc +ellps=GRS80 +lat_0=abc")
    assert str(exc.value) == 'PROJ string: "+lat_0=abc" is not a finite number'

"""A CRS's WKT is checked to read back as the projections the CRS computes once in the process for the text
and the projections it was written from: later objects of the same definition (from the same code, PROJ
string or WKT) are handed the text without reading it again. What is kept is the check's whole input, never
the text alone: a projection the text cannot state writes the same text as the projection without it, and
is refused however often that text passed before."""

import pytest

from meridra import CRS, CRSError

# (a projection, the same with what no WKT parameter holds, the flag's name in the refusal)
PAIRS = [
    ("+proj=tmerc +ellps=WGS84", "+proj=tmerc +approx +ellps=WGS84", '"+approx"'),
    ("+proj=omerc +lat_0=4 +lonc=115 +alpha=53 +k=0.99 +ellps=WGS84",
     "+proj=omerc +lat_0=4 +lonc=115 +alpha=53 +k=0.99 +no_rot +ellps=WGS84", '"+no_rot"'),
    ("+proj=krovak +ellps=bessel", "+proj=krovak +czech +ellps=bessel", '"+czech"'),
    ("+proj=merc +lon_0=10 +ellps=WGS84", "+proj=merc +lon_0=10 +over +ellps=WGS84", '"+over"'),
]


@pytest.mark.parametrize("plain, flagged, flag", PAIRS)
def test_a_text_that_passed_proves_nothing_for_another_definition(plain, flagged, flag):
    for _ in range(2):
        text = CRS(plain).to_wkt()
        assert CRS(text).to_wkt() == text
        # Each fresh object of the flagged definition is refused: neither the text's earlier pass nor an
        # earlier refusal is taken for it.
        with pytest.raises(CRSError, match="^WKT cannot state " + flag.replace("+", "\\+")):
            CRS(flagged).to_wkt()


def test_later_objects_of_one_definition_get_the_same_text():
    first = CRS.from_epsg(27700).to_wkt()
    assert CRS.from_epsg(27700).to_wkt() == first
    assert CRS(first).to_wkt() == CRS(first).to_wkt()


def test_a_bound_crs_whose_projection_differs_is_still_checked():
    plain = "+proj=tmerc +lon_0=9 +ellps=bessel +towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7"
    flagged = plain.replace("+proj=tmerc", "+proj=tmerc +approx")
    CRS(plain).to_wkt()
    with pytest.raises(CRSError, match='"\\+approx"'):
        CRS(flagged).to_wkt()

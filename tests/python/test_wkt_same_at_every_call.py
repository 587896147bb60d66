"""to_wkt gives one text for one CRS in every form, whenever it is asked: at an object's first call and at a
later one, at a fresh object of the same code made afterwards, and for a CRS read from that text (its first
call, a later one, and another fresh read's). Swept over a spread of codes of every kind and over the PROJ
strings of those codes; a form a CRS cannot be written in is refused alike each time."""
import pytest

from meridra import CRS, CRSError

FORMS = ("WKT2_2019", "WKT2_2015", "WKT1_GDAL")
# Geographic, projected, vertical and compound codes, spread over the dataset's ranges.
CODES = sorted(set(range(2000, 10000, 7)) | set(range(20000, 33000, 23)) | set(range(3855, 3905))
               | set(range(5600, 5800, 2)) | set(range(5970, 6000)) | set(range(7400, 7425))
               | set(range(8350, 8380)) | set(range(9700, 9800, 3)) | {4326, 4979, 32632, 3035, 27700, 2154})


def text_of(obj, form):
    try:
        return obj.to_wkt(form)
    except CRSError as e:
        return "refused: " + str(e)


def same_at_every_call(make, form):
    """The text of a first call, asserted the same at a later call and at a fresh object's first call."""
    obj = make()
    first = text_of(obj, form)
    assert text_of(obj, form) == first
    assert text_of(make(), form) == first
    return first


@pytest.mark.parametrize("form", FORMS)
def test_every_call_gives_one_text(form):
    swept = read = 0
    for code in CODES:
        try:
            proj = CRS.from_epsg(code).to_proj4()
            CRS(proj)
        except CRSError:
            continue
        swept += 1
        for make in (lambda: CRS.from_epsg(code), lambda: CRS(proj)):
            text = same_at_every_call(make, form)
            if not text.startswith("refused"):
                same_at_every_call(lambda: CRS(text), form)
                read += 1
    assert swept > 700 and read > 1000

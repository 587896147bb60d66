"""A CRS object keeps what identification found at its first transformer (the dataset CRS its definition
is), so later transformers from the same object do not identify it again. What is kept must be what a
fresh identification finds: transformers from one object, built before and after it keeps its answer, in
either direction and from several threads at once, transform as transformers from the text itself do,
each of which reads and identifies the text anew. A text passed as a string is kept by the process in the
same way, under the exact text; a text longer than the longest one kept (64 KiB) is read anew every time,
which gives the fresh answer to hold the kept ones to."""
import re
import threading

import pytest

from meridra import CRS, Transformer

ESRI_BNG = (
    'PROJCS["British_National_Grid",GEOGCS["GCS_OSGB_1936",DATUM["D_OSGB_1936",'
    'SPHEROID["Airy_1830",6377563.396,299.3249646]],PRIMEM["Greenwich",0.0],'
    'UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],'
    'PARAMETER["False_Easting",400000.0],PARAMETER["False_Northing",-100000.0],'
    'PARAMETER["Central_Meridian",-2.0],PARAMETER["Scale_Factor",0.9996012717],'
    'PARAMETER["Latitude_Of_Origin",49.0],UNIT["Meter",1.0]]')


NEVER_KEPT = " " * (64 * 1024 + 1)  # leading blanks: the same CRS, a text too long to be kept


def without_identifiers(text):
    return re.sub(r",\s*ID\[[^\]]*\]", "", text)


def texts():
    out = [(code, without_identifiers(CRS.from_epsg(code).to_wkt()))
           for code in (3067, 25832, 2154, 32633, 2056, 31467, 27700, 4258, 4978)]
    out += [(32632, "+proj=utm +zone=32 +datum=WGS84"), (27700, ESRI_BNG),
            (3168, "+proj=omerc +no_uoff +lat_0=4 +lonc=102.25 +alpha=323.0257905 +gamma=323.1301023611111 "
                   "+k=0.99984 +x_0=804670.24 +y_0=0 +units=m +ellps=evrst69")]
    return out


def middle(code):
    west, south, east, north = CRS.from_epsg(code).area_of_use
    return (west + east) / 2, (south + north) / 2


def both_ways(make, code):
    """A point of the code's area to the CRS and back, through transformers that `make` builds."""
    lon, lat = middle(code)
    there = make(True).transform(lon, lat)
    back = make(False).transform(*there)
    return there, back


@pytest.mark.parametrize("code,text", texts(), ids=lambda v: str(v)[:40])
def test_kept_identification_is_the_fresh_one(code, text):
    anew = NEVER_KEPT + text
    fresh = both_ways(lambda forward: Transformer.from_crs(4326, anew, always_xy=True) if forward
                      else Transformer.from_crs(anew, 4326, always_xy=True), code)
    obj = CRS(text)
    for _ in range(3):
        kept = both_ways(lambda forward: Transformer.from_crs(4326, obj, always_xy=True) if forward
                         else Transformer.from_crs(obj, 4326, always_xy=True), code)
        assert kept == fresh
    for _ in range(3):  # the second build keeps the text, the ones after take what it kept
        as_text = both_ways(lambda forward: Transformer.from_crs(4326, text, always_xy=True) if forward
                            else Transformer.from_crs(text, 4326, always_xy=True), code)
        assert as_text == fresh
    # The code's own transformation: the text is that CRS.
    by_code = both_ways(lambda forward: Transformer.from_crs(4326, code, always_xy=True) if forward
                        else Transformer.from_crs(code, 4326, always_xy=True), code)
    assert kept[0] == pytest.approx(by_code[0], abs=1e-6)


def test_threads_building_from_one_object_at_once():
    code, text = 25832, without_identifiers(CRS.from_epsg(25832).to_wkt())
    lon, lat = middle(code)
    want = Transformer.from_crs(4326, text, always_xy=True).transform(lon, lat)
    obj = CRS(text)
    got, errors = [], []
    start = threading.Barrier(8)

    def build():
        try:
            start.wait()
            for _ in range(5):
                got.append(Transformer.from_crs(4326, obj, always_xy=True).transform(lon, lat))
        except Exception as e:  # noqa: BLE001 - reported below
            errors.append(e)

    threads = [threading.Thread(target=build) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    assert got == [want] * 40


def test_texts_kept_past_the_bound_and_refusals_read_anew():
    """More texts than are kept, each given three times in a row (read, read and kept, taken as kept): each,
    asked again after the others pushed it out, transforms as when it was read anew; a text that is refused
    is refused again with the same message."""
    lon, lat = 15.0, 52.0
    zones = [f"+proj=tmerc +lon_0={lon0} +k=0.9996 +x_0=500000 +ellps=GRS80 +units=m"
             for lon0 in range(-80, 81, 2)]
    assert len(zones) > 64
    fresh = [Transformer.from_crs(4326, NEVER_KEPT + z, always_xy=True).transform(lon, lat) for z in zones]
    for _ in range(2):
        given = [[Transformer.from_crs(4326, z, always_xy=True).transform(lon, lat) for _ in range(3)] for z in zones]
        assert given == [[f] * 3 for f in fresh]
    bad = "+proj=tmerc +lon_0=abc +ellps=GRS80"
    messages = set()
    for _ in range(2):
        with pytest.raises(Exception) as e:
            Transformer.from_crs(4326, bad, always_xy=True)
        messages.add(str(e.value))
    assert len(messages) == 1

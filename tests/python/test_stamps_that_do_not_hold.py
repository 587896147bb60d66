"""A stamp that does not hold is no stamp, whatever route reads it. A CRS's WKT with its EPSG identifiers kept
and its figure, prime meridian or semi-major axis changed is what the same text without identifiers is: the
same to_epsg, `==` to it, the same repr and area of use, and the same points through Transformer.from_crs
from and to WGS 84. DHDN's 4314 written on International 1924 with its stamp had to_epsg None and was != 4314,
yet was transformed with DHDN's records, 294 m from the same text without its ID; 4600's stated meridian was
dropped altogether (52.7 km).

A compound CRS whose horizontal part states another geodetic datum than the code's (of the same figure) is not
the compound's code, by its stamp or its name, and is transformed on the datum it states: as the same text
under a name no CRS has."""
import math
import re

import pytest

from meridra import CRS, Transformer

ID = re.compile(r',\s*(ID\["EPSG",\d+\]|AUTHORITY\["EPSG","\d+"\])')
ELLIPSOID = re.compile(r'ELLIPSOID\["[^"]*",([^,\]]+),([^,\]]+)')
PRIMEM = re.compile(r'PRIMEM\["[^"]*",([^,\]]+)')


def without_identifiers(wkt):
    return ID.sub("", wkt)


def changed(code, change):
    """The WKT2 of the code, its stamps kept, with one thing its code computes by changed."""
    wkt = CRS.from_epsg(code).to_wkt()
    if change == "International 1924":
        return ELLIPSOID.sub('ELLIPSOID["International 1924",6378388,297', wkt, count=1)
    if change == "a + 0.5 m":
        return ELLIPSOID.sub(lambda m: f'ELLIPSOID["Half a metre larger",{float(m[1]) + 0.5!r},{m[2]}', wkt, count=1)
    assert change == "meridian 0.5 E"
    return PRIMEM.sub(lambda m: f'PRIMEM["Half a degree east",{float(m[1]) + 0.5!r}', wkt, count=1)


def middle(code):
    west, south, east, north = CRS.from_epsg(code).area_of_use
    return (west + east) / 2, (south + north) / 2


def close(a, b, tolerance):
    return all(math.isclose(x, y, rel_tol=0, abs_tol=tolerance) for x, y in zip(a, b))


def assert_transformed_alike(text, twin, wgs84, lon, lat, tolerance):
    """From WGS 84 into both and back, and from both (at the twin's point) to WGS 84 and back."""
    into_twin = Transformer.from_crs(wgs84, twin, always_xy=True)
    into_text = Transformer.from_crs(wgs84, text, always_xy=True)
    at = into_twin.transform(lon, lat, 0.0)
    assert close(into_text.transform(lon, lat, 0.0), at, tolerance)
    from_twin = Transformer.from_crs(twin, wgs84, always_xy=True)
    from_text = Transformer.from_crs(text, wgs84, always_xy=True)
    back = from_twin.transform(*at)
    assert close(from_text.transform(*at), back, 1e-8)
    assert close(into_text.transform(*back, direction="INVERSE"), into_twin.transform(*back, direction="INVERSE"),
                 tolerance)


# (code, change, WGS 84's code for the transformers, a millimetre in the code's units)
STAMPS = [
    (4314, "International 1924", 4326, 1e-8),
    (4314, "meridian 0.5 E", 4326, 1e-8),
    (4600, "meridian 0.5 E", 4326, 1e-8),
    (5132, "meridian 0.5 E", 4326, 1e-8),
    (4230, "a + 0.5 m", 4326, 1e-8),
    (4937, "International 1924", 4979, 1e-8),
    (4936, "a + 0.5 m", 4979, 1e-3),
    (31467, "International 1924", 4326, 1e-3),
    (27700, "meridian 0.5 E", 4326, 1e-3),
]


def stamped_and_twin(code, change):
    text = changed(code, change)
    assert f'ID["EPSG",{code}]' in text
    return CRS(text), CRS(without_identifiers(text))


@pytest.mark.parametrize("code,change,wgs84,tolerance", STAMPS)
def test_a_stamp_that_does_not_hold_is_transformed_as_the_text_without_it(code, change, wgs84, tolerance):
    stamped, twin = stamped_and_twin(code, change)
    assert_transformed_alike(stamped, twin, CRS.from_epsg(wgs84), *middle(code), tolerance)


@pytest.mark.parametrize("code,change", [(code, change) for code, change, _, _ in STAMPS])
def test_a_stamp_that_does_not_hold_is_no_code_for_any_route(code, change):
    stamped, twin = stamped_and_twin(code, change)
    assert stamped.to_epsg() == twin.to_epsg() and stamped.to_epsg(0) == twin.to_epsg(0)
    assert stamped == twin and stamped != CRS.from_epsg(code)
    assert repr(stamped) == repr(twin) == f'CRS("{stamped.name}")'
    assert stamped.area_of_use == twin.area_of_use


# (compound code, its horizontal datum's name and code, another datum's of the same figure stated instead)
COMPOUNDS = [
    (6700, "Tokyo", 6301, "Korean Datum 1985", 6162),
    (7414, "Tokyo", 6301, "Batavia", 6211),
    (10904, "Asse geodetic datum 2025", 1413, "Deutsches Hauptdreiecksnetz", 6314),
]


def on_other_datum(code, own, own_id, other, other_id):
    wkt = CRS.from_epsg(code).to_wkt()
    assert f'DATUM["{own}"' in wkt and f'ID["EPSG",{own_id}]' in wkt
    return wkt.replace(f'DATUM["{own}"', f'DATUM["{other}"').replace(f'ID["EPSG",{own_id}]', f'ID["EPSG",{other_id}]')


def renamed(wkt):
    """The text under a name no CRS has, which nothing can take for a code."""
    return re.sub(r'^COMPOUNDCRS\["[^"]*"', 'COMPOUNDCRS["A compound CRS of no code"', wkt)


def compound_on_other_datum(code, own, own_id, other, other_id, identifiers):
    """The compound CRS's text on the other datum, and its twin under a name no CRS has."""
    text = on_other_datum(code, own, own_id, other, other_id)
    return CRS(text if identifiers else without_identifiers(text)), CRS(renamed(without_identifiers(text)))


WITH_AND_WITHOUT = pytest.mark.parametrize("identifiers", [True, False],
                                           ids=["with identifiers", "without identifiers"])


@WITH_AND_WITHOUT
@pytest.mark.parametrize("code,own,own_id,other,other_id", COMPOUNDS)
def test_a_compound_on_another_horizontal_datum_is_not_its_code(code, own, own_id, other, other_id, identifiers):
    crs, twin = compound_on_other_datum(code, own, own_id, other, other_id, identifiers)
    assert crs.to_epsg() != code and crs.to_epsg(0) != code
    assert crs != CRS.from_epsg(code)
    assert repr(crs) == f'CRS("{crs.name}")'
    assert crs.area_of_use == twin.area_of_use


@WITH_AND_WITHOUT
@pytest.mark.parametrize("code,own,own_id,other,other_id", COMPOUNDS)
def test_a_compound_on_another_horizontal_datum_is_transformed_on_it(code, own, own_id, other, other_id,
                                                                      identifiers):
    crs, twin = compound_on_other_datum(code, own, own_id, other, other_id, identifiers)
    assert_transformed_alike(crs, twin, CRS.from_epsg(4979), *middle(code), 1e-8)

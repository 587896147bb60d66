"""`==` says two CRSs are equal only where they place points alike: the same figure, prime meridian,
axes' meaning, conversion and stated shift (what it compared before), and the same datum: the dataset's datum
each one's code, datum ID or datum name identifies, or, where the dataset knows neither datum, the same
name. Before, it compared figures only: every two geographic CRSs of the dataset on one ellipsoid were
equal (DHDN and MGI, on Bessel 1841, some hundreds of metres apart), and so were a PROJ string that names
no datum and any CRS of its ellipsoid. The positions from WGS 84 are the code's own transformations; what
is compared here is whether `==` follows them."""
import pytest

from meridra import CRS, Transformer
from test_esri_names import geogcs
from test_texts_without_identifiers import middle, without_identifiers
from test_wkt1_texts import projcs

BESSEL = ("Bessel_1841", 6377397.155, 299.1528128)
INTERNATIONAL = ("International_1924", 6378388.0, 297.0)
AUSTRALIAN = ("Australian", 6378160.0, 298.25)

# Pairs of the dataset on one figure but two datums, with how far apart they place WGS 84's point at the
# middle of the first one's area (metres, at least).
TWO_DATUMS = [
    (4314, 4312, 50.0),  # DHDN and MGI, Bessel 1841
    (3906, 4257, 1000.0),  # MGI 1901 and Makassar, Bessel 1841
    (4230, 4204, 100.0),  # ED50 and Ain el Abd 1970, International 1924
    (4202, 4203, 1.0),  # AGD66 and AGD84, Australian National Spheroid
]


def degrees_apart_in_metres(a, b):
    return max(abs(a[0] - b[0]), abs(a[1] - b[1])) * 111_000.0


@pytest.mark.parametrize("first, second, metres", TWO_DATUMS, ids=[f"{a}-{b}" for a, b, _ in TWO_DATUMS])
def test_two_datums_of_one_figure_are_not_equal(first, second, metres):
    a, b = CRS(first), CRS(second)
    assert a != b and not (a == b) and b != a
    if metres is None:
        return
    lon, lat = middle(a)
    to_a = Transformer.from_crs(4326, a, always_xy=True).transform(lon, lat)
    to_b = Transformer.from_crs(4326, b, always_xy=True).transform(lon, lat)
    assert degrees_apart_in_metres(to_a, to_b) > metres


# One map on two datums of one figure, as ESRI writes them: UTM zone 32 on ED50 and on Ain el Abd 1970.
def test_one_map_on_two_datums_of_one_figure_is_not_equal():
    ain_el_abd = ed50_utm32().replace("European_1950", "Ain_el_Abd_1970").replace("ED_1950", "Ain_el_Abd")
    assert CRS(ed50_utm32()) == CRS(23032)
    assert CRS(ain_el_abd) != CRS(ed50_utm32()) and CRS(ain_el_abd) != CRS(23032)


# A text that names no datum of the dataset is never equal to a dataset CRS; two such texts are equal where
# their numbers and datum names are.
def test_a_datum_the_dataset_does_not_know_is_not_a_dataset_datum():
    for text in ("+proj=longlat +ellps=bessel", "+proj=longlat +a=6377397.155 +rf=299.1528128",
                 geogcs("My_Survey_1990", *BESSEL)):
        assert CRS(text) != CRS(4314) and CRS(4314) != CRS(text)
        assert CRS(text) == CRS(text)
    assert CRS("+proj=longlat +ellps=bessel") == CRS("+proj=longlat +a=6377397.155 +rf=299.1528128 +no_defs")
    assert CRS(geogcs("My_Survey_1990", *BESSEL)) != CRS(geogcs("My_Survey_1991", *BESSEL))
    assert CRS(geogcs("My_Survey_1990", *BESSEL)) != CRS("+proj=longlat +ellps=bessel")


def dhdn_wkt1(authority):
    ids = (',AUTHORITY["EPSG","6314"]', ',AUTHORITY["EPSG","4314"]') if authority else ("", "")
    return ('GEOGCS["DHDN",DATUM["Deutsches_Hauptdreiecksnetz",SPHEROID["Bessel 1841",6377397.155,299.1528128]'
            + ids[0] + '],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AXIS["Latitude",NORTH],'
            'AXIS["Longitude",EAST]' + ids[1] + "]")


def agd66_amg55():
    return projcs("AGD_1966_AMG_Zone_55", geogcs("Australian_1966", *AUSTRALIAN), "Transverse_Mercator", [
        ("False_Easting", 500000.0), ("False_Northing", 10000000.0), ("Central_Meridian", 147.0),
        ("Scale_Factor", 0.9996), ("Latitude_Of_Origin", 0.0)])


def ed50_utm32():
    return projcs("ED_1950_UTM_Zone_32N", geogcs("European_1950", *INTERNATIONAL), "Transverse_Mercator", [
        ("False_Easting", 500000.0), ("False_Northing", 0.0), ("Central_Meridian", 9.0),
        ("Scale_Factor", 0.9996), ("Latitude_Of_Origin", 0.0)])


# Each datum in the forms a CRS comes in: its code, its WKT2 with and without IDs, WKT1 as GDAL writes it
# (with and without AUTHORITY), ESRI's .prj, and its PROJ string where that names the datum (+datum=) or
# states its shift (+towgs84=).
FORMS = {
    4314: [dhdn_wkt1(True), dhdn_wkt1(False), geogcs("Deutsches_Hauptdreiecksnetz", *BESSEL)],
    4312: [geogcs("MGI", *BESSEL)],
    4230: [geogcs("European_1950", *INTERNATIONAL)],
    4202: [geogcs("Australian_1966", *AUSTRALIAN)],
    4203: [geogcs("Australian_1984", *AUSTRALIAN)],
    4326: [geogcs("WGS_1984", "WGS_1984", 6378137.0, 298.257223563), "+proj=longlat +datum=WGS84"],
    4269: [geogcs("North_American_1983", "GRS_1980", 6378137.0, 298.257222101), "+proj=longlat +datum=NAD83"],
    4267: [geogcs("North_American_1927", "Clarke_1866", 6378206.4, 294.9786982)],
    20255: [agd66_amg55()],
    23032: [ed50_utm32()],
    31467: [],
}


def forms_of(code):
    crs = CRS(code)
    texts = [crs.to_wkt(), without_identifiers(crs.to_wkt())] + FORMS[code]
    proj = crs.to_proj4()
    if "+datum=" in proj or "+towgs84=" in proj:
        texts.append(proj)
    return [crs] + [CRS(t) for t in texts]


@pytest.mark.parametrize("code", list(FORMS))
def test_one_datum_in_any_two_forms_is_equal(code):
    forms = forms_of(code)
    for a in forms:
        for b in forms:
            assert a == b, (a.to_wkt(), b.to_wkt())


# Across the datums of one figure, no two forms are equal.
@pytest.mark.parametrize("first, second", [(4314, 4312), (4202, 4203)])
def test_forms_of_two_datums_are_never_equal(first, second):
    for a in forms_of(first):
        for b in forms_of(second):
            assert a != b

"""A CRS names its ellipsoid by one rule whatever route made it: the name its datum records (the dataset's, for
a CRS of a code; the one a WKT text gives), else the PROJ keyword, else "unknown". CRS(4314).ellipsoid.name was
"unknown" where the CRS read back from its own WKT said "bessel", and CRS(4267)'s "clrk66" came back "unknown":
217 of the 521 geographic codes in 4000-4999 named their ellipsoid by one route and not the other."""
import pytest

from meridra import CRS, CRSError

# The dataset's names of these codes' ellipsoids.
DATASET_NAMES = {
    4314: "Bessel 1841",
    4267: "Clarke 1866",
    4230: "International 1924",
    4326: "WGS 84",
    4277: "Airy 1830",
    4024: "Krassowsky 1940",
    4258: "GRS 1980",
    4979: "WGS 84",
    4978: "WGS 84",
    32632: "WGS 84",
    27700: "Airy 1830",
}


@pytest.mark.parametrize("code", sorted(DATASET_NAMES))
def test_a_code_names_its_ellipsoid_as_the_dataset_does(code):
    crs = CRS.from_epsg(code)
    assert crs.ellipsoid.name == DATASET_NAMES[code]
    assert CRS(crs.to_wkt()).ellipsoid.name == DATASET_NAMES[code]


def test_every_geographic_code_from_4000_to_4999_names_its_ellipsoid_alike_both_routes():
    differ, swept = [], 0
    for code in range(4000, 5000):
        try:
            crs = CRS.from_epsg(code)
        except CRSError:
            continue
        if not crs.is_geographic:
            continue
        swept += 1
        by_code = crs.ellipsoid.name
        from_wkt = CRS(crs.to_wkt()).ellipsoid.name
        if by_code != from_wkt or by_code == "unknown":
            differ.append((code, by_code, from_wkt))
    assert differ == []
    assert swept > 500


@pytest.mark.parametrize("text, name", [
    # A PROJ string names its figure by the keyword, or not at all.
    ("+proj=longlat +ellps=intl", "intl"),
    ("+proj=longlat +datum=WGS84", "WGS84"),
    ("+proj=longlat +a=6377397.155 +rf=299.1528128", "unknown"),
    # A WKT text by the name it gives, whether or not the engine knows it.
    ('GEOGCS["x",DATUM["d",SPHEROID["Bessel 1841",6377397.155,299.1528128]],PRIMEM["Greenwich",0],'
     'UNIT["degree",0.0174532925199433]]', "Bessel 1841"),
    ('GEOGCS["x",DATUM["d",SPHEROID["My figure",6377397.155,299.1528128]],PRIMEM["Greenwich",0],'
     'UNIT["degree",0.0174532925199433]]', "My figure"),
])
def test_a_text_names_its_ellipsoid_as_it_states_it(text, name):
    crs = CRS(text)
    assert crs.ellipsoid.name == name
    assert CRS(crs.to_wkt()).ellipsoid.name == CRS(CRS(crs.to_wkt()).to_wkt()).ellipsoid.name

"""Where a text is `==` a code, to_epsg finds that code (or one the same definition states twice): `==` and
identification decide alike whether two maps are one, also where the parameters are stated otherwise."""
import re

import pytest

from meridra import CRS

ESRI_WORLD_MERCATOR = (
    'PROJCS["WGS_1984_World_Mercator",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,'
    '298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Mercator"],'
    'PARAMETER["False_Easting",0.0],PARAMETER["False_Northing",0.0],PARAMETER["Central_Meridian",0.0],'
    'PARAMETER["Standard_Parallel_1",0.0],UNIT["Meter",1.0]]')
# ESRI's older Web Mercator: a Mercator on a sphere its text gives as the datum of its geographic CRS.
ESRI_OLD_WEB_MERCATOR = (
    'PROJCS["WGS_1984_Web_Mercator",GEOGCS["GCS_WGS_1984_Major_Auxiliary_Sphere",DATUM['
    '"D_WGS_1984_Major_Auxiliary_Sphere",SPHEROID["WGS_1984_Major_Auxiliary_Sphere",6378137.0,0.0]],'
    'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Mercator_1SP"],'
    'PARAMETER["False_Easting",0.0],PARAMETER["False_Northing",0.0],PARAMETER["Central_Meridian",0.0],'
    'PARAMETER["Standard_Parallel_1",0.0],UNIT["Meter",1.0]]')


@pytest.mark.parametrize("text, code", [
    # A true scale at the equator where EPSG:3395 states a scale of 1 there: one map. `==` said 3395 and
    # to_epsg none.
    (ESRI_WORLD_MERCATOR, 3395),
    ("+proj=merc +lat_ts=0 +datum=WGS84 +units=m +no_defs +type=crs", 3395),
    ("+proj=merc +k=1 +datum=WGS84 +type=crs", 3395),
])
def test_a_map_stated_otherwise_is_its_code(text, code):
    crs = CRS(text)
    assert crs == CRS(code)
    assert crs.to_epsg() == code


def test_a_sphere_stated_as_the_datum_is_neither_equal_nor_the_code():
    # Its latitude and longitude are a sphere's, a datum the dataset does not know: not 3857's WGS 84, by
    # `==` and to_epsg alike (a guess below the default confidence).
    crs = CRS(ESRI_OLD_WEB_MERCATOR)
    assert crs != CRS(3857)
    assert crs.to_epsg() is None


# Projected CRSs of the dataset, one code in 23, as the module writes them (PROJ string, WKT1 without codes).
SAMPLED = [c for c in range(2000, 32800, 23)]


def test_equal_to_a_code_means_to_epsg_agrees():
    compared = guesses = 0
    for code in SAMPLED:
        try:
            coded = CRS.from_epsg(code)
            if not coded.is_projected:
                continue
            texts = [coded.to_proj4(), coded.to_wkt("WKT1_GDAL")]
        except Exception:  # noqa: BLE001 -- no such code, or no text of that form
            continue
        for text in texts:
            crs = CRS(re.sub(r',\s*AUTHORITY\["EPSG","\d+"\]', "", text))
            if crs != coded:
                continue
            compared += 1
            found = crs.to_epsg()
            if found is None:
                # A deprecated code (NAD83 / Maine CS2000 Central, 3073, replaced by 3463) stands for no datum
                # a text could name: its definition is a guess, below the default confidence.
                found = crs.to_epsg(60)
                guesses += 1
            # The dataset states some definitions twice on one datum: either code may come.
            assert found is not None and CRS(found) == coded, (code, text, found)
    assert compared > 200 and guesses < 10

"""A projected CRS whose parameters are written with other digits than the dataset's is its code where each value
rounds to the dataset's at the dataset's last digit and the two place every point of the code's area within a
millimetre; where the last digit is rounded the other way (within a whole unit of it), within half a
millimetre. to_epsg and == follow that one rule. The texts are written here from the published definitions:
the State Plane zones of Florida East and West have the scale 1 - 1/17000, which the dataset writes as
0.999941177 (0.53 of a unit of its ninth decimal above it: rounded the other way; 0.39 and 0.32 mm over their
areas), and Alaska zone 1 the azimuth atan(-3/4), which it writes as 323d07'48.3685" (a quarter of a unit of its
last digit; 0.88 mm). They had no code and were not == their codes."""
import math

import pytest

from meridra import CRS

US_FOOT = 1200 / 3937
SCALE_1_IN_17000 = 1 - 1 / 17000
AZIMUTH_3_4 = math.degrees(math.atan(-3 / 4))
# The dataset's azimuth of Alaska zone 1, 323d07'48.3685", as an azimuth east of north within half a turn.
DATASET_AZIMUTH = (323 + 7 / 60 + 48.3685 / 3600) - 360
LATITUDE_24_20 = 24 + 1 / 3
LONGITUDE_133_40 = -(133 + 2 / 3)

GCS_NAD83 = ('GEOGCS["GCS_North_American_1983",DATUM["D_North_American_1983",SPHEROID["GRS_1980",6378137.0,'
             '298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')


def florida_prj(zone, central_meridian, feet, scale=SCALE_1_IN_17000, false_easting=200000.0):
    """ESRI's .prj of a Florida zone, its false easting (metres) written in the unit of the zone."""
    name = f"NAD_1983_StatePlane_Florida_{zone}_FIPS_090{1 if zone == 'East' else 2}" + ("_Feet" if feet else "")
    unit = 'UNIT["Foot_US",0.3048006096012192]' if feet else 'UNIT["Meter",1.0]'
    easting = false_easting / US_FOOT if feet else false_easting
    return (f'PROJCS["{name}",{GCS_NAD83},PROJECTION["Transverse_Mercator"],'
            f'PARAMETER["False_Easting",{easting!r}],PARAMETER["False_Northing",0.0],'
            f'PARAMETER["Central_Meridian",{central_meridian!r}],PARAMETER["Scale_Factor",{scale!r}],'
            f'PARAMETER["Latitude_Of_Origin",{LATITUDE_24_20!r}],{unit}]')


def florida_proj(central_meridian, feet, scale=SCALE_1_IN_17000):
    return (f"+proj=tmerc +lat_0={LATITUDE_24_20!r} +lon_0={central_meridian!r} +k={scale!r} +x_0=200000 +y_0=0 "
            f"+datum=NAD83 +units={'us-ft' if feet else 'm'} +no_defs")


def alaska_prj(azimuth=AZIMUTH_3_4):
    return (f'PROJCS["NAD_1983_StatePlane_Alaska_1_FIPS_5001",{GCS_NAD83},'
            'PROJECTION["Hotine_Oblique_Mercator_Azimuth_Natural_Origin"],PARAMETER["False_Easting",5000000.0],'
            f'PARAMETER["False_Northing",-5000000.0],PARAMETER["Scale_Factor",0.9999],PARAMETER["Azimuth",{azimuth!r}],'
            f'PARAMETER["Longitude_Of_Center",{LONGITUDE_133_40!r}],PARAMETER["Latitude_Of_Center",57.0],'
            'UNIT["Meter",1.0]]')


def alaska_proj(azimuth=AZIMUTH_3_4):
    return (f"+proj=omerc +no_uoff +lat_0=57 +lonc={LONGITUDE_133_40!r} +alpha={azimuth!r} +gamma={azimuth!r} "
            "+k=0.9999 +x_0=5000000 +y_0=-5000000 +datum=NAD83 +units=m +no_defs")


PUBLISHED = [
    pytest.param(florida_prj("East", -81.0, False), 26958, id="Florida East .prj"),
    pytest.param(florida_prj("East", -81.0, True), 2236, id="Florida East (ftUS) .prj"),
    pytest.param(florida_prj("West", -82.0, False), 26959, id="Florida West .prj"),
    pytest.param(florida_prj("West", -82.0, True), 2237, id="Florida West (ftUS) .prj"),
    pytest.param(alaska_prj(), 26931, id="Alaska zone 1 .prj"),
    pytest.param(florida_proj(-81.0, False), 26958, id="Florida East PROJ"),
    pytest.param(florida_proj(-81.0, True), 2236, id="Florida East (ftUS) PROJ"),
    pytest.param(florida_proj(-82.0, False), 26959, id="Florida West PROJ"),
    pytest.param(florida_proj(-82.0, True), 2237, id="Florida West (ftUS) PROJ"),
    pytest.param(alaska_proj(), 26931, id="Alaska zone 1 PROJ"),
]


# Each is its code for to_epsg and for == both ways, and for == with the code's WKT2 (which states its area).
@pytest.mark.parametrize("text, code", PUBLISHED)
def test_a_published_definition_in_other_digits_is_its_code(text, code):
    crs = CRS(text)
    assert crs.to_epsg() == code
    assert crs == CRS(code)
    assert CRS(code) == crs
    assert crs == CRS(CRS(code).to_wkt())


# Moves within and beyond the rule, from the published definitions and from the dataset's own digits: the
# text, its code, and whether it is the code (to_epsg and == alike).
AROUND = [
    # Florida East: the scale a whole unit of the ninth decimal from the dataset's, either way, is another CRS.
    pytest.param(florida_prj("East", -81.0, False, scale=0.999941178), 26958, False, id="scale a unit above"),
    pytest.param(florida_prj("East", -81.0, False, scale=0.999941176), 26958, False, id="scale a unit below"),
    # Half a unit above the dataset's rounds to it (0.37 mm over the area).
    pytest.param(florida_prj("East", -81.0, False, scale=0.9999411775), 26958, True, id="scale half a unit above"),
    # The dataset's scale with a false easting 0.4 mm off rounds to its millimetre (0.4 mm); 0.6 mm off is
    # rounded the other way and moves points more than half a millimetre.
    pytest.param(florida_prj("East", -81.0, False, scale=0.999941177, false_easting=200000.0004), 26958, True,
                 id="false easting 0.4 mm"),
    pytest.param(florida_prj("East", -81.0, False, scale=0.999941177, false_easting=200000.0006), 26958, False,
                 id="false easting 0.6 mm"),
    # 1 - 1/17000 and a false easting 0.4 mm off: rounded the other way, and 0.79 mm apart.
    pytest.param(florida_prj("East", -81.0, False, false_easting=200000.0004), 26958, False,
                 id="other way and 0.4 mm"),
    # Alaska zone 1: the azimuth within half a unit of 0.0001" holds while points stay within a millimetre
    # (0.000025" from the dataset's: 0.88 mm; 0.00003": 1.05 mm; 0.00004": 1.40 mm); a whole unit off is
    # another CRS.
    pytest.param(alaska_prj(DATASET_AZIMUTH + 0.000025 / 3600), 26931, True, id="azimuth 0.000025 arc-second"),
    pytest.param(alaska_prj(DATASET_AZIMUTH - 0.00003 / 3600), 26931, False, id="azimuth 0.00003 arc-second"),
    pytest.param(alaska_prj(DATASET_AZIMUTH + 0.00004 / 3600), 26931, False, id="azimuth 0.00004 arc-second"),
    pytest.param(alaska_prj(DATASET_AZIMUTH + 0.0001 / 3600), 26931, False, id="azimuth a unit of 0.0001 arc-second"),
]


@pytest.mark.parametrize("text, code, is_code", AROUND)
def test_other_digits_are_the_code_by_one_rule(text, code, is_code):
    crs = CRS(text)
    assert (crs.to_epsg() == code) is is_code
    assert (crs == CRS(code)) is is_code
    assert (CRS(code) == crs) is is_code


# The points are compared over an area of use: between two texts that state none, the digits decide alone,
# and a last digit rounded the other way is another CRS (Florida East's 1 - 1/17000 against the code's WKT1),
# while a value that rounds to the other's is the same (the dataset's scale with a false easting 0.4 mm off).
def test_without_an_area_the_digits_decide_alone():
    wkt1 = CRS(CRS(26958).to_wkt("WKT1_GDAL"))
    assert CRS(florida_prj("East", -81.0, False)) != wkt1
    assert CRS(florida_prj("East", -81.0, False, scale=0.999941177, false_easting=200000.0004)) == wkt1


# A text stamped with the code (WKT1's AUTHORITY, WKT2's ID) is that code by the same rule: the stamp holds
# for 1 - 1/17000, so to_epsg, repr and the area of use are the code's, and not for a scale a unit off.
@pytest.mark.parametrize("form", ["WKT1_GDAL", "WKT2_2019"])
@pytest.mark.parametrize("scale, is_code", [(SCALE_1_IN_17000, True), (0.999941178, False)])
def test_a_stamp_holds_by_the_same_rule(form, scale, is_code):
    text = CRS(26958).to_wkt(form)
    assert "0.999941177" in text
    crs = CRS(text.replace("0.999941177", repr(scale)))
    assert (crs.to_epsg() == 26958) is is_code
    assert (crs == CRS(26958)) is is_code
    assert (repr(crs) == 'CRS("EPSG:26958")') is is_code
    assert (crs.area_of_use == CRS(26958).area_of_use) is is_code

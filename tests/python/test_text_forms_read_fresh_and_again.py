"""One CRS in the forms files carry it (its code, WKT2 with and without IDs, GDAL's WKT1, the ESRI .prj, a
PROJ string), read for the first time in the process and given again: each form finds the same code and
places WGS 84 points where a transverse Mercator series computed here places them. A text is read for the
first time under a form no earlier build has seen (a space more after a comma), then given three times,
by which it is kept."""
import gc
import itertools
import re

import pytest
from test_epsg_database import WGS84, tm_forward

from meridra import CRS, Transformer

GRS80 = (6378137.0, 298.257222101)

ESRI = {
    25832: 'PROJCS["ETRS_1989_UTM_Zone_32N",GEOGCS["GCS_ETRS_1989",DATUM["D_ETRS_1989",SPHEROID["GRS_1980",'
           '6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],'
           'PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],'
           'PARAMETER["Central_Meridian",9.0],PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],'
           'UNIT["Meter",1.0]]',
    32633: 'PROJCS["WGS_1984_UTM_Zone_33N",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",'
           '6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],'
           'PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],'
           'PARAMETER["Central_Meridian",15.0],PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],'
           'UNIT["Meter",1.0]]',
}

WKT1 = {
    25832: 'PROJCS["ETRS89 / UTM zone 32N",GEOGCS["ETRS89",DATUM["European_Terrestrial_Reference_System_1989",'
           'SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],'
           'PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],'
           'PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],'
           'UNIT["metre",1],AXIS["Easting",EAST],AXIS["Northing",NORTH]]',
    32633: 'PROJCS["WGS 84 / UTM zone 33N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,'
           '298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],'
           'PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",15],'
           'PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],'
           'UNIT["metre",1],AXIS["Easting",EAST],AXIS["Northing",NORTH]]',
}

# code: figure, central meridian, PROJ string, points (lat, lon) in the zone
ZONES = {
    25832: (GRS80, 9.0, "+proj=utm +zone=32 +ellps=GRS80 +units=m +no_defs +type=crs",
            [(48.1372, 11.5756), (55.6761, 12.5683), (47.0, 6.5)]),
    32633: (WGS84, 15.0, "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs +type=crs",
            [(52.52, 13.405), (-10.0, 17.9), (0.0, 15.0)]),
}

_fresh = itertools.count(1)


def forms(code):
    wkt2 = CRS.from_epsg(code).to_wkt()
    return {
        "code": code,
        "wkt2": wkt2,
        "wkt2 without ids": re.sub(r",\s*ID\[[^\]]*\]", "", wkt2),
        "wkt1": WKT1[code],
        "esri": ESRI[code],
        # As a .prj read with Python's "utf-8" codec keeps it: a byte order mark and a CRLF at the end.
        "esri as a file": "\ufeff" + ESRI[code] + "\r\n",
        "proj": ZONES[code][2],
    }


def first_time(text):
    """The text in a form the process has not been given: spaces after its commas (or between its words)."""
    if not isinstance(text, str):
        return text
    spaces = " " * next(_fresh)
    return text.replace(",", "," + spaces, 1) if not text.startswith("+") else text.replace(" ", " " + spaces, 1)


@pytest.mark.parametrize("code", sorted(ZONES))
@pytest.mark.parametrize("form", ["code", "wkt2", "wkt2 without ids", "wkt1", "esri", "esri as a file", "proj"])
def test_each_form_read_first_and_again_places_points_as_the_series_does(code, form):
    figure, lon0, _, points = ZONES[code]
    text = forms(code)[form]
    want = [tm_forward(lat, lon, figure, 0.0, lon0, 0.9996, 500000.0, 0.0) for lat, lon in points]
    # The first reading, then the same text three times (kept from its second time on).
    for target in [first_time(text), text, text, text]:
        t = Transformer.from_crs(4326, target, always_xy=True)
        for (lat, lon), (e, n) in zip(points, want):
            x, y = t.transform(lon, lat)
            assert abs(x - e) < 1e-3 and abs(y - n) < 1e-3, (form, target is text, lat, lon, x - e, y - n)
        if form != "proj":
            assert CRS(target).to_epsg() == code, (form, target is text)
            assert CRS(target) == CRS.from_epsg(code)


def test_an_ensembles_members_outlive_the_text_they_were_read_from():
    text = re.sub(r",\s*ID\[[^\]]*\]", "", CRS.from_epsg(25832).to_wkt())
    members = re.findall(r'MEMBER\["((?:[^"]|"")*)"\]', text)
    assert len(members) > 40
    made = CRS(first_time(text))
    kept = [CRS(text) for _ in range(3)][-1]
    del text
    gc.collect()
    # Texts that come and go between, reusing what the reading keeps from one text to the next.
    for code in (2154, 4258, 3035):
        CRS(first_time(CRS.from_epsg(code).to_wkt()))
    for crs in (made, kept):
        assert re.findall(r'MEMBER\["((?:[^"]|"")*)"\]', crs.to_wkt()) == members

"""A projected CRS's parameters are named in any capitals: ESRI writes WKT1's names with each word capitalised
("False_Easting", "Latitude_Of_Origin"), other writers in capitals or small letters alone. Each spelling
reads as the same parameter of the method as the name as the dataset's writers give it, in WKT1 and in WKT2:
the same CRS, written back alike, with the same code. The methods below have their parameters named by their
WKT1 names (GDAL's) or by the EPSG names with underscores, and in WKT2 by their EPSG names."""
import re

import pytest

from meridra import CRS

# code: the method its WKT1 names
CODES = {
    32633: "Transverse Mercator (a UTM zone)",
    27700: "Transverse Mercator",
    2154: "Lambert Conic Conformal (2SP)",
    3035: "Lambert Azimuthal Equal Area",
    2163: "Lambert Azimuthal Equal Area (Spherical)",
    2056: "Hotine Oblique Mercator (variant B)",
    3078: "Hotine Oblique Mercator (variant A)",
    3857: "Popular Visualisation Pseudo Mercator",
    3395: "Mercator (variant A)",
    3031: "Polar Stereographic (variant B)",
    32661: "Polar Stereographic (variant A)",
    28992: "Oblique Stereographic",
    2065: "Krovak",
    5514: "Krovak (North Orientated)",
    3577: "Albers Equal Area",
    6933: "Lambert Cylindrical Equal Area",
    27200: "New Zealand Map Grid",
}

PARAMETER_NAME = re.compile(r'(PARAMETER\[")([^"]+)(")')


def capitalised(word):
    return word[:1].upper() + word[1:].lower()


# How a writer may put the name in other capitals: word by word (ESRI), in capitals, in small letters.
CAPITALS = {
    "each word": lambda name: "_".join(" ".join(capitalised(w) for w in part.split(" ")) for part in name.split("_")),
    "capitals": str.upper,
    "small letters": str.lower,
}


def recapitalised(text, capitals):
    return PARAMETER_NAME.sub(lambda m: m.group(1) + capitals(m.group(2)) + m.group(3), text)


def without_identifiers(text):
    return re.sub(r",\s*(ID|AUTHORITY)\[[^\]]*\]", "", text)


@pytest.mark.parametrize("form", ["WKT1_GDAL", "WKT2"])
@pytest.mark.parametrize("code", list(CODES))
def test_a_parameter_named_in_other_capitals_reads_as_its_own_name(code, form):
    text = without_identifiers(CRS.from_epsg(code).to_wkt("WKT1_GDAL" if form == "WKT1_GDAL" else None))
    as_written = CRS(text)
    for way, capitals in CAPITALS.items():
        other = recapitalised(text, capitals)
        assert other != text or way == "small letters", (code, way)
        crs = CRS(other)
        assert crs == as_written, (code, way)
        assert crs.to_wkt() == as_written.to_wkt(), (code, way)
        assert crs.to_proj4() == as_written.to_proj4(), (code, way)
        assert crs.to_epsg() == as_written.to_epsg(), (code, way)

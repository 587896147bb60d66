"""A CRS names its ellipsoid by one rule whatever route made it (an EPSG code, its WKT2 or WKT1 read back, an ESRI
.prj): the keyword of the engine's built-in figure it is on, that figure's semi-major axis and reciprocal flattening
the CRS's own, else "unknown". CRS(4314).ellipsoid.name was "unknown" where the CRS read back from its own WKT said
"bessel", and CRS(4267)'s "clrk66" came back "unknown": 217 of the 521 geographic codes in 4000-4999 named their
ellipsoid by one route and not the other."""
import math
import re

import pytest

from meridra import CRS, CRSError

# The dataset's figures of these codes' ellipsoids (a, and rf or a / (a - b)), and the keyword of the built-in
# figure that is theirs.
CODES = {
    4326: ("WGS84", 6378137.0, 298.257223563),  # WGS 84
    4979: ("WGS84", 6378137.0, 298.257223563),
    4978: ("WGS84", 6378137.0, 298.257223563),
    32632: ("WGS84", 6378137.0, 298.257223563),
    4314: ("bessel", 6377397.155, 299.1528128),  # Bessel 1841
    31467: ("bessel", 6377397.155, 299.1528128),
    4267: ("clrk66", 6378206.4, 6378206.4 / (6378206.4 - 6356583.8)),  # Clarke 1866, by a and b
    4230: ("intl", 6378388.0, 297.0),  # International 1924
    4277: ("airy", 6377563.396, 299.3249646),  # Airy 1830
    27700: ("airy", 6377563.396, 299.3249646),
    4284: ("krass", 6378245.0, 298.3),  # Krassowsky 1940
    4258: ("GRS80", 6378137.0, 298.257222101),  # GRS 1980
    4490: ("GRS80", 6378137.0, 298.257222101),  # CGCS2000, an ellipsoid of its own on GRS 1980's figure
    4322: ("WGS72", 6378135.0, 298.26),  # WGS 72
    4807: ("clrk80ign", 6378249.2, 6378249.2 / (6378249.2 - 6356515.0)),  # Clarke 1880 (IGN), by a and b
    # Clarke 1880 (RGS): 293.465, where the table's "clrk80" is 293.4663.
    4201: ("unknown", 6378249.145, 293.465),
    # Bessel Namibia (GLM): 6377397.155 German legal metres, 0.28 mm more than the table's "bess_nam".
    4293: ("unknown", 6377397.155 * 1.0000135965, 299.1528128),
    # The Pseudo-Mercator's text states only the sphere its map is computed on, with no keyword.
    3857: ("unknown", 6378137.0, 298.257223563),
}


def figure(crs):
    e = crs.ellipsoid
    return e.semi_major_metre, e.inverse_flattening


def assert_keyword_is_the_figure(name, a, rf):
    # A keyword stands for its figure wherever it is written: that figure is the CRS's own.
    if name != "unknown":
        kept_a, kept_rf = figure(CRS("+proj=longlat +ellps=" + name))
        assert kept_a == a and kept_rf == pytest.approx(rf, rel=1e-15), name


@pytest.mark.parametrize("code", sorted(CODES))
def test_a_code_and_its_wkt_name_the_figure_by_its_keyword(code):
    name, a, rf = CODES[code]
    crs = CRS.from_epsg(code)
    assert crs.ellipsoid.name == name
    assert crs.ellipsoid.semi_major_metre == pytest.approx(a, rel=1e-15)
    assert crs.ellipsoid.inverse_flattening == pytest.approx(rf, rel=1e-15)
    assert CRS(crs.to_wkt()).ellipsoid.name == name
    assert_keyword_is_the_figure(name, a, rf)


def geogcs(ellipsoid, a, rf, datum="d"):
    return (f'GEOGCS["g",DATUM["{datum}",SPHEROID["{ellipsoid}",{a!r},{rf!r}]],PRIMEM["Greenwich",0],'
            'UNIT["degree",0.0174532925199433]]')


def esri_words(name):
    # As ESRI's .prj files spell a name: its words joined by "_", without brackets and points.
    return "_".join(re.sub(r"[().']", "", name).replace("-", " ").replace("/", " ").split())


def test_every_geographic_code_from_4000_to_4999_names_its_figure_alike_by_every_route():
    differ, swept, named = [], 0, 0
    for code in range(4000, 5000):
        try:
            crs = CRS.from_epsg(code)
        except CRSError:
            continue
        if not crs.is_geographic:
            continue
        swept += 1
        wkt = crs.to_wkt()
        ellipsoid = re.search(r'ELLIPSOID\["([^"]*)"', wkt).group(1)
        a, rf = figure(crs)
        stated_rf = 0.0 if math.isinf(rf) else rf
        names = (
            crs.ellipsoid.name,
            CRS(wkt).ellipsoid.name,
            CRS(geogcs(ellipsoid, a, stated_rf)).ellipsoid.name,
            CRS(geogcs(esri_words(ellipsoid), a, stated_rf, "D_x")).ellipsoid.name,
        )
        if len(set(names)) != 1:
            differ.append((code, ellipsoid) + names)
            continue
        named += names[0] != "unknown"
        assert_keyword_is_the_figure(names[0], a, rf)
    assert differ == []
    assert swept > 500
    assert named > swept // 2


@pytest.mark.parametrize("text, name", [
    # A PROJ string names its figure by the keyword it gives, or not at all.
    ("+proj=longlat +ellps=intl", "intl"),
    ("+proj=longlat +datum=WGS84", "WGS84"),
    ("+proj=longlat +a=6377397.155 +rf=299.1528128", "unknown"),
    # A WKT text by the built-in figure it states, whatever it names it ...
    (geogcs("Bessel 1841", 6377397.155, 299.1528128), "bessel"),
    (geogcs("My figure", 6377397.155, 299.1528128), "bessel"),
    # ... to the digits texts round it to (ESRI's 294.9786982 for 294.978698213898) ...
    (geogcs("Clarke_1866", 6378206.4, 294.9786982), "clrk66"),
    # ... and by its own keyword where two keywords share one figure.
    (geogcs("WGS66", 6378145.0, 298.25), "WGS66"),
    (geogcs("NWL_9D", 6378145.0, 298.25), "NWL9D"),
    # Another figure has no keyword, whatever its name; nor has a figure of no name, as its PROJ string had none.
    (geogcs("Bessel 1841", 6377397.155, 299.15), "unknown"),
    (geogcs("Bessel 1841", 6377397.156, 299.1528128), "unknown"),
    (geogcs("unknown", 6377397.155, 299.1528128), "unknown"),
])
def test_a_text_names_its_figure_by_the_keyword_of_the_figure_it_states(text, name):
    crs = CRS(text)
    assert crs.ellipsoid.name == name
    assert CRS(crs.to_wkt()).ellipsoid.name == name

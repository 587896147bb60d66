"""Datums and vertical datums named as other programs name them in the files they write: ESRI's .prj
(`D_` and `GCS_` before the names, words joined by `_`, no points or apostrophes, a year written in full
where the dataset abbreviates it: ETRS_1989 is ETRS89, GDA_1994 GDA94, NAD_1983_2011 NAD83(2011), RGF_1993
RGF93 v1), the dataset's aliases (NAVD88) and an ensemble's name without " ensemble" (GDAL's WKT1 of a
compound CRS). A text that names the dataset's datum is its code: to_epsg() gives the code and the text
takes the code's records, whose transformation is the truth here. What went wrong before: the names were
not found (to_epsg() None, the null shift of the ballpark, 0.09-367 m off), a State Plane zone with the
exact false origin in feet was not its code, and a compound CRS passed its height through where its
vertical CRS alone was refused."""
import re

import pytest

from meridra import CRS, ProjError, Transformer
from test_compound_heights import Grid
from test_wkt1_texts import projcs


def geogcs(name, spheroid, a, rf):
    return (f'GEOGCS["GCS_{name}",DATUM["D_{name}",SPHEROID["{spheroid}",{a!r},{rf!r}]],'
            'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')


def grs80(name):
    return geogcs(name, "GRS_1980", 6378137.0, 298.257222101)


def tm(central_meridian, scale=0.9996, false_easting=500000.0, false_northing=0.0, origin=0.0):
    return [("False_Easting", false_easting), ("False_Northing", false_northing),
            ("Central_Meridian", central_meridian), ("Scale_Factor", scale), ("Latitude_Of_Origin", origin)]


CLARKE_1880_RGS = ("Clarke_1880_RGS", 6378249.145, 293.465)
INTERNATIONAL = ("International_1924", 6378388.0, 297.0)
AUSTRALIAN = ("Australian", 6378160.0, 298.25)
KRASOVSKY = ("Krasovsky_1940", 6378245.0, 298.3)
NAD83 = geogcs("North_American_1983", "GRS_1980", 6378137.0, 298.257222101)
FOOT_US = 'UNIT["Foot_US",0.3048006096012192]'


def state_plane_lcc(name, central_meridian, parallels, origin, easting, northing, geographic=NAD83):
    """A NAD83 State Plane zone in US survey feet as ESRI writes it: the false origin the exact feet of the
    whole metres it stands for (2000000 m is 6561666.666666666 ft, where the dataset rounds to 6561666.667)."""
    foot = 0.3048006096012192
    return projcs(name, geographic, "Lambert_Conformal_Conic", [
        ("False_Easting", easting / foot), ("False_Northing", northing / foot), ("Central_Meridian", central_meridian),
        ("Standard_Parallel_1", parallels[0]), ("Standard_Parallel_2", parallels[1]), ("Scale_Factor", 1.0),
        ("Latitude_Of_Origin", origin)], FOOT_US)


# (the .prj text, its code, a point inside the code's area as longitude and latitude)
PRJ = [
    (grs80("ETRS_1989"), 4258, (7.5, 54.2)),
    (projcs("ETRS_1989_UTM_Zone_32N", grs80("ETRS_1989"), "Transverse_Mercator", tm(9.0)), 25832, (7.5, 54.2)),
    (projcs("ETRS_1989_LAEA", grs80("ETRS_1989"), "Lambert_Azimuthal_Equal_Area", [
        ("False_Easting", 4321000.0), ("False_Northing", 3210000.0), ("Central_Meridian", 10.0),
        ("Latitude_Of_Origin", 52.0)]), 3035, (7.5, 54.2)),
    (projcs("GDA_1994_MGA_Zone_55", grs80("GDA_1994"), "Transverse_Mercator",
            tm(147.0, false_northing=10000000.0)), 28355, (145.0, -37.8)),
    (projcs("NAD_1983_2011_UTM_Zone_11N", grs80("NAD_1983_2011"), "Transverse_Mercator", tm(-117.0)), 6340,
     (-118.2, 34.05)),
    (projcs("RGF_1993_Lambert_93", grs80("RGF_1993"), "Lambert_Conformal_Conic", [
        ("False_Easting", 700000.0), ("False_Northing", 6600000.0), ("Central_Meridian", 3.0),
        ("Standard_Parallel_1", 49.0), ("Standard_Parallel_2", 44.0), ("Scale_Factor", 1.0),
        ("Latitude_Of_Origin", 46.5)]), 2154, (2.35, 48.85)),
    # The dataset's names with a point or an apostrophe: St. Kitts 1955, St. Lucia 1955, St. Vincent 1945,
    # M'poraloko.
    (geogcs("St_Kitts_1955", *CLARKE_1880_RGS), 4605, (-62.75, 17.3)),
    (geogcs("St_Lucia_1955", *CLARKE_1880_RGS), 4606, (-60.97, 13.9)),
    (geogcs("St_Vincent_1945", *CLARKE_1880_RGS), 4607, (-61.2, 13.25)),
    (projcs("St_Kitts_1955_British_West_Indies_Grid", geogcs("St_Kitts_1955", *CLARKE_1880_RGS),
            "Transverse_Mercator", tm(-62.0, scale=0.9995, false_easting=400000.0)), 2005, (-62.75, 17.3)),
    (projcs("St_Lucia_1955_British_West_Indies_Grid", geogcs("St_Lucia_1955", *CLARKE_1880_RGS),
            "Transverse_Mercator", tm(-62.0, scale=0.9995, false_easting=400000.0)), 2006, (-60.97, 13.9)),
    (geogcs("Mporaloko", "Clarke_1880_IGN", 6378249.2, 293.4660212936269), 4266, (9.45, 0.4)),
    # NAD83 / California zones 3 and 5 (ftUS), Massachusetts Mainland (ftUS).
    (state_plane_lcc("NAD_1983_StatePlane_California_III_FIPS_0403_Feet", -120.5,
                     (37.06666666666667, 38.43333333333333), 36.5, 2000000.0, 500000.0), 2227, (-121.9, 37.3)),
    (state_plane_lcc("NAD_1983_StatePlane_California_V_FIPS_0405_Feet", -118.0,
                     (34.03333333333333, 35.46666666666667), 33.5, 2000000.0, 500000.0), 2229, (-118.2, 34.05)),
    (state_plane_lcc("NAD_1983_StatePlane_Massachusetts_Mainland_FIPS_2001_Feet", -71.5,
                     (41.71666666666667, 42.68333333333333), 41.0, 200000.0, 750000.0), 2249, (-71.06, 42.36)),
    # ESRI's own words for the datum, which no spelling rule makes of the dataset's name or aliases: each took
    # the null shift of the ballpark (78 m to 492 m off; NAD83(HARN) and NAD83(CSRS) 1 to 1.4 m), and the
    # NSRS2007, LKS94, SIRGAS and MAGNA texts were not their codes.
    (geogcs("Israel", "GRS_1980", 6378137.0, 298.257222101), 4141, (35.0, 31.5)),
    (geogcs("Kertau", "Everest_1830_Modified", 6377304.063, 300.8017), 4245, (102.0, 3.5)),
    (geogcs("Lisbon", *INTERNATIONAL), 4207, (-8.5, 39.5)),
    (geogcs("New_Zealand_1949", *INTERNATIONAL), 4272, (174.8, -41.3)),
    (geogcs("Australian_1966", *AUSTRALIAN), 4202, (145.0, -37.8)),
    (geogcs("Australian_1984", *AUSTRALIAN), 4203, (115.9, -31.9)),
    (geogcs("Provisional_S_American_1956", *INTERNATIONAL), 4248, (-66.9, 10.5)),
    (grs80("North_American_1983_HARN"), 4152, (-117.16, 32.72)),
    (grs80("North_American_1983_CSRS"), 4617, (-75.7, 45.4)),
    (geogcs("Pulkovo_1942_Adj_1958", *KRASOVSKY), 4179, (26.1, 44.4)),
    (geogcs("Pulkovo_1942_Adj_1983", *KRASOVSKY), 4178, (13.4, 52.5)),
    (grs80("NAD_1983_NSRS2007"), 4759, (-95.0, 35.0)),
    (grs80("LKS_1994").replace("D_LKS_1994", "D_Lithuania_1994"), 4669, (25.3, 54.7)),
    (grs80("SIRGAS"), 4170, (-58.4, -34.6)),
    (grs80("MAGNA"), 4686, (-74.1, 4.6)),
    (projcs("AGD_1966_AMG_Zone_55", geogcs("Australian_1966", *AUSTRALIAN), "Transverse_Mercator",
            tm(147.0, false_northing=10000000.0)), 20255, (145.0, -37.8)),
    (state_plane_lcc("NAD_1983_HARN_StatePlane_California_VI_FIPS_0406_Feet", -116.25,
                     (32.78333333333333, 33.88333333333333), 32.16666666666666, 2000000.0, 500000.0,
                     geographic=grs80("North_American_1983_HARN")), 2875, (-117.16, 32.72)),
]


# Each text as a .prj file carries it is its code, and from WGS 84 places the point where the code does, and
# back (ETRS89's text took the null shift where the code takes "WGS 84 to ETRS89 (2)": 0.63 m in the German
# Bight).
@pytest.mark.parametrize("text, code, point", PRJ, ids=[str(code) for _, code, _ in PRJ])
def test_an_esri_prj_is_its_code(tmp_path, text, code, point):
    prj = tmp_path / "layer.prj"
    prj.write_text(text)
    crs = CRS(prj.read_text())
    assert crs.to_epsg() == code
    # A false origin in exact feet, 0.1 mm from the thousandth of a foot the dataset rounds it to, is the
    # code's for == as for to_epsg, where == told them apart.
    assert crs == CRS(code)
    lon, lat = point
    want = Transformer.from_crs(4326, code, always_xy=True).transform(lon, lat)
    tolerance = 1e-8 if crs.is_geographic else 0.001 / crs.axis_info[0].unit_conversion_factor
    got = Transformer.from_crs(4326, crs, always_xy=True).transform(lon, lat)
    assert got == pytest.approx(want, abs=tolerance)
    back = Transformer.from_crs(crs, 4326, always_xy=True).transform(*want)
    assert back == pytest.approx(Transformer.from_crs(code, 4326, always_xy=True).transform(*want), abs=1e-8)


def on_datum(gcs, datum, spheroid):
    """A GEOGCS named as one row of ESRI's table on the datum of another row of the same figure."""
    return geogcs(gcs, *spheroid).replace(f"D_{gcs}", f"D_{datum}")


BESSEL_1841 = ("Bessel_1841", 6377397.155, 299.1528128)
GRS_1980 = ("GRS_1980", 6378137.0, 298.257222101)
# A .prj whose GCS_ name is one code's and whose D_ name another datum's on the same figure: the text, its
# code, the code of the GCS_ name, and a point.
MIXED = [
    (on_datum("North_American_1983", "North_American_1983_HARN", GRS_1980), 4152, 4269, (-117.16, 32.72)),
    (on_datum("Amersfoort", "Deutsches_Hauptdreiecksnetz", BESSEL_1841), 4314, 4289, (9.0, 51.0)),
    (projcs("NAD_1983_UTM_Zone_11N", on_datum("North_American_1983", "North_American_1983_HARN", GRS_1980),
            "Transverse_Mercator", tm(-117.0)), 3741, 26911, (-117.16, 32.72)),
    # The same of a WKT2 without identifiers that keeps the name of the NAD83 zone.
    (re.sub(r',\s*ID\["EPSG",\d+\]', "", CRS(26911).to_wkt()).replace(
        'DATUM["North American Datum 1983"', 'DATUM["NAD83 (High Accuracy Reference Network)"'),
     3741, 26911, (-117.16, 32.72)),
]


# Its datum is the D_ name's, and so is its code: to_epsg gave the GCS_ name's code (4269 for a CRS on
# NAD83(HARN), 1.03 m apart; Amersfoort's 4289 for DHDN, 45.8 m) while `==` and the points followed the datum.
@pytest.mark.parametrize("text, code, named, point", MIXED, ids=[str(c[1]) for c in MIXED])
def test_a_gcs_name_on_another_datum_is_the_datums_code(text, code, named, point):
    crs = CRS(text)
    assert crs.to_epsg() == code
    assert crs == CRS(code)
    assert crs != CRS(named)
    want = Transformer.from_crs(4326, code, always_xy=True).transform(*point)
    assert Transformer.from_crs(4326, crs, always_xy=True).transform(*point) == pytest.approx(want, abs=1e-8)
    other = Transformer.from_crs(4326, named, always_xy=True).transform(*point)
    assert max(abs(a - b) for a, b in zip(want, other)) > 1e-6


# A false origin a millimetre or more away from the dataset's is another CRS.
@pytest.mark.parametrize("metres", [0.001, -0.002, 1.0])
def test_a_false_origin_off_the_dataset_rounding_is_not_the_code(metres):
    text = state_plane_lcc("NAD_1983_StatePlane_California_III_FIPS_0403_Feet", -120.5,
                           (37.06666666666667, 38.43333333333333), 36.5, 2000000.0 + metres, 500000.0)
    assert CRS(text).to_epsg() is None


US_GRID = Grid(30.0, -125.0, 0.5, 25, 31, lift=20.0)  # GEOID18 (g2018u0.bin), NAD83(2011) to NAVD88 height


def navd88(vdatum):
    return ('VERTCRS["NAVD88 height",VDATUM["' + vdatum + '"],CS[vertical,1],'
            'AXIS["gravity-related height (H)",up,LENGTHUNIT["metre",1]]]')


# NAVD88 spelled as ESRI writes it, by its alias and with its year in full: the vertical CRS and the compound
# CRS on NAD83(2011) both take GEOID18, H = h - N, as EPSG:5703 does. The compound CRS passed the height
# through (H = h) while the vertical CRS alone was refused.
@pytest.mark.parametrize("vdatum", ["North American Vertical Datum 1988", "North_American_Vertical_Datum_1988",
                                    "NAVD88", "NAVD 1988"])
def test_navd88_in_any_spelling_takes_geoid18(grid_search_path, vdatum):
    (grid_search_path / "g2018u0.bin").write_bytes(US_GRID.gtx())
    lon, lat, h = -115.2, 36.1, 100.0
    height = h - US_GRID.height(lon, lat)
    assert abs(height - h) > 20
    compound = 'COMPOUNDCRS["NAD83(2011) + NAVD88 height",' + CRS(6318).to_wkt() + "," + navd88(vdatum) + "]"
    for target in (navd88(vdatum), compound):
        forward = Transformer.from_crs(6319, CRS(target), always_xy=True)
        assert forward.transform(lon, lat, h, errcheck=True) == pytest.approx((lon, lat, height), abs=1e-6)
        assert forward.transform(lon, lat, height, direction="INVERSE", errcheck=True) == pytest.approx(
            (lon, lat, h), abs=1e-6)


# A vertical datum no dataset name, alias or spelling names: the vertical CRS alone and the compound CRS on it
# are refused alike, from ellipsoidal heights and from another vertical datum's; between two CRSs of that one
# datum the height passes through.
def test_a_vertical_datum_the_dataset_does_not_know_has_one_rule(grid_search_path):
    (grid_search_path / "g2018u0.bin").write_bytes(US_GRID.gtx())
    own = navd88("Vertical datum of my harbour")
    compound = 'COMPOUNDCRS["NAD83(2011) + my height",' + CRS(6318).to_wkt() + "," + own + "]"
    for source in (6319, 4979, 5703):
        for target in (own, compound):
            with pytest.raises(ProjError, match="no coordinate operation found"):
                Transformer.from_crs(source, CRS(target), always_xy=True)
    utm = 'COMPOUNDCRS["NAD83(2011) / UTM 11N + my height",' + CRS(6340).to_wkt() + "," + own + "]"
    t = Transformer.from_crs(CRS(compound), CRS(utm), always_xy=True)
    assert t.transform(-115.2, 36.1, 100.0, errcheck=True)[2] == 100.0


# GDAL's WKT1 of ETRS89 / ITM + BI height (EPSG:9922) names the vertical datum by the ensemble's name without
# " ensemble": it is EPSG:9922 and is transformed as EPSG:9922 is; without the OSGM15 grids both are refused,
# naming them, where the text passed the ellipsoidal height through as the height (26 m off).
def test_an_ensemble_named_without_its_word_is_the_ensemble(grid_search_path):
    itm = ('PROJCS["ETRS89 / ITM",GEOGCS["ETRS89",DATUM["IRENET95",SPHEROID["GRS 1980",6378137,298.257222101]],'
           'PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],'
           'PARAMETER["latitude_of_origin",53.5],PARAMETER["central_meridian",-8],PARAMETER["scale_factor",0.99982],'
           'PARAMETER["false_easting",600000],PARAMETER["false_northing",750000],UNIT["metre",1],'
           'AXIS["Easting",EAST],AXIS["Northing",NORTH]]')
    text = ('COMPD_CS["ETRS89 / ITM + BI height",' + itm + ',VERT_CS["BI height",VERT_DATUM["British Isles height",'
            '2005],UNIT["metre",1],AXIS["Gravity-related height",UP]],AUTHORITY["EPSG","9922"]]')
    crs = CRS(text)
    assert crs.to_epsg() == 9922
    with pytest.raises(ProjError) as by_code:
        Transformer.from_crs(4937, 9922, always_xy=True)
    with pytest.raises(ProjError) as by_text:
        Transformer.from_crs(4937, crs, always_xy=True)
    assert "OSGM15_Malin.gri" in str(by_code.value)
    assert str(by_text.value).split(":", 1)[1] == str(by_code.value).split(":", 1)[1]

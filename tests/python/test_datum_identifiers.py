"""What a text says of its geodetic datum beside its name: the datum's own EPSG identifier (WKT1's AUTHORITY in
DATUM, WKT2's ID in DATUM or ENSEMBLE) names that datum, for the stamp rule, `to_epsg`, `==` and the operations
alike, and to_wkt writes it; a stamp on ETRS89 for a CRS the dataset moved onto one of its national
realizations is that CRS's; and a datum name with a version after its year ("Parametry Zemli 1990.02",
written "Parametry_Zemli_1990_02") names its datum. The points are checked against the dataset's records
computed here."""
import math

import pytest

from meridra import CRS, Transformer
from test_datum_shifts import bursa_wolf_reverse, geocentric, geodetic
from test_epsg_methods import GRS80, lcc_forward

RADIAN_IN_ARCSEC = 648000 / math.pi
WGS84 = (6378137.0, 298.257223563)
GRS80_WKT1 = 'SPHEROID["GRS 1980",6378137,298.257222101]'
DEGREE_WKT1 = 'PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]'


def geogcs(datum, datum_code=None, crs_code=None, name="My CRS", spheroid=GRS80_WKT1):
    datum_id = f',AUTHORITY["EPSG","{datum_code}"]' if datum_code else ""
    crs_id = f',AUTHORITY["EPSG","{crs_code}"]' if crs_code else ""
    return f'GEOGCS["{name}",DATUM["{datum}",{spheroid}{datum_id}],{DEGREE_WKT1}{crs_id}]'


def geogcrs(datum, datum_code):
    return (f'GEOGCRS["My CRS",DATUM["{datum}",ELLIPSOID["GRS 1980",6378137,298.257222101],ID["EPSG",{datum_code}]],'
            'CS[ellipsoidal,2],AXIS["latitude",north,ANGLEUNIT["degree",0.0174532925199433]],'
            'AXIS["longitude",east,ANGLEUNIT["degree",0.0174532925199433]]]')


def from_wgs84(crs, point):
    return Transformer.from_crs(4326, crs, always_xy=True).transform(*point)


# NAD83(HARN) to WGS 84 (3), EPSG:1901, coordinate frame (9607), rotations in radians: the record the dataset
# takes for EPSG:4152 at 93 W 45 N, 0.6 m from NAD83's null shift there.
HARN_TO_WGS84 = dict(t=(-0.991, 1.9072, 0.5129),
                     r=tuple(-v * RADIAN_IN_ARCSEC for v in (-1.25033e-07, -4.6785e-08, -5.6529e-08)), ds=0.0)
MINNESOTA = (-93.0, 45.0)


def harn_from_wgs84(lon, lat):
    return geodetic(bursa_wolf_reverse(geocentric(lon, lat, WGS84), **HARN_TO_WGS84), GRS80)


# A datum whose name no dataset datum has, identified by its code: (text, the code it is, the code it is not).
IDENTIFIED = {
    "WKT1, NAD83(HARN)'s identifier": (geogcs("My datum", 6152), 4152, 4269),
    "WKT2, NAD83(HARN)'s identifier": (geogcrs("My datum", 6152), 4152, 4269),
    "WKT1, NAD83's identifier under NAD83(HARN)'s stamp": (geogcs("My datum", 6269, 4152), 4269, 4152),
    "WKT1, NAD83's identifier on NAD83(HARN)'s name": (
        geogcs("NAD83_High_Accuracy_Reference_Network", 6269, 4152), 4269, 4152),
}


@pytest.mark.parametrize("case", sorted(IDENTIFIED))
def test_a_datums_identifier_names_the_datum(case):
    text, code, other = IDENTIFIED[case]
    crs = CRS(text)
    assert crs.to_epsg() == code
    assert crs == CRS(code) and crs != CRS(other)
    got = from_wgs84(crs, MINNESOTA)
    # NAD83(HARN)'s record computed here; NAD83's null shift leaves the point where it is.
    want = harn_from_wgs84(*MINNESOTA) if code == 4152 else MINNESOTA
    assert got == pytest.approx(want, abs=1e-9)
    # 0.6 m from the other datum's point.
    assert math.hypot(got[0] - from_wgs84(CRS(other), MINNESOTA)[0],
                      got[1] - from_wgs84(CRS(other), MINNESOTA)[1]) * 111e3 > 0.4


def test_a_map_on_an_identified_datum_takes_the_datums_records():
    # A transverse Mercator the dataset has no CRS of: the datum's identifier alone says which records apply.
    projection = ('PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",'
                  '-93.5],PARAMETER["scale_factor",0.9999],PARAMETER["false_easting",300000],'
                  'PARAMETER["false_northing",0],UNIT["metre",1]')
    on_id = CRS(f'PROJCS["My map",{geogcs("My datum", 6152)},{projection}]')
    harn_map = CRS(f'PROJCS["My map",{geogcs("NAD83 (High Accuracy Reference Network)", name="NAD83(HARN)")},'
                   f'{projection}]')
    lon, lat = harn_from_wgs84(*MINNESOTA)
    want = Transformer.from_crs("+proj=longlat +ellps=GRS80", harn_map, always_xy=True).transform(lon, lat)
    assert from_wgs84(on_id, MINNESOTA) == pytest.approx(want, abs=1e-6)
    assert on_id == harn_map


def test_to_wkt_writes_the_datums_identifier():
    for version, harn, etrs89 in (
            ("WKT2_2019", 'ID["EPSG",6152]]', 'ID["EPSG",6258]]'),
            ("WKT2_2015", 'ID["EPSG",6152]]', 'ID["EPSG",6258]]'),
            ("WKT1_GDAL", 'AUTHORITY["EPSG","6152"]]', 'AUTHORITY["EPSG","6258"]]')):
        text = CRS(4152).to_wkt(version)
        datum = text[text.index("DATUM["):text.index("PRIMEM[")]
        assert harn in datum, version
        text = CRS(4258).to_wkt(version)
        datum = text[text.index("ENSEMBLE[" if version != "WKT1_GDAL" else "DATUM["):text.index("PRIMEM[")]
        assert etrs89 in datum, version
    # Read back, the identifier is the datum's, and a text's own is written as it was read.
    assert CRS(CRS(3416).to_wkt("WKT1_GDAL")).to_wkt("WKT1_GDAL") == CRS(3416).to_wkt("WKT1_GDAL")
    assert 'AUTHORITY["EPSG","6269"]' in CRS(geogcs("My datum", 6269, 4152)).to_wkt("WKT1_GDAL")


# ETRS89 / Austria Lambert as GDAL wrote it for years, on ETRS89 (the ensemble, 6258) and its geographic CRS
# 4258, and as ESRI's .prj still names it; the dataset now puts EPSG:3416 on ETRS89-AUT [2002].
ETRS89_GEOGCS = geogcs("European_Terrestrial_Reference_System_1989", 6258, 4258, name="ETRS89")
LAMBERT_AUSTRIA = ('PROJECTION["Lambert_Conformal_Conic_2SP"],PARAMETER["standard_parallel_1",49],'
                   'PARAMETER["standard_parallel_2",46],PARAMETER["latitude_of_origin",47.5],'
                   'PARAMETER["central_meridian",13.3333333333333],PARAMETER["false_easting",400000],'
                   'PARAMETER["false_northing",400000],UNIT["metre",1]')
TM35FIN = ('PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",27],'
           'PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],'
           'UNIT["metre",1]')
LAMBERT_93 = ('PROJECTION["Lambert_Conformal_Conic_2SP"],PARAMETER["standard_parallel_1",49],'
              'PARAMETER["standard_parallel_2",44],PARAMETER["latitude_of_origin",46.5],'
              'PARAMETER["central_meridian",3],PARAMETER["false_easting",700000],'
              'PARAMETER["false_northing",6600000],UNIT["metre",1]')
ESRI_AUSTRIA_LAMBERT = (
    'PROJCS["ETRS_1989_Austria_Lambert",GEOGCS["GCS_ETRS_1989",DATUM["D_ETRS_1989",SPHEROID["GRS_1980",6378137.0,'
    '298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],'
    'PROJECTION["Lambert_Conformal_Conic"],PARAMETER["False_Easting",400000.0],PARAMETER["False_Northing",400000.0],'
    'PARAMETER["Central_Meridian",13.33333333333333],PARAMETER["Standard_Parallel_1",49.0],'
    'PARAMETER["Standard_Parallel_2",46.0],PARAMETER["Latitude_Of_Origin",47.5],UNIT["Meter",1.0]]')


def projcs(name, base, projection, code=None):
    own = f',AUTHORITY["EPSG","{code}"]' if code else ""
    return f'PROJCS["{name}",{base},{projection}{own}]'


ON_ETRS89 = {
    "GDAL's WKT1 of 3416": (projcs("ETRS89 / Austria Lambert", ETRS89_GEOGCS, LAMBERT_AUSTRIA, 3416), 3416),
    "WKT1 of 3416 naming ETRS89 alone": (
        projcs("ETRS89 / Austria Lambert", geogcs("ETRS89", name="ETRS89"), LAMBERT_AUSTRIA, 3416), 3416),
    "ESRI's ETRS_1989_Austria_Lambert": (ESRI_AUSTRIA_LAMBERT, 3416),
    "GDAL's WKT1 of 3067, TM35FIN": (projcs("ETRS89 / TM35FIN(E,N)", ETRS89_GEOGCS, TM35FIN, 3067), 3067),
    "GDAL's WKT1 of 2154, Lambert-93": (projcs("RGF93 / Lambert-93", ETRS89_GEOGCS, LAMBERT_93, 2154), 2154),
}


@pytest.mark.parametrize("case", sorted(ON_ETRS89))
def test_a_crs_written_on_etrs89_keeps_its_code(case):
    text, code = ON_ETRS89[case]
    crs = CRS(text)
    assert crs.to_epsg() == code
    assert crs == CRS(code)
    # A stamped text shows its code and its area; a .prj, which states none, shows its own name.
    if "AUTHORITY" in text:
        assert repr(crs) == f'CRS("EPSG:{code}")' and crs.area_of_use == CRS(code).area_of_use
    assert from_wgs84(crs, (14.0, 47.5)) == pytest.approx(from_wgs84(CRS(code), (14.0, 47.5)), abs=1e-6)
    if code == 3416:
        # ETRS89 and its Austrian realization take WGS 84's coordinates: the conic of the text, computed here.
        want = lcc_forward(47.5, 14.0, GRS80, lat_origin=47.5, lon_origin=13 + 1 / 3, easting=400000.0,
                           northing=400000.0, parallels=(49.0, 46.0))
        assert from_wgs84(crs, (14.0, 47.5)) == pytest.approx(want, abs=1e-3)


def test_a_definition_several_realizations_share_names_none_of_them():
    # Lambert-93 is on RGF93 v1, v2 and v2b (2154, 9793, 9794), all ETRS89's realizations: without a code the
    # text on ETRS89 is one of them only as a guess, below to_epsg's default confidence.
    crs = CRS(projcs("ETRS89 / Lambert-93", geogcs("ETRS89", name="ETRS89"), LAMBERT_93))
    assert crs.to_epsg() is None
    assert crs.to_epsg(60) in (2154, 9793, 9794)
    # A national UTM zone written on ETRS89 is ETRS89's own zone, not one realization's.
    utm = CRS(projcs("ETRS89 / UTM 35N", geogcs("ETRS89", name="ETRS89"), TM35FIN))
    assert utm.to_epsg() == 25835 and utm != CRS(3067)


# PZ-90.02 and PZ-90.11 as GDAL's WKT1 spells their datums.
PZ90_SPHEROID = 'SPHEROID["PZ-90",6378136,298.257839303]'
PZ90_02 = geogcs("Parametry_Zemli_1990_02", name="PZ-90.02", spheroid=PZ90_SPHEROID)
PZ90_11 = geogcs("Parametry_Zemli_1990_11", name="PZ-90.11", spheroid=PZ90_SPHEROID)
MOSCOW = (37.6, 55.75)
# PZ-90 to WGS 84 (2), EPSG:1244, coordinate frame, rotation in arc-seconds, scale in ppm.
PZ90_TO_WGS84 = dict(t=(-1.08, -0.27, -0.9), r=(0.0, 0.0, 0.16), ds=-0.12)


@pytest.mark.parametrize("text, code", [(PZ90_02, 9474), (PZ90_11, 9475)])
def test_an_underscored_version_names_its_datum(text, code):
    crs = CRS(text)
    assert crs.to_epsg() == code and crs == CRS(code)
    # Stamped with PZ-90's 4740, the text is still on its own datum: 2.8 m from PZ-90's point at Moscow.
    stamped = CRS(text[:-1] + ',AUTHORITY["EPSG","4740"]]')
    assert stamped.to_epsg() == code and stamped != CRS(4740) and stamped == CRS(code)
    got = from_wgs84(stamped, MOSCOW)
    assert got == pytest.approx(from_wgs84(CRS(code), MOSCOW), abs=1e-9)
    pz90 = geodetic(bursa_wolf_reverse(geocentric(*MOSCOW, WGS84), **PZ90_TO_WGS84), (6378136.0, 298.257839303))
    assert from_wgs84(CRS(4740), MOSCOW) == pytest.approx(pz90, abs=1e-9)
    assert math.hypot((got[0] - pz90[0]) * math.cos(math.radians(55.75)), got[1] - pz90[1]) * 111.2e3 > 2.5


@pytest.mark.parametrize("code", [7677, 7678, 7679, 7680, 9474, 9475])
def test_pz90_versions_in_gdals_spelling_are_their_codes(code):
    text = CRS(code).to_wkt("WKT1_GDAL")
    for name in ("Parametry Zemli 1990.02", "Parametry Zemli 1990.11"):
        text = text.replace(f'"{name}"', '"' + name.replace(" ", "_").replace(".", "_") + '"')
    # Without any identifier, as a .prj or another program's text holds it.
    while "AUTHORITY[" in text:
        at = text.index("AUTHORITY[")
        text = text[:text.rindex(",", 0, at)] + text[text.index("]", at) + 1:]
    assert "Parametry_Zemli" in text
    crs = CRS(text)
    assert crs == CRS(code)

"""A stamped EPSG identifier counts as the CRS's code by one rule for to_epsg, str, repr, area_of_use and a
Transformer's repr alike: only where the dataset holds a CRS of that code and the text is that CRS (the same
kind, figure and projection). An engineering CRS stamped ID["EPSG",4326] showed as CRS("EPSG:4326") with the
world as its area while to_epsg was None; ID["EPSG",99999999] gave to_epsg 99999999, which from_epsg
refuses."""
import pytest

from meridra import CRS, CRSError, Transformer

WGS84_DATUM = 'DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,298.257223563]]'
LAT_LON = ('CS[ellipsoidal,2],AXIS["latitude",north,ANGLEUNIT["degree",0.0174532925199433]],'
           'AXIS["longitude",east,ANGLEUNIT["degree",0.0174532925199433]]')


def geographic(name, datum, code):
    return f'GEOGCRS["{name}",{datum},{LAT_LON},ID["EPSG",{code}]]'


def engineering(code):
    return ('ENGCRS["A site",EDATUM["Site datum"],CS[Cartesian,2],AXIS["x",east,LENGTHUNIT["metre",1]],'
            f'AXIS["y",north,LENGTHUNIT["metre",1]],ID["EPSG",{code}]]')


def utm32(false_easting, code):
    return (f'PROJCS["WGS 84 / UTM zone 32N",GEOGCS["WGS 84",{WGS84_DATUM.replace("ELLIPSOID", "SPHEROID")}'
            ',PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],'
            'PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],PARAMETER["scale_factor",0.9996],'
            f'PARAMETER["false_easting",{false_easting}],PARAMETER["false_northing",0],UNIT["metre",1],'
            f'AUTHORITY["EPSG","{code}"]]')


# (text, the stamped code when it counts, None when it does not)
CASES = {
    "WGS 84 stamped 4326": (geographic("WGS 84", WGS84_DATUM, 4326), 4326),
    "a code the dataset lacks": (geographic("Local WGS 84", WGS84_DATUM, 99999999), None),
    "an engineering CRS stamped 4326": (engineering(4326), None),
    "an engineering CRS stamped 99999999": (engineering(99999999), None),
    "Clarke 1866 stamped 4326": (
        geographic("NAD27 as 4326", 'DATUM["North American Datum 1927",ELLIPSOID["Clarke 1866",6378206.4,294.9786982]]',
                   4326), None),
    "UTM 32N stamped 32632": (utm32(500000, 32632), 32632),
    "UTM 32N 1 km east stamped 32632": (utm32(501000, 32632), None),
}


@pytest.mark.parametrize("case", sorted(CASES))
def test_one_rule_for_the_stamped_code(case):
    text, counted = CASES[case]
    crs = CRS(text)
    code = crs.to_epsg()
    if counted is not None:
        assert code == counted
        assert str(crs) == f"EPSG:{counted}"
        assert repr(crs) == f'CRS("EPSG:{counted}")'
        assert crs.area_of_use == CRS.from_epsg(counted).area_of_use
        return
    assert code is None or CRS.from_epsg(code).to_epsg() == code, "to_epsg gives a code from_epsg refuses"
    assert str(crs) == crs.name and repr(crs) == f'CRS("{crs.name}")'
    assert crs.area_of_use is None


def test_to_epsg_gives_only_codes_from_epsg_takes():
    for text, _ in CASES.values():
        code = CRS(text).to_epsg(min_confidence=0)
        if code is not None:
            CRS.from_epsg(code)
    with pytest.raises(CRSError, match="EPSG:99999999 is not in the EPSG dataset"):
        CRS.from_epsg(99999999)


def test_a_transformers_repr_follows_the_rule():
    local = CRS(CASES["a code the dataset lacks"][0])
    assert repr(Transformer.from_crs(local, 3857)) == (
        'Transformer(from_crs="Local WGS 84", to_crs="EPSG:3857", always_xy=False)')
    stamped = CRS(CASES["WGS 84 stamped 4326"][0])
    assert repr(Transformer.from_crs(stamped, 3857)).startswith('Transformer(from_crs="EPSG:4326"')


def test_every_way_of_giving_a_code_shows_it():
    for crs in (CRS(4326), CRS.from_epsg(4326), CRS("EPSG:4326"), CRS(CRS(4326)), CRS(CRS(4326).to_wkt())):
        assert (str(crs), crs.to_epsg()) == ("EPSG:4326", 4326)
        assert crs.area_of_use == (-180.0, -90.0, 180.0, 90.0)


# A stamped code is the CRS's only where the datum the text states is the code's. EPSG:4269 (NAD83) stamped on
# a text of NAD83(HARN), as GDAL's WKT1 names it and as ESRI's .prj does, was given to_epsg 4269, its repr and
# area, while its points followed the HARN datum, a metre apart; MGI's texts stamped with the code of DHDN (on
# the same Bessel figure) likewise. Each case: the text, the code stamped, the code of the datum it states and
# a point (longitude, latitude) where the two codes' operations differ.
UTM15_ON_HARN = ('PROJCS["NAD83 / UTM zone 15N",GEOGCS["NAD83",DATUM["NAD83 (High Accuracy Reference Network)",'
                 'SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],'
                 'AUTHORITY["EPSG","{base}"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],'
                 'PARAMETER["central_meridian",-93],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],'
                 'PARAMETER["false_northing",0],UNIT["metre",1]{own}]')

STAMPED_ON_OTHER_DATUMS = {
    "NAD83(HARN) WKT1": ('GEOGCS["NAD83",DATUM["NAD83_High_Accuracy_Reference_Network",SPHEROID["GRS 1980",'
                         '6378137,298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],'
                         'AUTHORITY["EPSG","4269"]]', 4269, 4152, (-100.0, 40.0)),
    "NAD83(HARN) ESRI": ('GEOGCS["GCS_North_American_1983",DATUM["D_North_American_1983_HARN",SPHEROID["GRS_1980",'
                         '6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433],'
                         'AUTHORITY["EPSG","4269"]]', 4269, 4152, (-100.0, 40.0)),
    # EPSG:4312's WKT1 as the module writes it, and its ESRI .prj.
    "MGI WKT1": ('GEOGCS["MGI",DATUM["Militar-Geographische Institut",SPHEROID["Bessel 1841",6377397.155,'
                 '299.1528128]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4314"]]',
                 4314, 4312, (18.41, 43.86)),
    "MGI ESRI": ('GEOGCS["GCS_MGI",DATUM["D_MGI",SPHEROID["Bessel_1841",6377397.155,299.1528128]],'
                 'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433],AUTHORITY["EPSG","4314"]]',
                 4314, 4312, (18.41, 43.86)),
    # NAD83(HARN) / UTM zone 15N written with NAD83's codes on the CRS and on its base, or on its base alone: the
    # base's stamp names the datum the search takes the operations of, as the CRS's own does.
    "NAD83(HARN) / UTM 15N WKT1": (UTM15_ON_HARN.format(base="4269", own=',AUTHORITY["EPSG","26915"]'), 26915, 3745,
                                   (-93.0, 45.0)),
    "NAD83(HARN) / UTM 15N WKT1 base stamped": (UTM15_ON_HARN.format(base="4269", own=""), 26915, 3745,
                                                (-93.0, 45.0)),
}


@pytest.mark.parametrize("case", sorted(STAMPED_ON_OTHER_DATUMS))
def test_a_code_stamped_on_another_datum_is_not_the_code(case):
    text, stamped, own, point = STAMPED_ON_OTHER_DATUMS[case]
    crs = CRS(text)
    assert crs.to_epsg() == own
    assert repr(crs) != f'CRS("EPSG:{stamped}")' and crs.area_of_use is None
    assert crs == CRS(own) and crs != CRS(stamped)
    got = Transformer.from_crs(4326, crs, always_xy=True).transform(*point)
    assert got == Transformer.from_crs(4326, own, always_xy=True).transform(*point)
    # A metre or more from the stamped code's point there.
    other = Transformer.from_crs(4326, stamped, always_xy=True).transform(*point)
    assert abs(got[0] - other[0]) + abs(got[1] - other[1]) > 5e-6


@pytest.mark.parametrize("case", ["MGI WKT1", "MGI ESRI"])
def test_mgi_stamped_as_dhdn_is_transformed_as_mgi(case):
    from test_datum_shifts import BESSEL, WGS84, bursa_wolf_reverse, geocentric, geodetic
    from test_texts_outside_code_areas import MGI_TO_WGS84, SARAJEVO
    crs = CRS(STAMPED_ON_OTHER_DATUMS[case][0])
    # MGI's shift to WGS 84 at Sarajevo, where DHDN's records move the point hundreds of metres elsewhere.
    want = geodetic(bursa_wolf_reverse(geocentric(*SARAJEVO, WGS84), **MGI_TO_WGS84), BESSEL)
    assert Transformer.from_crs(4326, crs, always_xy=True).transform(*SARAJEVO) == pytest.approx(want, abs=1e-9)

"""A CRS text that is its code (a shapefile's .prj as ESRI writes it, GeoPackage's WKT1 with AUTHORITY,
WKT2:2015, WKT2 with its ID but no USAGE) is transformed as its code outside the code's area of use too. No
such text states an area; identified as its code, the CRS takes the code's, and outside it the code's datum
shift is chosen by that area. The expected values are the dataset's shift written out here (geodetic to
geocentric, the Bursa-Wolf formula, and back): without the code's area the ballpark took the points outside
it and moved nothing, 93 m from the code at Sarajevo for MGI (EPSG:4312, whose area is Austria)."""

import pytest

from meridra import CRS, Transformer
from test_datum_shifts import BESSEL, WGS84, bursa_wolf, bursa_wolf_reverse, geocentric, geodetic

DEGREE = "0.0174532925199433"

MGI_TEXTS = {
    "ESRI .prj": 'GEOGCS["GCS_MGI",DATUM["D_MGI",SPHEROID["Bessel_1841",6377397.155,299.1528128]],'
                 'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]',
    "GeoPackage WKT1": 'GEOGCS["MGI",DATUM["Militar_Geographische_Institute",SPHEROID["Bessel 1841",6377397.155,'
                       '299.1528128,AUTHORITY["EPSG","7004"]],AUTHORITY["EPSG","6312"]],PRIMEM["Greenwich",0,'
                       f'AUTHORITY["EPSG","8901"]],UNIT["degree",{DEGREE},AUTHORITY["EPSG","9122"]],'
                       'AXIS["Latitude",NORTH],AXIS["Longitude",EAST],AUTHORITY["EPSG","4312"]]',
    "WKT2:2015": 'GEODCRS["MGI",DATUM["Militar-Geographische Institut",ELLIPSOID["Bessel 1841",6377397.155,'
                 '299.1528128,LENGTHUNIT["metre",1]]],PRIMEM["Greenwich",0,ANGLEUNIT["degree",'
                 f'{DEGREE}]],CS[ellipsoidal,2],AXIS["latitude",north,ORDER[1],ANGLEUNIT["degree",{DEGREE}]],'
                 f'AXIS["longitude",east,ORDER[2],ANGLEUNIT["degree",{DEGREE}]],ID["EPSG",4312]]',
}
# MGI to WGS 84 (3), EPSG:1618, position vector: the record whose area holds Austria's, which the code takes
# outside it.
MGI_TO_WGS84 = dict(t=(577.326, 90.129, 463.919), r=(5.137, 1.474, 5.297), ds=2.4232)
SARAJEVO = (18.41, 43.86)


def mgi_texts():
    texts = dict(MGI_TEXTS)
    # The module's own WKT2 with its ID kept and its USAGE taken out.
    wkt2 = CRS(4312).to_wkt()
    start = wkt2.index(",\n    USAGE[")
    end = wkt2.index("]]", start) + 2
    texts["WKT2 without USAGE"] = wkt2[:start] + wkt2[end:]
    return texts


@pytest.mark.parametrize("form", sorted(mgi_texts()))
def test_mgi_texts_take_the_codes_shift_outside_its_area(form):
    text = mgi_texts()[form]
    assert CRS(text).to_epsg() == 4312
    want = geodetic(bursa_wolf(geocentric(*SARAJEVO, BESSEL), **MGI_TO_WGS84), WGS84)
    assert Transformer.from_crs(text, 4326, always_xy=True).transform(*SARAJEVO) == pytest.approx(want, abs=1e-9)
    back = geodetic(bursa_wolf_reverse(geocentric(*SARAJEVO, WGS84), **MGI_TO_WGS84), BESSEL)
    got = Transformer.from_crs(4326, text, always_xy=True).transform(*SARAJEVO)
    assert got == pytest.approx(back, abs=1e-9)
    # 93 m from the point the ballpark gave back unmoved.
    assert abs(got[0] - SARAJEVO[0]) > 1e-3
    assert got == pytest.approx(Transformer.from_crs(4326, 4312, always_xy=True).transform(*SARAJEVO), abs=1e-12)


LGD2006_TEXTS = {
    "GeoPackage WKT1": 'GEOCCS["LGD2006",DATUM["Libyan_Geodetic_Datum_2006",SPHEROID["International 1924",6378388,297,'
                       'AUTHORITY["EPSG","7022"]],AUTHORITY["EPSG","6754"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG",'
                       '"8901"]],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Geocentric X",OTHER],'
                       'AXIS["Geocentric Y",OTHER],AXIS["Geocentric Z",NORTH],AUTHORITY["EPSG","4899"]]',
    "WKT2:2015": 'GEODCRS["LGD2006",DATUM["Libyan Geodetic Datum 2006",ELLIPSOID["International 1924",6378388,297,'
                 'LENGTHUNIT["metre",1]]],PRIMEM["Greenwich",0,ANGLEUNIT["degree",0.0174532925199433]],'
                 'CS[Cartesian,3],AXIS["(X)",geocentricX,ORDER[1],LENGTHUNIT["metre",1]],AXIS["(Y)",geocentricY,'
                 'ORDER[2],LENGTHUNIT["metre",1]],AXIS["(Z)",geocentricZ,ORDER[3],LENGTHUNIT["metre",1]],'
                 'ID["EPSG",4899]]',
}
# LGD2006 to WGS 84 (1), EPSG:15908: geocentric translations, recorded for Libya alone.
LGD2006_TO_WGS84 = (-208.4058, -109.8777, -2.5764)


@pytest.mark.parametrize("form", sorted(LGD2006_TEXTS))
def test_a_geocentric_text_takes_the_codes_shift_outside_its_area(form):
    text = LGD2006_TEXTS[form]
    # In Egypt, east of Libya.
    lon, lat, h = 27.5, 30.0, 100.0
    want = [x - t for x, t in zip(geocentric(lon, lat, WGS84, h), LGD2006_TO_WGS84)]
    got = Transformer.from_crs(4979, text, always_xy=True).transform(lon, lat, h)
    assert got == pytest.approx(want, abs=1e-3)
    assert got == pytest.approx(Transformer.from_crs(4979, 4899, always_xy=True).transform(lon, lat, h), abs=1e-6)


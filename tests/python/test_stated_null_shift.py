"""A shift to WGS 84 of zeros that a text states (WKT1 TOWGS84[0,0,0,0,0,0,0], as GDAL wrote every ETRS89
CRS; a WKT2 BOUNDCRS with a null ABRIDGEDTRANSFORMATION) is the shift the text is transformed with, with
or without the identifiers beside it, as any other stated shift is. EPSG:3035's text with its AUTHORITY
took the dataset's operations for the code, the same text without them the null shift: 0.45 m apart at
the centre of 3035's area, where a shift of 1 mm made both follow the text. The expected values are computed
here: the null shift changes the figure from WGS 84's to GRS 1980's through geocentric coordinates, and
the Lambert azimuthal equal-area formula places the point."""

import re

import pytest
from test_epsg_database import WGS84, to_geocentric, to_geographic
from test_epsg_methods import GRS80
from test_pseudo_mercator_datum_shifts import ETRS_LAEA, laea_forward

from meridra import CRS, Transformer

# GDAL's WKT1 of EPSG:4258 and EPSG:3035 before GDAL 3, as GeoTIFF and GeoPackage files hold them.
GEOGCS_4258 = ('GEOGCS["ETRS89",DATUM["European_Terrestrial_Reference_System_1989",SPHEROID["GRS 1980",6378137,'
               '298.257222101,AUTHORITY["EPSG","7019"]],TOWGS84[{shift}],AUTHORITY["EPSG","6258"]],'
               'PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,'
               'AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4258"]]')
PROJCS_3035 = ('PROJCS["ETRS89 / LAEA Europe",' + GEOGCS_4258 + ',PROJECTION["Lambert_Azimuthal_Equal_Area"],'
               'PARAMETER["latitude_of_center",52],PARAMETER["longitude_of_center",10],'
               'PARAMETER["false_easting",4321000],PARAMETER["false_northing",3210000],'
               'UNIT["metre",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","3035"]]')

# PROJ's WKT2 of the same CRS: a bound CRS whose abridged transformation states the shift.
BOUND_3035 = (
    'BOUNDCRS[SOURCECRS[PROJCRS["ETRS89 / LAEA Europe",BASEGEOGCRS["ETRS89",DATUM["European Terrestrial Reference '
    'System 1989",ELLIPSOID["GRS 1980",6378137,298.257222101,LENGTHUNIT["metre",1]]],PRIMEM["Greenwich",0,'
    'ANGLEUNIT["degree",0.0174532925199433]],ID["EPSG",4258]],CONVERSION["Europe Equal Area 2001",'
    'METHOD["Lambert Azimuthal Equal Area",ID["EPSG",9820]],PARAMETER["Latitude of natural origin",52,'
    'ANGLEUNIT["degree",0.0174532925199433],ID["EPSG",8801]],PARAMETER["Longitude of natural origin",10,'
    'ANGLEUNIT["degree",0.0174532925199433],ID["EPSG",8802]],PARAMETER["False easting",4321000,'
    'LENGTHUNIT["metre",1],ID["EPSG",8806]],PARAMETER["False northing",3210000,LENGTHUNIT["metre",1],'
    'ID["EPSG",8807]]],CS[Cartesian,2],AXIS["easting (X)",east,ORDER[1],LENGTHUNIT["metre",1]],'
    'AXIS["northing (Y)",north,ORDER[2],LENGTHUNIT["metre",1]],ID["EPSG",3035]]],'
    'TARGETCRS[GEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,298.257223563,'
    'LENGTHUNIT["metre",1]]],PRIMEM["Greenwich",0,ANGLEUNIT["degree",0.0174532925199433]],CS[ellipsoidal,2],'
    'AXIS["latitude",north,ORDER[1],ANGLEUNIT["degree",0.0174532925199433]],AXIS["longitude",east,ORDER[2],'
    'ANGLEUNIT["degree",0.0174532925199433]],ID["EPSG",4326]]],ABRIDGEDTRANSFORMATION["Transformation from '
    'ETRS89 to WGS84",METHOD["Position Vector transformation (geog2D domain)",ID["EPSG",9606]],'
    'PARAMETER["X-axis translation",{tx},ID["EPSG",8605]],PARAMETER["Y-axis translation",0,ID["EPSG",8606]],'
    'PARAMETER["Z-axis translation",0,ID["EPSG",8607]],PARAMETER["X-axis rotation",0,ID["EPSG",8608]],'
    'PARAMETER["Y-axis rotation",0,ID["EPSG",8609]],PARAMETER["Z-axis rotation",0,ID["EPSG",8610]],'
    'PARAMETER["Scale difference",1,ID["EPSG",8611]]]]')

# (longitude, latitude) on WGS 84: the centre of 3035's area of use and points across it.
POINTS = [(4.6, 54.7), (10.0, 52.0), (-5.0, 40.0), (25.0, 60.0), (-20.0, 65.0)]


def without_identifiers(text):
    return re.sub(r',(AUTHORITY|ID)\[[^\[\]]*\]', '', text)


def shifted(lon, lat, tx):
    """The WGS 84 point on the datum whose geocentric coordinates are WGS 84's less the translation."""
    x, y, z = to_geocentric(lat, lon, WGS84)
    lat2, lon2 = to_geographic(x - tx, y, z, GRS80)
    return lon2, lat2


def geographic_text(tx):
    return GEOGCS_4258.format(shift=f"{tx!r},0,0,0,0,0,0")


def projected_text(tx):
    return PROJCS_3035.format(shift=f"{tx!r},0,0,0,0,0,0")


def bound_text(tx):
    return BOUND_3035.format(tx=repr(tx))


@pytest.mark.parametrize("tx", [0.0, 0.001])
@pytest.mark.parametrize("form", [projected_text, bound_text], ids=["wkt1", "wkt2-bound"])
def test_a_stated_shift_of_zeros_is_taken_with_or_without_identifiers(form, tx):
    stated = form(tx)
    bare = without_identifiers(stated)
    assert not re.search(r'\b(AUTHORITY|ID)\[', bare)
    with_ids = Transformer.from_crs(4326, CRS(stated), always_xy=True)
    without_ids = Transformer.from_crs(4326, CRS(bare), always_xy=True)
    for lon, lat in POINTS:
        own_lon, own_lat = shifted(lon, lat, tx)
        expected = laea_forward(own_lat, own_lon, GRS80, **ETRS_LAEA)
        # To a millimetre: the null shift changes the figure by 0.1 mm at most.
        assert with_ids.transform(lon, lat) == pytest.approx(expected, abs=1e-3), (lon, lat)
        assert without_ids.transform(lon, lat) == pytest.approx(with_ids.transform(lon, lat), abs=1e-6)


@pytest.mark.parametrize("tx", [0.0, 0.001])
def test_a_geographic_text_with_a_shift_of_zeros(tx):
    stated = geographic_text(tx)
    with_ids = Transformer.from_crs(4326, CRS(stated), always_xy=True)
    without_ids = Transformer.from_crs(4326, CRS(without_identifiers(stated)), always_xy=True)
    for lon, lat in POINTS:
        expected = shifted(lon, lat, tx)
        # To a millimetre: the change of figure moves a latitude by some 1e-9 degree.
        assert with_ids.transform(lon, lat) == pytest.approx(expected, abs=1e-8), (lon, lat)
        assert without_ids.transform(lon, lat) == pytest.approx(with_ids.transform(lon, lat), abs=1e-12)


def test_the_code_itself_keeps_the_datasets_operations():
    # EPSG:3035 stated by its code alone, or by a text without a shift of its own, takes the dataset's
    # operations: a text that states a shift is what differs from it, not the code.
    code = Transformer.from_crs(4326, CRS(3035), always_xy=True)
    no_shift = re.sub(r',TOWGS84\[[^\]]*\]', '', projected_text(0.0))
    for text in (no_shift, without_identifiers(no_shift), CRS(3035).to_wkt()):
        t = Transformer.from_crs(4326, CRS(text), always_xy=True)
        for lon, lat in POINTS:
            assert t.transform(lon, lat) == pytest.approx(code.transform(lon, lat), abs=1e-6), (text, lon, lat)

"""A WKT2 ellipsoid states its semi-major axis in its own LENGTHUNIT: kilometres, or the feet the EPSG dataset
defines six of its ellipsoids in. The axis reaches the figure in metres: the ellipsoid's getters, to_proj4's
+a, the projections and geocentric coordinates computed on it, and to_wkt, which writes it in metres beside
LENGTHUNIT["metre",1], so a round trip keeps it. Once the unit was never read: a figure in kilometres was
6378.25 m across, and EPSG:2066 written with Clarke 1858 in Clarke's feet landed 3.5 km away."""
import math
import re

import pytest

from meridra import CRS, Transformer

# ELLIPSOID["E",6378.25,300,...] in kilometres and in metres; a GRS 1980 figure in US survey feet.
KM = 1000.0
US_FOOT = 12 / 39.37


def geographic(ellipsoid):
    return (f'GEOGCRS["g",DATUM["d",{ellipsoid}],PRIMEM["Greenwich",0],CS[ellipsoidal,2],'
            'AXIS["latitude",north,ANGLEUNIT["degree",0.0174532925199433]],'
            'AXIS["longitude",east,ANGLEUNIT["degree",0.0174532925199433]]]')


def geocentric(ellipsoid):
    return (f'GEODCRS["x",DATUM["d",{ellipsoid}],PRIMEM["Greenwich",0],CS[Cartesian,3],'
            'AXIS["(X)",geocentricX,LENGTHUNIT["metre",1]],AXIS["(Y)",geocentricY,LENGTHUNIT["metre",1]],'
            'AXIS["(Z)",geocentricZ,LENGTHUNIT["metre",1]]]')


def transverse_mercator(ellipsoid):
    return (f'PROJCRS["tm",BASEGEOGCRS["g",DATUM["d",{ellipsoid}],PRIMEM["Greenwich",0]],'
            'CONVERSION["c",METHOD["Transverse Mercator"],PARAMETER["Latitude of natural origin",0],'
            'PARAMETER["Longitude of natural origin",9],PARAMETER["Scale factor at natural origin",0.9996],'
            'PARAMETER["False easting",500000],PARAMETER["False northing",0]],CS[Cartesian,2],'
            'AXIS["easting",east,LENGTHUNIT["metre",1]],AXIS["northing",north,LENGTHUNIT["metre",1]]]')


FIGURES = [
    # (ellipsoid text, semi-major axis in metres, inverse flattening)
    ('ELLIPSOID["E",6378.25,300,LENGTHUNIT["kilometre",1000]]', 6378.25 * KM, 300.0),
    ('ELLIPSOID["E",6378.25,300,UNIT["km",1000]]', 6378.25 * KM, 300.0),
    ('SPHEROID["E",6378.25,300,LENGTHUNIT["kilometre",1000]]', 6378.25 * KM, 300.0),
    (f'ELLIPSOID["GRS 1980 (ftUS)",{6378137 / US_FOOT!r},298.257222101,LENGTHUNIT["US survey foot",{US_FOOT!r}]]',
     6378137 / US_FOOT * US_FOOT, 298.257222101),
    ('ELLIPSOID["E",6378250,300,LENGTHUNIT["metre",1]]', 6378250.0, 300.0),
    ('ELLIPSOID["E",6378250,300]', 6378250.0, 300.0),
]


def geocentric_of(lon, lat, h, a, rf):
    e2 = (2 - 1 / rf) / rf
    phi, lam = math.radians(lat), math.radians(lon)
    n = a / math.sqrt(1 - e2 * math.sin(phi) ** 2)
    return ((n + h) * math.cos(phi) * math.cos(lam), (n + h) * math.cos(phi) * math.sin(lam),
            (n * (1 - e2) + h) * math.sin(phi))


@pytest.mark.parametrize("ellipsoid, a, rf", FIGURES)
def test_the_ellipsoids_unit_reaches_the_figure(ellipsoid, a, rf):
    crs = CRS(geographic(ellipsoid))
    assert crs.ellipsoid.semi_major_metre == pytest.approx(a, rel=1e-15)
    assert crs.ellipsoid.semi_minor_metre == pytest.approx(a * (1 - 1 / rf), rel=1e-15)
    assert crs.ellipsoid.inverse_flattening == pytest.approx(rf, rel=1e-12)
    # In metres after +a=, where the figure is no built-in one (GRS 1980 in feet is +ellps=GRS80).
    plus_a = re.search(r"\+a=([0-9.e+]+)", crs.to_proj4())
    assert plus_a is None or float(plus_a.group(1)) == pytest.approx(a, rel=1e-15)
    # Written in metres with its unit, the figure reads back.
    written = crs.to_wkt()
    assert re.search(r'ELLIPSOID\["[^"]*",([0-9.e+]+),[^\]]*LENGTHUNIT\["metre",1\]\]', written).group(1) != ""
    for text in (written, crs.to_proj4(), crs.to_wkt("WKT1_GDAL")):
        assert CRS(text).ellipsoid.semi_major_metre == pytest.approx(a, rel=1e-15), text
    assert CRS(written) == crs == CRS(crs.to_wkt("WKT1_GDAL"))
    # Geocentric coordinates on the figure, by the formula.
    to_xyz = Transformer.from_crs(geographic(ellipsoid), geocentric(ellipsoid), always_xy=True)
    assert to_xyz.transform(10.0, 50.0, 0.0) == pytest.approx(geocentric_of(10.0, 50.0, 0.0, a, rf), abs=1e-6)
    # A projection on it computes as on the figure in metres.
    point = (10.0, 50.0)
    in_metres = f'ELLIPSOID["E",{a!r},{rf!r},LENGTHUNIT["metre",1]]'
    assert Transformer.from_crs(geographic(ellipsoid), transverse_mercator(ellipsoid), always_xy=True).transform(
        *point) == pytest.approx(Transformer.from_crs(geographic(in_metres), transverse_mercator(in_metres),
                                                      always_xy=True).transform(*point), abs=1e-6)


# The ellipsoids of the EPSG dataset defined in other units (its own parameters: semi-major axis, semi-minor
# axis or inverse flattening, unit and metres per unit), and the current CRSs on them.
DATASET = {
    7007: ("Clarke 1858", 20926348.0, 20855233.0, None, "Clarke's foot", 0.3047972654,
           [4157, 4302, 4738, 5464, 2066, 2314, 3407, 5589, 30200]),
    7034: ("Clarke 1880", 20926202.0, 20854895.0, None, "Clarke's foot", 0.3047972654, [4241, 24100]),
    7042: ("Everest (1830 Definition)", 20922931.8, 20853374.58, None, "Indian foot", 12 / 39.370142,
           [4243, 24370, 24371, 24372, 24373, 24374, 24382]),
    7046: ("Bessel Namibia (GLM)", 6377397.155, None, 299.1528128, "German legal metre", 1.0000135965,
           [4293, 29333, 29371, 29373, 29375, 29377, 29379, 29381, 29383, 29385]),
    7055: ("Clarke 1880 (international foot)", 20926202.0, 20854895.0, None, "foot", 0.3048,
           [4748, 4752, 3139, 3140]),
}
CASES = [(code, figure) for figure, (*_, codes) in DATASET.items() for code in codes]


# Each CRS written in WKT2 as the dataset defines its ellipsoid, in the ellipsoid's unit and without
# identifiers: the figure is the dataset's in metres, the CRS is its code's, and it maps the middle of its
# area as the code does (within a millimetre).
@pytest.mark.parametrize("code, figure", CASES)
def test_dataset_crss_with_their_ellipsoids_in_feet(code, figure):
    name, a, b, rf, unit, metres, _ = DATASET[figure]
    rf = rf if rf is not None else a / (a - b)
    crs = CRS(code)
    written = re.sub(r',\s*ID\["EPSG",[0-9]+\]', "", crs.to_wkt())
    stated = f'ELLIPSOID["{name}",{a!r},{rf!r},LENGTHUNIT["{unit}",{metres!r}]]'
    text, replaced = re.subn(r'ELLIPSOID\["[^"]*",[^,]+,[^,]+,\s*LENGTHUNIT\["metre",1\]\]', stated, written)
    assert replaced == 1, written
    read = CRS(text)
    assert read.ellipsoid.semi_major_metre == pytest.approx(a * metres, rel=1e-15)
    assert read.ellipsoid.semi_minor_metre == pytest.approx(a * metres * (1 - 1 / rf), rel=1e-12)
    assert read == crs
    if crs.is_projected:
        west, south, east, north = crs.area_of_use
        point = ((west + east) / 2, (south + north) / 2)
        assert Transformer.from_crs(4326, text, always_xy=True).transform(*point) == pytest.approx(
            Transformer.from_crs(4326, code, always_xy=True).transform(*point), abs=1e-3)


# A datum ensemble's ellipsoid in kilometres: the WGS 84 ensemble is 4326's.
def test_an_ensembles_ellipsoid_in_kilometres():
    degree = 'ANGLEUNIT["degree",0.0174532925199433]'
    text = ('GEOGCRS["WGS 84",ENSEMBLE["World Geodetic System 1984 ensemble",'
            'MEMBER["World Geodetic System 1984 (Transit)"],MEMBER["World Geodetic System 1984 (G730)"],'
            'ELLIPSOID["WGS 84",6378.137,298.257223563,LENGTHUNIT["kilometre",1000]],ENSEMBLEACCURACY[2.0]],'
            f'PRIMEM["Greenwich",0,{degree}],CS[ellipsoidal,2],AXIS["geodetic latitude (Lat)",north,{degree}],'
            f'AXIS["geodetic longitude (Lon)",east,{degree}]]')
    crs = CRS(text)
    assert crs.ellipsoid.semi_major_metre == 6378.137 * KM
    assert crs == CRS(4326) and crs.to_epsg() == 4326

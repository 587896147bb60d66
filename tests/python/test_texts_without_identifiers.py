"""A CRS written without identifiers (its WKT with every ID removed, as many files store it, or a PROJ
string) is transformed as the CRS of its code: it takes the same records of the dataset. The code's own
transformation is the truth for the positions, and the heights are checked against H = h - N and the
depth N - h with N interpolated here from a synthetic geoid grid written under the name the records give.

What went wrong before, by kind: a projected CRS's base without its datum's code reached its records as if
the projected CRS were geographic (Anguilla's output in radians), missed the longitude rotation its datum
is joined to WGS 84 by (Tokyo 1892's Korea belts), the meridian of its datum (CH1903 (Bern), MGI (Ferro))
or was judged over its own area instead of its base's (DHDN's zone 1 offshore); WGS 84 given as
`+proj=longlat +datum=WGS84` or as WKT without identifiers took the ballpark to them; a compound or
vertical CRS without identifiers passed its height through or found no operation."""
import math
import re

import pytest

from meridra import CRS, ProjError, Transformer
from test_compound_heights import Grid

FOOT = 0.3048


def without_identifiers(text):
    text = re.sub(r",\s*ID\[[^\]]*\]", "", text)
    return re.sub(r",\s*AUTHORITY\[[^\]]*\]", "", text)


def middle(crs):
    west, south, east, north = crs.area_of_use
    if east < west:
        east += 360
    lon = (west + east) / 2
    return (lon - 360 if lon > 180 else lon), (south + north) / 2


def assert_metres(got, want):
    assert got == pytest.approx(want, abs=1e-3)


# The nine CRSs that placed points elsewhere, written without identifiers, from EPSG:4326 at the middle of
# their areas: Anguilla 1957 / British West Indies Grid, the Tokyo 1892 Korea belts, DHDN 3-degree
# Gauss-Kruger zone 1 (offshore), CH1903 (Bern) / LV03C, and the MGI (Ferro) zones.
UNIDENTIFIED = [2000, 5171, 5172, 5520, 5680, 21780, 31253, 31283, 31290]


@pytest.mark.parametrize("code", UNIDENTIFIED)
def test_a_projected_crs_without_identifiers_places_points_as_its_code(code):
    crs = CRS.from_epsg(code)
    text = CRS(without_identifiers(crs.to_wkt()))
    assert "ID[" not in text.to_wkt() or text.to_epsg() == code
    lon, lat = middle(crs)
    want = Transformer.from_crs(4326, crs, always_xy=True).transform(lon, lat)
    assert_metres(Transformer.from_crs(4326, text, always_xy=True).transform(lon, lat), want)
    assert_metres(Transformer.from_crs(text, 4326, always_xy=True).transform(*want),
                  Transformer.from_crs(crs, 4326, always_xy=True).transform(*want))


def moved_false_easting(code, metres):
    """The CRS's WKT without identifiers, renamed, its false easting `metres` larger: a CRS of the datum that
    the dataset does not hold, so that only its datum's name can bring it the datum's records."""
    text = without_identifiers(CRS.from_epsg(code).to_wkt())
    text = re.sub(r'^PROJCRS\["[^"]*"', 'PROJCRS["A grid of its own"', text)
    parameter = re.compile(r'(PARAMETER\["[^"]*[Ee]asting[^"]*",)([-0-9.eE+]+)')
    assert parameter.search(text)
    return CRS(parameter.sub(lambda m: m.group(1) + repr(float(m.group(2)) + metres), text, count=1))


# The same datums under a projection the dataset does not define: the datum named in the text brings its
# records, whatever the projection, so the point is the code's moved by the false easting.
@pytest.mark.parametrize("code", [2000, 5171, 5520, 31253])
def test_a_projection_of_its_own_on_a_named_datum_takes_the_datums_records(code):
    crs = CRS.from_epsg(code)
    own = moved_false_easting(code, 1000.0)
    assert own.to_epsg() is None
    lon, lat = middle(crs)
    x, y = Transformer.from_crs(4326, crs, always_xy=True).transform(lon, lat)
    for source in (4326, "+proj=longlat +datum=WGS84"):
        assert_metres(Transformer.from_crs(source, own, always_xy=True).transform(lon, lat), (x + 1000.0, y))


def moved_false_northing(code, metres):
    """The CRS's WKT without identifiers, its false northing `metres` larger."""
    text = without_identifiers(CRS.from_epsg(code).to_wkt())
    parameter = re.compile(r'(PARAMETER\["(?:False northing|Northing at false origin)",)([-0-9.eE+]+)')
    assert parameter.search(text)
    return CRS(parameter.sub(lambda m: m.group(1) + repr(float(m.group(2)) + metres), text, count=1))


# Identification takes a false origin as the dataset's within half a millimetre (the dataset writes them to the
# millimetre), whatever its size: at a false northing of 10000 km (WGS 84 / UTM zone 31S) or 6600 km
# (Lambert-93), 0.6 mm off is another CRS, where a tolerance of 1e-10 of the value took up to 1 mm.
@pytest.mark.parametrize("code", [32731, 2154])
def test_a_false_origin_is_the_datasets_within_half_a_millimetre(code):
    assert moved_false_northing(code, 0.0).to_epsg() == code
    assert moved_false_northing(code, 0.0004).to_epsg() == code
    assert moved_false_northing(code, -0.0004).to_epsg() == code
    assert moved_false_northing(code, 0.0006).to_epsg() is None
    assert moved_false_northing(code, -0.0006).to_epsg() is None


WGS84_TEXTS = [
    "+proj=longlat +datum=WGS84",
    without_identifiers(CRS.from_epsg(4326).to_wkt()),
    without_identifiers(CRS.from_epsg(4326).to_wkt("WKT1_GDAL")),
]


# WGS 84 as text reaches the targets EPSG:4326 reaches by a record: Anguilla 1957 and its grid (the input
# came back unchanged), Garoua, Tokyo 1892, Greek, Greek (Athens), Monte Mario (Rome), MGI (Ferro).
@pytest.mark.parametrize("target", [4600, 2000, 2312, 5171, 4120, 4815, 4806, 4805])
def test_wgs84_written_as_text_takes_the_records_of_epsg_4326(target):
    crs = CRS.from_epsg(target)
    lon, lat = middle(crs)
    want = Transformer.from_crs(4326, crs, always_xy=True).transform(lon, lat)
    for text in WGS84_TEXTS:
        assert CRS(text).to_epsg() == 4326
        got = Transformer.from_crs(text, crs, always_xy=True).transform(lon, lat)
        assert got == pytest.approx(want, abs=1e-8 if crs.is_geographic else 1e-3)
    if target == 4600:
        assert want == pytest.approx((-63.071222, 18.225), abs=1e-6)


# A synthetic NLGEO2018 (the grid of ETRS89-NLD to NAP height and to MSL-NLD depth) over the Netherlands.
NL_GRID = Grid(50.0, 3.0, 0.25, 21, 21, lift=30.0)
NL_POINT = (4.875, 52.26)


@pytest.fixture
def nl_geoid(grid_search_path):
    (grid_search_path / "nlgeo2018.gtx").write_bytes(NL_GRID.gtx())
    return NL_GRID.height(*NL_POINT)


def strip(code):
    return CRS(without_identifiers(CRS.from_epsg(code).to_wkt()))


# Compound and vertical CRSs without identifiers take the geoid model of their codes: RD + NAP height from
# ETRS89 (H = h - N), ETRS89-NLD + MSL-NLD depth from its own 3D CRS (D = N - h), NAP height alone from WGS
# 84 (refused before), and RD + NAP height from WGS 84 written as a PROJ string with heights.
@pytest.mark.parametrize("source, target, sign", [
    (4937, 7415, 1.0),
    (11036, 9290, -1.0),
    (4979, 5709, 1.0),
    (4979, 7415, 1.0),
])
def test_heights_without_identifiers_take_the_geoid_of_their_code(nl_geoid, source, target, sign):
    lon, lat = NL_POINT
    h = 100.0
    by_code = Transformer.from_crs(source, target, always_xy=True).transform(lon, lat, h)
    assert by_code[2] == pytest.approx(sign * (h - nl_geoid), abs=1e-3)
    sources = [source] + (["+proj=longlat +datum=WGS84 +vunits=m"] if source == 4979 else [])
    for s in sources:
        for t in (target, strip(target)):
            forward = Transformer.from_crs(s, t, always_xy=True)
            got = forward.transform(lon, lat, h)
            assert got == pytest.approx(by_code, abs=1e-3)
            assert forward.transform(*got, direction="INVERSE") == pytest.approx((lon, lat, h), abs=1e-3)
    assert strip(target).to_epsg() == target


def depth_in_feet(vdatum):
    horizontal = CRS.from_epsg(11037).to_wkt()
    return CRS('COMPOUNDCRS["ETRS89-NLD + my depth (ft)",' + horizontal + ',VERTCRS["my depth (ft)",' + vdatum +
               ',CS[vertical,1],AXIS["depth (D)",down,LENGTHUNIT["foot",0.3048]]]]')


# A user's depth in feet on the dataset's vertical datum, named as the dataset names it, with or without its
# identifier: the datum's record (ETRS89-NLD to MSL-NLD depth) gives the depth N - h, here in feet.
@pytest.mark.parametrize("vdatum", ['VDATUM["Mean Sea Level Netherlands"]',
                                    'VDATUM["Mean Sea Level Netherlands",ID["EPSG",1270]]',
                                    'VDATUM["MEAN SEA LEVEL NETHERLANDS"]'])
def test_a_users_vertical_crs_on_a_dataset_vertical_datum_takes_its_records(nl_geoid, vdatum):
    lon, lat = NL_POINT
    h = 100.0
    target = depth_in_feet(vdatum)
    forward = Transformer.from_crs(11036, target, always_xy=True)
    got = forward.transform(lon, lat, h)
    assert got == pytest.approx((lon, lat, (nl_geoid - h) / FOOT), abs=1e-8)
    assert forward.transform(*got, direction="INVERSE") == pytest.approx((lon, lat, h), abs=1e-8)


# A vertical datum the dataset does not know gives no record: the compound CRS is refused, as its vertical CRS
# alone is, where it passed the ellipsoidal height through as the depth.
def test_a_vertical_datum_of_its_own_has_no_records(nl_geoid):
    target = depth_in_feet('VDATUM["Sea level of my harbour"]')
    with pytest.raises(ProjError, match="no coordinate operation found"):
        Transformer.from_crs(11036, target, always_xy=True)


EGM_GRID = Grid(40.0, 0.0, 0.5, 31, 41, lift=9.0)
EGM_POINT = (10.0, 50.0)


# A geographic CRS with heights that the dataset does not hold (a datum of its own on the WGS 84 ellipsoid,
# or one whose text states its shift to WGS 84) beside WGS 84 + EGM2008 height (EPSG:9518): its heights are
# ellipsoidal all the same, so the gravity-related height is h - N (N from a synthetic EGM2008 grid written
# here), as toward EGM2008 height alone, and back h = H + N. The compound CRS passed the height through,
# both ways, while the vertical CRS alone took the model.
@pytest.mark.parametrize("text", ["+proj=longlat +ellps=WGS84 +vunits=m", "+proj=longlat +ellps=WGS84",
                                  "+proj=longlat +ellps=GRS80 +towgs84=0,0,0 +vunits=m"])
def test_ellipsoidal_heights_without_a_code_meet_a_compound_crs_through_its_model(grid_search_path, text):
    (grid_search_path / "Und_min2.5x2.5_egm2008_isw=82_WGS84_TideFree").write_bytes(EGM_GRID.gtx())
    lon, lat = EGM_POINT
    h = 100.0
    height = h - EGM_GRID.height(lon, lat)
    assert abs(height - h) > 10
    for target in (9518, 3855):
        forward = Transformer.from_crs(text, target, always_xy=True)
        got = forward.transform(lon, lat, h, errcheck=True)
        assert got == pytest.approx((lon, lat, height), abs=1e-6)
        assert forward.transform(*got, direction="INVERSE", errcheck=True) == pytest.approx((lon, lat, h), abs=1e-6)
    back = Transformer.from_crs(9518, text, always_xy=True)
    assert back.transform(lon, lat, height, errcheck=True) == pytest.approx((lon, lat, h), abs=1e-6)


def geocentric_wgs84(lon, lat, h):
    a, f = 6378137.0, 1 / 298.257223563
    e2 = f * (2 - f)
    phi, lam = math.radians(lat), math.radians(lon)
    n = a / math.sqrt(1 - e2 * math.sin(phi) ** 2)
    return ((n + h) * math.cos(phi) * math.cos(lam), (n + h) * math.cos(phi) * math.sin(lam),
            (n * (1 - e2) + h) * math.sin(phi))


# A geocentric CRS the dataset does not hold meets WGS 84 + EGM2008 height (EPSG:9518) through the
# ellipsoidal heights X, Y, Z hold on its ellipsoid, as a geographic CRS without a code does: the
# gravity-related height is h - N (N from the synthetic grid), and back X, Y, Z are those of h = H + N.
# The height passed through as an ellipsoidal one, both ways (X, Y, Z some 22 m off).
def test_a_geocentric_crs_without_a_code_meets_a_compound_crs_through_its_model(grid_search_path):
    (grid_search_path / "Und_min2.5x2.5_egm2008_isw=82_WGS84_TideFree").write_bytes(EGM_GRID.gtx())
    text = "+proj=geocent +ellps=WGS84"
    lon, lat = EGM_POINT
    h = 100.0
    height = h - EGM_GRID.height(lon, lat)
    assert abs(height - h) > 10
    xyz = geocentric_wgs84(lon, lat, h)
    forward = Transformer.from_crs(text, 9518, always_xy=True)
    assert forward.transform(*xyz, errcheck=True) == pytest.approx((lon, lat, height), abs=1e-6)
    back = Transformer.from_crs(9518, text, always_xy=True)
    assert back.transform(lon, lat, height, errcheck=True) == pytest.approx(xyz, abs=1e-4)

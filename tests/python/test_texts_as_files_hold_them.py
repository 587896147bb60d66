"""CRS texts as programs write them into files, where the text states more than a first reading takes: the
Pseudo-Mercator's WKT1 in GeoPackages and GDAL's .prj files (its spherical map in an EXTENSION), ESRI's Web
Mercator .prj (Mercator_Auxiliary_Sphere), LAS files' 3D CRS (a COMPD_CS with ellipsoidal heights), a zero shift
to WGS 84 on another figure (PROJ strings and WKT1 TOWGS84), ESRI's .prj of a CRS with heights (its VERTCS
after the horizontal CRS), text after a complete CRS, and the limits the PROJ-string and WKT readers share.
The expected values come from the formulas written here: the Mercator on the sphere and on the ellipsoid,
geodetic to geocentric coordinates and back, a geoid height interpolated by hand."""
import math

import pytest

from meridra import CRS, CRSError, Transformer
from test_compound_heights import Grid
from test_datum_shifts import INTL, WGS84, geocentric, geodetic_with_height

US_FOOT = 0.3048006096012192

# --- The Pseudo-Mercator's WKT1 ---------------------------------------------------------------------------

GDAL_WGS84 = ('GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],'
              'AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],'
              'UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]]')
SPHERE_TEXT = ("+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 +lon_0=0.0 +x_0=0.0 +y_0=0 +k=1.0 +units=m "
               "+nadgrids=@null +wktext +no_defs")


def pseudo_mercator_wkt1(extension=SPHERE_TEXT, false_easting=0):
    """EPSG:3857 as GeoPackages (gpkg_spatial_ref_sys) and GDAL's .prj files carry it."""
    tail = f',EXTENSION["PROJ4","{extension}"]' if extension is not None else ""
    return ('PROJCS["WGS 84 / Pseudo-Mercator",' + GDAL_WGS84 + ',PROJECTION["Mercator_1SP"],'
            f'PARAMETER["central_meridian",0],PARAMETER["scale_factor",1],PARAMETER["false_easting",{false_easting}],'
            'PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["X",EAST],AXIS["Y",NORTH]'
            + tail + ',AUTHORITY["EPSG","3857"]]')


# The Google Maps text of old (SRID 900913): the same sphere stated as a Mercator_2SP.
GOOGLE_900913 = ('PROJCS["Google Maps Global Mercator",' + GDAL_WGS84 + ',PROJECTION["Mercator_2SP"],'
                 'PARAMETER["standard_parallel_1",0],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",0],'
                 'PARAMETER["false_easting",0],PARAMETER["false_northing",0],UNIT["Meter",1],'
                 f'EXTENSION["PROJ4","{SPHERE_TEXT}"],AUTHORITY["EPSG","900913"]]')

CITIES = [(13.405, 52.52), (-74.006, 40.7128), (151.2093, -33.8688)]  # Berlin, New York, Sydney


def spherical_mercator(lon, lat, a=WGS84[0]):
    return a * math.radians(lon), a * math.log(math.tan(math.pi / 4 + math.radians(lat) / 2))


def ellipsoidal_mercator(lon, lat, ellipsoid=WGS84):
    a, rf = ellipsoid
    e = math.sqrt((2 - 1 / rf) / rf)
    s = e * math.sin(math.radians(lat))
    return a * math.radians(lon), a * math.log(math.tan(math.pi / 4 + math.radians(lat) / 2)
                                               * ((1 - s) / (1 + s)) ** (e / 2))


# Their northings were the ellipsoidal Mercator's (EPSG:3395), 33.9 km off at Berlin; to_epsg() said 3857 while
# the CRS equalled 3395.
@pytest.mark.parametrize("text", [pseudo_mercator_wkt1(), GOOGLE_900913], ids=["gpkg-3857", "google-900913"])
def test_the_pseudo_mercator_wkt1_computes_its_sphere(text):
    crs = CRS(text)
    assert crs == CRS(3857) and crs != CRS(3395)
    to_map = Transformer.from_crs(4326, crs, always_xy=True)
    for lon, lat in CITIES:
        expected = spherical_mercator(lon, lat)
        assert abs(expected[1] - ellipsoidal_mercator(lon, lat)[1]) > 20000
        assert to_map.transform(lon, lat) == pytest.approx(expected, abs=1e-6)
        assert to_map.transform(*expected, direction="INVERSE") == pytest.approx((lon, lat), abs=1e-9)
    if "900913" not in text:
        assert crs.to_epsg() == 3857


# A code names only a CRS that computes as the object does: the same text without its EXTENSION states the
# ellipsoidal Mercator, which is EPSG:3395 whatever its AUTHORITY says; WKT1 of UTM zone 31 stamped 32632, or
# of the British National Grid on a sphere, are not those codes. A spherical EXTENSION whose origin differs
# from the body's states two maps and is refused.
def test_to_epsg_names_no_code_that_computes_otherwise():
    ellipsoidal = CRS(pseudo_mercator_wkt1(extension=None))
    assert Transformer.from_crs(4326, ellipsoidal, always_xy=True).transform(*CITIES[0]) == pytest.approx(
        ellipsoidal_mercator(*CITIES[0]), abs=1e-6)
    assert ellipsoidal.to_epsg() == 3395
    utm31 = CRS(32631).to_wkt().replace('ID["EPSG",32631]', 'ID["EPSG",32632]')
    assert 'ID["EPSG",32632]' in utm31 and CRS(utm31).to_epsg() == 32631
    on_sphere = CRS(27700).to_wkt().replace("6377563.396,299.3249646", "6377563.396,0")
    assert on_sphere != CRS(27700).to_wkt()
    assert CRS(on_sphere).to_epsg() != 27700
    with pytest.raises(CRSError, match="EXTENSION"):
        CRS(pseudo_mercator_wkt1(false_easting=1000))


# --- ESRI's Web Mercator ----------------------------------------------------------------------------------

ESRI_GCS_WGS84 = ('GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],'
                  'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')


def esri_web_mercator(sphere_type="0.0", parallel="0.0", central_meridian="0.0", false_easting="0.0", tail=""):
    """WGS_1984_Web_Mercator_Auxiliary_Sphere as ArcGIS writes its .prj (ESRI's 102100, EPSG:3857)."""
    parameters = [("False_Easting", false_easting), ("False_Northing", "0.0"), ("Central_Meridian", central_meridian),
                  ("Standard_Parallel_1", parallel), ("Auxiliary_Sphere_Type", sphere_type)]
    return ('PROJCS["WGS_1984_Web_Mercator_Auxiliary_Sphere",' + ESRI_GCS_WGS84 +
            ',PROJECTION["Mercator_Auxiliary_Sphere"],'
            + "".join(f'PARAMETER["{name}",{value}],' for name, value in parameters if value is not None)
            + 'UNIT["Meter",1.0]' + tail + "]")


# Mercator_Auxiliary_Sphere of type 0 is the Mercator of the sphere of the datum's semi-major axis, on which the
# datum's latitudes and longitudes are taken as they are: the Pseudo-Mercator, EPSG:3857 on WGS 84, with its own
# central meridian and false origin where the text states others. It was refused as an unknown method.
@pytest.mark.parametrize("text", [esri_web_mercator(), esri_web_mercator(sphere_type="0"),
                                  esri_web_mercator(tail=',AUTHORITY["EPSG",3857]')],
                         ids=["prj", "integer-type", "with-authority"])
def test_esri_web_mercator_is_epsg_3857(text):
    crs = CRS(text)
    assert crs.to_epsg() == 3857 and crs == CRS(3857) and crs != CRS(3395)
    to_map = Transformer.from_crs(4326, crs, always_xy=True)
    for lon, lat in CITIES:
        expected = spherical_mercator(lon, lat)
        assert to_map.transform(lon, lat, errcheck=True) == pytest.approx(expected, abs=1e-6)
        assert to_map.transform(*expected, direction="INVERSE") == pytest.approx((lon, lat), abs=1e-9)


def test_esri_web_mercator_of_its_own_origin():
    crs = CRS(esri_web_mercator(central_meridian="10.0", false_easting="1000.0"))
    assert crs.to_epsg() is None and crs != CRS(3857)
    for lon, lat in CITIES:
        x, y = spherical_mercator(lon - 10.0, lat)
        got = Transformer.from_crs(4326, crs, always_xy=True).transform(lon, lat, errcheck=True)
        assert got == pytest.approx((x + 1000.0, y), abs=1e-6)


# Every other sphere is refused, naming what was not read and saying what to write for Web Mercator.
@pytest.mark.parametrize("text, what", [
    (esri_web_mercator(sphere_type="1.0"), "with Auxiliary_Sphere_Type 1 (the sphere of the semi-minor axis)"),
    (esri_web_mercator(sphere_type="2.0"), "with Auxiliary_Sphere_Type 2 (the authalic sphere)"),
    (esri_web_mercator(sphere_type="3.0"),
     "with Auxiliary_Sphere_Type 3 (the authalic sphere, of authalic latitudes)"),
    (esri_web_mercator(sphere_type=None), 'without PARAMETER["Auxiliary_Sphere_Type"]'),
    (esri_web_mercator(parallel="30.0"), "with Standard_Parallel_1 30 (a scale at that latitude, which Web Mercator "
                                         "has not)"),
])
def test_esri_web_mercator_on_another_sphere_is_refused(text, what):
    with pytest.raises(CRSError) as exc:
        CRS(text)
    assert str(exc.value) == ('Invalid CRS definition: WKT: ESRI\'s PROJECTION["Mercator_Auxiliary_Sphere"] ' + what + " is not read; only "
                              "Auxiliary_Sphere_Type 0, the Mercator of the sphere of the datum's semi-major axis "
                              '(Web Mercator\'s), is: for Web Mercator on WGS 84 write "EPSG:3857"')


# --- A zero shift to WGS 84 on another figure --------------------------------------------------------------

INTL_WKT1 = ('GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297],'
             'TOWGS84[0,0,0,0,0,0,0]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]]')
ZERO_SHIFT_TEXTS = ["+proj=longlat +ellps=intl +towgs84=0,0,0", "+proj=longlat +ellps=intl +towgs84=0,0,0,0,0,0,0",
                    INTL_WKT1]


def through_geocentric(lon, lat, h, source, target):
    return geodetic_with_height(geocentric(lon, lat, source, h), target)


# A null shift says the datum's geocentric coordinates are WGS 84's: on the International figure that is the
# change of figure, 89 m in latitude at (4.45, 50.505), where the point came back unchanged; every writer keeps
# it, and the texts written read back to the same point.
@pytest.mark.parametrize("text", ZERO_SHIFT_TEXTS, ids=["3-zeros", "7-zeros", "wkt1-TOWGS84"])
def test_a_zero_shift_on_another_figure_changes_the_figure(text):
    lon, lat, h = 4.45, 50.505, 0.0
    expected_lon, expected_lat, expected_h = through_geocentric(lon, lat, h, WGS84, INTL)
    assert expected_lat == pytest.approx(50.505806760, abs=5e-10)
    crs = CRS(text)
    assert "towgs84=0,0,0" in crs.to_proj4()
    for each in (crs, CRS(crs.to_proj4()), CRS(crs.to_wkt())):
        t = Transformer.from_crs(4326, each, always_xy=True)
        assert t.transform(lon, lat) == pytest.approx((expected_lon, expected_lat), abs=1e-9)
        # Without a height the point is on each figure's surface: back, it is the surface of the International's.
        back = through_geocentric(expected_lon, expected_lat, 0.0, INTL, WGS84)[:2]
        assert t.transform(expected_lon, expected_lat, direction="INVERSE") == pytest.approx(back, abs=1e-9)
    # Heights change with the figure too: 4979 to the text with a height.
    three_d = Transformer.from_crs(4979, CRS(crs.to_proj4() + " +vunits=m"), always_xy=True)
    assert three_d.transform(lon, lat, h) == pytest.approx((expected_lon, expected_lat, expected_h), abs=1e-6)
    assert abs(expected_h - h) > 50


# On WGS 84's own figure, or GRS 1980's (0.1 mm from it), a zero shift moves nothing; it is still written,
# since the text it states is transformed by it rather than by the dataset's operations for a datum that
# its definition could be taken for.
@pytest.mark.parametrize("figure", ["WGS84", "GRS80"])
def test_a_zero_shift_on_the_wgs84_figure_moves_nothing(figure):
    crs = CRS(f"+proj=longlat +ellps={figure} +towgs84=0,0,0")
    assert Transformer.from_crs(4326, crs, always_xy=True).transform(4.45, 50.505) == pytest.approx(
        (4.45, 50.505), abs=1e-9)
    assert "+towgs84=0,0,0" in crs.to_proj4()
    assert CRS(crs.to_proj4()) == crs


# --- Text after a complete CRS, and ESRI's vertical CRS after the horizontal one ---------------------------

ESRI_NAD83 = ('GEOGCS["GCS_North_American_1983",DATUM["D_North_American_1983",'
              'SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],'
              'UNIT["Degree",0.0174532925199433]]')
# NAD83 / California zone 1 (ftUS), EPSG:2225, as ESRI writes its .prj.
ESRI_CALIFORNIA_1 = (
    'PROJCS["NAD_1983_StatePlane_California_I_FIPS_0401_Feet",' + ESRI_NAD83 + ',PROJECTION["Lambert_Conformal_Conic"],'
    'PARAMETER["False_Easting",6561666.666666666],PARAMETER["False_Northing",1640416.666666667],'
    'PARAMETER["Central_Meridian",-122.0],PARAMETER["Standard_Parallel_1",40.0],'
    'PARAMETER["Standard_Parallel_2",41.66666666666666],PARAMETER["Latitude_Of_Origin",39.33333333333334],'
    'UNIT["Foot_US",0.3048006096012192]]')


# ESRI's VERTCS of NAVD88 height (ftUS), its datum in ESRI's spelling or the dataset's.
def esri_vertcs(direction=1.0, shift=0.0, datum="North_American_Vertical_Datum_1988"):
    return (f'VERTCS["NAVD88_height_(ftUS)",VDATUM["{datum}"],'
            f'PARAMETER["Vertical_Shift",{shift}],PARAMETER["Direction",{direction}],'
            'UNIT["Foot_US",0.3048006096012192]]')


# GEOID18 (NAD83(2011) to NAVD88 height (3), g2018u0.bin), over Arizona and northern California.
US_GRID = Grid(30.0, -125.0, 0.5, 25, 31)
LON, LAT, H = -122.5, 41.0, 100.0


# The pair was read as its horizontal CRS alone and the height passed through (100 m became 328.083 ftUS);
# it is the compound CRS of the two, as NAD83 / California zone 1 (ftUS) + NAVD88 height (ftUS) (EPSG:8714)
# is: H = (h - N) / ftUS with the geoid, both ways. A geographic CRS with ESRI's VERTCS likewise, and
# Direction -1 counts depths, down.
@pytest.mark.parametrize("datum", ["North_American_Vertical_Datum_1988", "North American Vertical Datum 1988"])
def test_an_esri_vertical_pair_is_a_compound_crs(grid_search_path, datum):
    (grid_search_path / "g2018u0.bin").write_bytes(US_GRID.gtx())
    height = (H - US_GRID.height(LON, LAT)) / US_FOOT
    pair = CRS(ESRI_CALIFORNIA_1 + "," + esri_vertcs(datum=datum))
    assert pair.is_compound and pair.axis_info[2].unit_name == "Foot_US"
    ours = Transformer.from_crs(6319, pair, always_xy=True)
    codes = Transformer.from_crs(6319, 8714, always_xy=True)
    x, y, z = ours.transform(LON, LAT, H, errcheck=True)
    assert z == pytest.approx(height, abs=1e-9)
    assert abs(z - H / US_FOOT) > 30
    assert (x, y, z) == pytest.approx(codes.transform(LON, LAT, H, errcheck=True), abs=3e-3)
    assert ours.transform(x, y, z, direction="INVERSE", errcheck=True) == pytest.approx((LON, LAT, H), abs=1e-8)
    geographic = CRS(ESRI_NAD83 + "," + esri_vertcs(datum=datum))
    assert Transformer.from_crs(6319, geographic, always_xy=True).transform(LON, LAT, H, errcheck=True)[2] == (
        pytest.approx(height, abs=1e-9))
    depth = CRS(ESRI_NAD83 + "," + esri_vertcs(direction=-1.0, datum=datum))
    assert depth.axis_info[2].direction == "down"
    assert Transformer.from_crs(6319, depth, always_xy=True).transform(LON, LAT, H, errcheck=True)[2] == (
        pytest.approx(-height, abs=1e-9))
    with pytest.raises(CRSError, match="Vertical_Shift"):
        CRS(ESRI_NAD83 + "," + esri_vertcs(shift=2.0))


# Text after a complete CRS was ignored: the first CRS was read alone. It is refused, naming what follows and
# where; only ESRI's VERTCS may follow a PROJCS or GEOGCS.
@pytest.mark.parametrize("after, found", [
    (",garbage", '"," at character'),
    (" trailing words", "trailing at character"),
    ("," + CRS(4326).to_wkt(), '"," at character'),
    ("]]]", '"]" at character'),
    ("," + esri_vertcs() + ",garbage", '"," at character'),
], ids=["garbage", "words", "another-crs", "brackets", "pair-and-garbage"])
def test_text_after_a_complete_crs_is_refused(after, found):
    for text in (ESRI_CALIFORNIA_1, CRS(2225).to_wkt()):
        with pytest.raises(CRSError, match="the text goes on after the CRS") as refused:
            CRS(text + after)
        assert found in str(refused.value)
        assert f"at character {len(text) + len(after) - len(after.lstrip())}" in str(refused.value) or (
            after.startswith(",VERTCS"))
    with pytest.raises(CRSError, match="the text goes on after the CRS"):
        CRS(CRS(2225).to_wkt() + "," + esri_vertcs())


# Every CRS keyword the WKT reader takes at the start of a text sends the text to it: VERTCS was read as a PROJ
# string, and the long forms too.
@pytest.mark.parametrize("text, kind", [
    ('VERTCS["NAVD88",VDATUM["North American Vertical Datum 1988"],UNIT["Meter",1.0]]', "is_vertical"),
    ('GEOGRAPHICCRS["g",DATUM["d",ELLIPSOID["GRS 1980",6378137,298.257222101]],CS[ellipsoidal,2],'
     'AXIS["lat",north],AXIS["lon",east],ANGLEUNIT["degree",0.0174532925199433]]', "is_geographic"),
    ('BASEGEOGCRS["g",DATUM["d",ELLIPSOID["GRS 1980",6378137,298.257222101]]]', "is_geographic"),
    ('ENGINEERINGCRS["site",EDATUM["d"]]', None),
], ids=["VERTCS", "GEOGRAPHICCRS", "BASEGEOGCRS", "ENGINEERINGCRS"])
def test_every_root_keyword_of_the_wkt_reader_is_wkt(text, kind):
    crs = CRS(text)
    assert crs == CRS.from_wkt(text)
    if kind is not None:
        assert getattr(crs, kind)


# --- WKT1's 3D CRS: a COMPD_CS of a horizontal CRS and ellipsoidal heights --------------------------------

def with_ellipsoidal_heights(horizontal, unit='UNIT["metre",1.0,AUTHORITY["EPSG","9001"]]', axis='AXIS["Up",UP]'):
    """A 3D CRS as LAS files and older GeoTIFF keys state it: the VERT_DATUM type 2002 is ellipsoidal."""
    return ('COMPD_CS["3D",' + horizontal + ',VERT_CS["ellipsoidal height",VERT_DATUM["Ellipsoid",2002],'
            + unit + "," + axis + "]]")


ED50_SHIFTED = ('GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297],'
                'TOWGS84[-87,-98,-121,0,0,0,0]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]]')


# Heights above the ellipsoid of the horizontal CRS's datum: the geographic 3D CRS of a GEOGCS, a PROJCS with the
# ellipsoidal height as a third axis. The text read as a compound CRS of heights on a vertical datum named
# "Ellipsoid", and every transformation failed with "no coordinate operation found".
def test_a_compd_cs_of_ellipsoidal_heights_is_the_3d_crs():
    wgs84 = CRS(with_ellipsoidal_heights(GDAL_WGS84))
    assert wgs84.to_epsg() == 4979 and wgs84 == CRS(4979)
    assert [a.direction for a in wgs84.axis_info] == ["north", "east", "up"]
    assert Transformer.from_crs(4979, wgs84).transform(51.0, 3.0, 100.0, errcheck=True) == pytest.approx(
        (51.0, 3.0, 100.0), abs=1e-12)
    # The heights move with the datum: WGS 84 to ED50 by the text's shift, computed through geocentric X, Y, Z.
    ed50 = CRS(with_ellipsoidal_heights(ED50_SHIFTED))
    lon, lat, h = 3.0, 51.0, 100.0
    x, y, z = geocentric(lon, lat, WGS84, h)
    expected = geodetic_with_height((x + 87, y + 98, z + 121), INTL)
    got = Transformer.from_crs(4979, ed50, always_xy=True).transform(lon, lat, h, errcheck=True)
    assert got == pytest.approx(expected, abs=1e-6) and abs(expected[2] - h) > 10
    # A projected CRS with its heights in US survey feet.
    utm = CRS(with_ellipsoidal_heights(CRS(32631).to_wkt("WKT1_GDAL"), unit='UNIT["US survey foot",0.304800609601219]'))
    assert [a.unit_name for a in utm.axis_info][2] == "US survey foot"
    e, n = Transformer.from_crs(4326, 32631, always_xy=True).transform(lon, lat)
    got = Transformer.from_crs(4979, utm, always_xy=True).transform(lon, lat, h, errcheck=True)
    assert got == pytest.approx((e, n, h / US_FOOT), abs=1e-6)


# Such a VERT_CS anywhere else holds heights no vertical CRS has: refused when the text is read, naming the
# datum type and what to write, where the reading succeeded and the transformation found no operation.
@pytest.mark.parametrize("text, where", [
    ('VERT_CS["ellipsoidal height",VERT_DATUM["Ellipsoid",2002],UNIT["metre",1],AXIS["Up",UP]]',
     "and stands outside a COMPD_CS of one GEOGCS or PROJCS and it"),
    (with_ellipsoidal_heights(GDAL_WGS84, axis='AXIS["Down",DOWN]'), "and counts them down"),
    (with_ellipsoidal_heights(CRS(4979).to_wkt()),
     'beside "WGS 84", which is no two-dimensional GEOGCS or PROJCS'),
    (with_ellipsoidal_heights('GEOCCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],'
                              'PRIMEM["Greenwich",0],UNIT["metre",1]]'),
     'beside "WGS 84", which is no two-dimensional GEOGCS or PROJCS'),
])
def test_ellipsoidal_heights_elsewhere_are_refused_saying_what_to_write(text, where):
    with pytest.raises(CRSError) as exc:
        CRS(text)
    assert str(exc.value) == (
        'Invalid CRS definition: WKT: VERT_CS["ellipsoidal height"] on VERT_DATUM["Ellipsoid",2002] states heights above an ellipsoid (the '
        "vertical datum type 2002, ellipsoidal), which no vertical CRS holds, " + where + ": write the geographic "
        '3D CRS of the datum ("EPSG:4979" for WGS 84; its GEOGCRS with an ellipsoidal CS of 3 axes), or a COMPD_CS '
        "of one two-dimensional GEOGCS or PROJCS and this VERT_CS")


# --- The limits both readers share -------------------------------------------------------------------------

# "+x," (or "+foo=a,") took the "+ellps=bessel" written after it into itself: the CRS said Bessel while its
# operations ran on WGS 84, and its text read back on WGS 84. A bare key or value ending in "," or "=" cannot
# be written apart from the next key, and is refused for what sets up no projection too.
@pytest.mark.parametrize("text", ["+proj=geoc +ellps=bessel x,", "+proj=geoc +ellps=bessel +foo=a,",
                                  "+proj=geoc +ellps=bessel +x=1,"])
def test_an_entry_that_would_join_the_next_key_is_refused(text):
    with pytest.raises(CRSError, match="cannot be written back"):
        CRS(text)
    assert "+ellps=bessel" in CRS("+proj=geoc +ellps=bessel").to_proj4()


# An angle of 1e15 degrees or more was read from WKT while the same PROJ string is refused.
GEOGCS_PM = ('GEOGCS["g",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["p",{}],'
             'UNIT["degree",0.0174532925199433]]')


def tm_projcs(meridian, pm="0"):
    return ('PROJCS["t",' + GEOGCS_PM.format(pm) + ',PROJECTION["Transverse_Mercator"],'
            f'PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",{meridian}],'
            'PARAMETER["scale_factor",1],PARAMETER["false_easting",0],PARAMETER["false_northing",0],UNIT["metre",1]]')


@pytest.mark.parametrize("value", ["1e15", "-1e15", "1e300"])
def test_one_angle_limit_for_both_readers(value):
    for text in (tm_projcs(value), tm_projcs("0", value), GEOGCS_PM.format(value),
                 f"+proj=tmerc +lon_0={value}", f"+proj=longlat +pm={value}"):
        with pytest.raises(CRSError, match="is no angle: it is 1e15 degrees or more"):
            CRS(text)
    assert CRS(tm_projcs("9.99e14")).is_projected and CRS("+proj=tmerc +lon_0=9.99e14").is_projected


# "EPSG:4979+5703" suggested a COMPOUNDCRS of a geographic 3D CRS and a vertical CRS: a point with two heights.
# No suggestion now; where one is made (a 2D CRS and a vertical CRS the dataset joins in no compound CRS), the
# text it asks for is read and gives the vertical CRS's heights.
def test_a_suggested_compound_crs_is_one_that_reads(grid_search_path):
    with pytest.raises(CRSError) as refused:
        CRS("EPSG:4979+5703")
    assert "EPSG:4979 (WGS 84) has a height of its own" in str(refused.value)
    assert "COMPOUNDCRS" not in str(refused.value)
    with pytest.raises(CRSError, match="write one COMPOUNDCRS"):
        CRS("EPSG:4269+6360")
    (grid_search_path / "g2018u0.bin").write_bytes(US_GRID.gtx())
    suggested = CRS('COMPOUNDCRS["NAD83 + NAVD88 height (ftUS)",' + CRS(4269).to_wkt() + "," + CRS(6360).to_wkt()
                    + "]")
    z = Transformer.from_crs(6319, suggested, always_xy=True).transform(LON, LAT, H, errcheck=True)[2]
    assert z == pytest.approx((H - US_GRID.height(LON, LAT)) / US_FOOT, abs=1e-9)

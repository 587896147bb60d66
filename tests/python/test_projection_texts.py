"""A projected CRS written as WKT or as a PROJ string reads back as the projection it computes: every
parameter the projection reads is stated under a name its method reads back, a parameter it ignores is not
(read back, "+lonc" of a transverse Mercator became its central meridian), and what no parameter can hold
(a flag such as "+no_rot", "+czech", "+approx") makes the WKT writer refuse, naming it, where the text used
to read back as another projection, kilometres away. The CRSs are checked against the methods' formulas
written out here (the guidance note's and Snyder's), and the sweep at the end runs every projection keyword
with each parameter it may read, parameters it does not read and its flags."""

import math

import pytest
from test_epsg_database import WGS84, tm_forward
from test_epsg_methods import (BESSEL1841, GRS80, INTL1924, LABORDE, MADAGASCAR, S_JTSK, hotine_variant_b_forward,
                               krovak_forward, laborde_forward)

from meridra import CRS, CRSError, ProjError, Transformer


def projected(crs, points, figure):
    """The CRS's coordinates of (lon, lat) points, from the geographic CRS of the same figure."""
    t = Transformer.from_crs(CRS("+proj=longlat " + figure), crs, always_xy=True)
    return [t.transform(lon, lat, errcheck=True) for lon, lat in points]


def flat(points):
    return [v for point in points for v in point]


def texts_of(crs):
    """The CRS and the CRSs read back from its WKT and its PROJ string."""
    return [("crs", crs), ("wkt", CRS(crs.to_wkt())), ("proj", CRS(crs.to_proj4()))]


def assert_all_give(text, figure, points, expected):
    for label, crs in texts_of(CRS(f"{text} {figure}")):
        assert flat(projected(crs, points, figure)) == pytest.approx(flat(expected), abs=1e-3), label


def ellipsoid_terms(ellipsoid):
    a, rf = ellipsoid
    f = 1 / rf
    es = f * (2 - f)
    return a, es, math.sqrt(es)


def polar_stereographic_a(lat, lon, ellipsoid, *, south, k0, lon_origin, easting, northing):
    """Polar Stereographic (variant A), guidance note 7-2 section 3.3.2.1."""
    a, _, e = ellipsoid_terms(ellipsoid)
    phi, s = math.radians(lat), math.sin(math.radians(lat))
    if south:
        t = math.tan(math.pi / 4 + phi / 2) / ((1 + e * s) / (1 - e * s)) ** (e / 2)
    else:
        t = math.tan(math.pi / 4 - phi / 2) / ((1 - e * s) / (1 + e * s)) ** (e / 2)
    rho = 2 * a * k0 * t / math.sqrt((1 + e) ** (1 + e) * (1 - e) ** (1 - e))
    dl = math.radians(lon - lon_origin)
    return easting + rho * math.sin(dl), northing + (rho if south else -rho) * math.cos(dl)


def oblique_stereographic(lat, lon, ellipsoid, *, lat_origin, lon_origin, k0):
    """The stereographic about any point of the ellipsoid on its conformal latitude, Snyder (1987) eqs. 21-2
    to 21-4 and 3-1: not the EPSG Oblique Stereographic, which maps the Gauss sphere."""
    a, es, e = ellipsoid_terms(ellipsoid)

    def chi(phi):
        s = math.sin(phi)
        return 2 * math.atan(math.tan(math.pi / 4 + phi / 2) * ((1 - e * s) / (1 + e * s)) ** (e / 2)) - math.pi / 2

    phi1, dl = math.radians(lat_origin), math.radians(lon - lon_origin)
    c, c1 = chi(math.radians(lat)), chi(phi1)
    m1 = math.cos(phi1) / math.sqrt(1 - es * math.sin(phi1) ** 2)
    big_a = 2 * a * k0 * m1 / (math.cos(c1) * (1 + math.sin(c1) * math.sin(c) + math.cos(c1) * math.cos(c) * math.cos(dl)))
    return (big_a * math.cos(c) * math.sin(dl),
            big_a * (math.cos(c1) * math.sin(c) - math.sin(c1) * math.cos(c) * math.cos(dl)))


def colombia_urban(lat, lon, ellipsoid, *, lat_origin, lon_origin, height, easting, northing):
    """Colombia Urban, guidance note 7-2: the plane at the origin's height; nu and rho are the ellipsoid's
    radii of curvature."""
    a, es, _ = ellipsoid_terms(ellipsoid)
    phi, phi0 = math.radians(lat), math.radians(lat_origin)
    nu = a / math.sqrt(1 - es * math.sin(phi) ** 2)
    nu0 = a / math.sqrt(1 - es * math.sin(phi0) ** 2)
    rho0 = a * (1 - es) / (1 - es * math.sin(phi0) ** 2) ** 1.5
    big_a, big_b, big_g = 1 + height / nu0, math.tan(phi0) / (2 * rho0 * nu0), 1 + height / rho0
    dl = math.radians(lon - lon_origin)
    return (easting + big_a * nu * math.cos(phi) * dl,
            northing + big_g * rho0 * ((phi - phi0) + big_b * dl**2 * nu**2 * math.cos(phi) ** 2))


def hotine_centre_of_two_points(ellipsoid, *, lat_centre, points):
    """The centre's longitude and azimuth of the central line through two points, Snyder (1987) eqs. 9-21
    to 9-26: the two-point form is the variant B about them, its grid turned by the azimuth itself."""
    a, es, e = ellipsoid_terms(ellipsoid)
    phi_c = math.radians(lat_centre)

    def t(phi):
        s = math.sin(phi)
        return math.tan(math.pi / 4 - phi / 2) / ((1 - e * s) / (1 + e * s)) ** (e / 2)

    big_b = math.sqrt(1 + es * math.cos(phi_c) ** 4 / (1 - es))
    big_d = big_b * math.sqrt(1 - es) / (math.cos(phi_c) * math.sqrt(1 - es * math.sin(phi_c) ** 2))
    big_f = big_d + math.copysign(math.sqrt(big_d**2 - 1), phi_c)
    big_e = big_f * t(phi_c) ** big_b
    (lon1, lat1), (lon2, lat2) = points
    h, l = t(math.radians(lat1)) ** big_b, t(math.radians(lat2)) ** big_b
    lam1, lam2 = math.radians(lon1), math.radians(lon2)
    j = (big_e**2 - l * h) / (big_e**2 + l * h)
    p = (l - h) / (l + h)
    lam0 = (lam1 + lam2) / 2 - math.atan(j * math.tan(big_b * (lam1 - lam2) / 2) / p) / big_b
    gamma0 = math.atan(2 * math.sin(big_b * (lam1 - lam0)) / (big_e / h - h / big_e))
    azimuth = math.asin(big_d * math.sin(gamma0))
    lam_c = lam0 + math.asin((big_f - 1 / big_f) / 2 * math.tan(gamma0)) / big_b
    return math.degrees(lam_c), math.degrees(azimuth)


def hotine_u_offset(ellipsoid, *, lat_centre, azimuth, k_centre):
    """u_c of the variant B, which the variant A (and "+no_uoff") does not take off."""
    a, es, _ = ellipsoid_terms(ellipsoid)
    phi_c = math.radians(lat_centre)
    big_b = math.sqrt(1 + es * math.cos(phi_c) ** 4 / (1 - es))
    big_a = a * big_b * k_centre * math.sqrt(1 - es) / (1 - es * math.sin(phi_c) ** 2)
    big_d = big_b * math.sqrt(1 - es) / (math.cos(phi_c) * math.sqrt(1 - es * math.sin(phi_c) ** 2))
    root = math.sqrt(max(big_d**2 - 1, 0.0))
    return big_a / big_b * math.atan2(root, math.cos(math.radians(azimuth))) * math.copysign(1, phi_c)


WGS84_FIGURE = "+ellps=WGS84"
GRS80_FIGURE = "+ellps=GRS80"


# UPS South read back from its WKT as UPS North: (2096454, 2547019) at 10 E, 85 S became (51926295,
# -281146091). It is the polar stereographic (variant A) whose pole, scale and false origin UPS fixes.
@pytest.mark.parametrize("south, points", [
    (True, [(10.0, -85.0), (-120.0, -70.0), (135.0, -88.5)]),
    (False, [(10.0, 85.0), (-120.0, 70.0), (135.0, 88.5)]),
])
def test_ups_is_written_as_its_polar_stereographic(south, points):
    text = "+proj=ups" + (" +south" if south else "")
    expected = [polar_stereographic_a(lat, lon, WGS84, south=south, k0=0.994, lon_origin=0.0, easting=2e6,
                                      northing=2e6) for lon, lat in points]
    if south:
        assert expected[0] == pytest.approx((2096454.164, 2547018.746), abs=1e-3)
    assert_all_give(text, WGS84_FIGURE, points, expected)
    wkt = CRS(f"{text} {WGS84_FIGURE}").to_wkt()
    assert 'METHOD["Polar Stereographic (variant A)",\n            ID["EPSG",9810]]' in wkt
    assert f'PARAMETER["Latitude of natural origin",{-90 if south else 90},' in wkt
    assert 'PARAMETER["Scale factor at natural origin",0.994,' in wkt


# A UTM CRS without "+zone" is the zone of its "+lon_0" (31 when it has none): its WKT said zone 0, central
# meridian 183 W. "+south=false" is a northern zone, as the projection reads the flag.
@pytest.mark.parametrize("text, zone_meridian, false_northing", [
    ("+proj=utm", 3.0, 0.0),
    ("+proj=utm +lon_0=-75", -75.0, 0.0),
    ("+proj=utm +lon_0=-68.5 +south", -69.0, 1e7),
    ("+proj=utm +zone=33 +south=false", 15.0, 0.0),
])
def test_utm_is_written_as_the_zone_it_computes(text, zone_meridian, false_northing):
    points = [(zone_meridian + 1.5, -20.0), (zone_meridian - 2.0, 40.0)]
    expected = [tm_forward(lat, lon, WGS84, 0.0, zone_meridian, 0.9996, 5e5, false_northing) for lon, lat in points]
    assert_all_give(text, WGS84_FIGURE, points, expected)
    zone = round((zone_meridian + 183) / 6)
    assert f'CONVERSION["UTM zone {zone}{"S" if false_northing else "N"}"' in CRS(f"{text} {WGS84_FIGURE}").to_wkt()


# Parameters the Laborde, Colombia Urban and the oblique Mercator read by keys of their own, and the forms
# of the oblique Mercator: the WKT left out the azimuth ("+azi"), the height of the plane ("+h_0"), the
# points of the two-point form and "+no_off", hundreds of kilometres.
def test_laborde_azimuth_reads_back():
    text = (f"+proj=labrd +lat_0=-18.9 +lon_0={LABORDE['lon_centre']!r} +azi=18.9 +k=0.9995 +x_0=400000 "
            "+y_0=800000")
    expected = [laborde_forward(lat, lon, INTL1924, **LABORDE) for lon, lat in MADAGASCAR[:4]]
    assert_all_give(text, "+ellps=intl", MADAGASCAR[:4], expected)


def test_colombia_urban_height_reads_back():
    origin = dict(lat_origin=4.680486111, lon_origin=-74.146591667, height=2550.0, easting=92334.879,
                  northing=109320.965)
    text = "+proj=col_urban +lat_0=4.680486111 +lon_0=-74.146591667 +h_0=2550 +x_0=92334.879 +y_0=109320.965"
    points = [(-74.1, 4.6), (-74.25, 4.8), (-74.0, 4.55)]
    expected = [colombia_urban(lat, lon, GRS80, **origin) for lon, lat in points]
    assert_all_give(text, GRS80_FIGURE, points, expected)


def test_hotine_two_point_form_reads_back():
    ends = [(-10.0, 30.0), (20.0, 55.0)]
    lon_c, azimuth = hotine_centre_of_two_points(GRS80, lat_centre=40.0, points=ends)
    grid = dict(lat_centre=40.0, lon_centre=lon_c, azimuth=azimuth, rectified=azimuth, k_centre=0.9996,
                easting=1000.0, northing=2000.0)
    points = [(0.0, 38.0), (5.0, 45.0), (12.0, 50.0)]
    expected = [hotine_variant_b_forward(lat, lon, GRS80, **grid) for lon, lat in points]
    text = "+proj=omerc +lat_0=40 +lat_1=30 +lon_1=-10 +lat_2=55 +lon_2=20 +k=0.9996 +x_0=1000 +y_0=2000"
    assert_all_give(text, GRS80_FIGURE, points, expected)


@pytest.mark.parametrize("flag", ["+no_off", "+no_uoff"])
def test_hotine_without_u_offset_reads_back_as_the_variant_a(flag):
    grid = dict(lat_centre=4.0, lon_centre=115.0, azimuth=53.3, rectified=53.1, k_centre=0.99984, easting=0.0,
                northing=0.0)
    u_c = hotine_u_offset(WGS84, lat_centre=4.0, azimuth=53.3, k_centre=0.99984)
    gamma = math.radians(53.1)
    points = [(115.8, 5.4), (114.0, 2.0), (117.5, 6.5)]
    expected = []
    for lon, lat in points:
        x, y = hotine_variant_b_forward(lat, lon, WGS84, **grid)
        expected.append((x + u_c * math.sin(gamma), y + u_c * math.cos(gamma)))
    text = f"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.3 +gamma=53.1 +k=0.99984 {flag}"
    assert_all_give(text, WGS84_FIGURE, points, expected)
    assert 'METHOD["Hotine Oblique Mercator (variant A)"' in CRS(f"{text} {WGS84_FIGURE}").to_wkt()


# What no parameter of a WKT method holds: the writer refuses and names it. The CRS itself and its PROJ
# string keep computing it (the Krovak's "+czech" gives the westing and southing of the guidance's formula,
# which read back from the WKT had both signs turned).
@pytest.mark.parametrize("text, unstated", [
    ("+proj=krovak +czech +ellps=bessel", ['"+czech"']),
    ("+proj=leac +lat_1=30 +south +ellps=WGS84", ['"+south"']),
    ("+proj=omerc +lat_0=4 +lonc=115 +alpha=53 +k=0.99 +no_rot +ellps=WGS84", ['"+no_rot"']),
    ("+proj=tmerc +approx +ellps=WGS84", ['"+approx"']),
    ("+proj=utm +zone=32 +algo=evenden_snyder +ellps=WGS84", ['"+algo=evenden_snyder"']),
    ("+proj=airy +lat_b=20 +no_cut +R=6371000", ['"+lat_b=20"', '"+no_cut"']),
    ("+proj=merc +lon_0=10 +over +ellps=WGS84", ['"+over"']),
    ("+proj=tmerc +lon_0=10 +geoc +z_0=5 +ellps=WGS84", ['"+geoc"', '"+z_0=5"']),
])
def test_what_wkt_cannot_state_is_refused_by_name(text, unstated):
    crs = CRS(text)
    with pytest.raises(CRSError) as exc:
        crs.to_wkt()
    message = str(exc.value)
    assert message.startswith("WKT cannot state " + ", ".join(unstated) + " of the projection"), message
    CRS(crs.to_proj4())


def test_krovak_czech_is_the_westing_and_southing_which_wkt_cannot_state():
    grid = S_JTSK  # the projection's own constants, from Greenwich here
    points = [(16.849772, 50.209012), (14.4, 50.1)]
    expected = []
    for lon, lat in points:
        southing, westing = krovak_forward(lat, lon, BESSEL1841, **grid)
        expected.append((westing, southing))
    crs = CRS("+proj=krovak +czech +ellps=bessel")
    for each in (crs, CRS(crs.to_proj4())):
        assert flat(projected(each, points, "+ellps=bessel")) == pytest.approx(flat(expected), abs=1e-3)
    # Read back from its WKT it gave the easting and northing, minus the westing and southing.
    with pytest.raises(CRSError, match='"\\+czech"'):
        crs.to_wkt()


# Parameters a projection does not read are not written: the transverse Mercator computes with the
# meridian 0 whatever "+lonc" says, and no projection reads "+LAT_0"; their WKT said 115 and 4, which read
# back moved 10 E 50 N from (716312, 5588956) to (-4641127, 11367541).
@pytest.mark.parametrize("text, written", [
    ("+proj=tmerc +lonc=115", []),
    ("+proj=tmerc +LAT_0=4", []),
    ("+proj=tmerc +lonc=115 +lat_0=5 +lat_ts=20", ["Latitude of natural origin"]),
    ("+proj=merc +lat_0=30 +lon_0=10", ["Longitude of natural origin"]),
])
def test_parameters_a_projection_ignores_are_not_written(text, written):
    lat0 = 5.0 if "lat_0=5" in text else 0.0
    lon0 = 10.0 if "lon_0=10" in text else 0.0
    crs = CRS(f"{text} {WGS84_FIGURE}")
    wkt = crs.to_wkt()
    assert [line.split('"')[1] for line in wkt.splitlines() if "PARAMETER[" in line] == written
    if "tmerc" in text:
        expected = [tm_forward(50.0, 10.0, WGS84, lat0, 0.0, 1.0, 0.0, 0.0)]
        if lat0 == 0.0:
            assert expected[0] == pytest.approx((716311.842, 5588956.427), abs=1e-3)
        assert_all_give(text, WGS84_FIGURE, [(10.0, 50.0)], expected)
    assert CRS(wkt) == crs


# "+proj=stere" about a point that is no pole is the stereographic on the conformal latitude: it was named
# the polar stereographic (EPSG 9810) with a latitude of origin of 52, which the WKT1 reader refused, and
# without a scale read back as a polar projection 3900 km off.
@pytest.mark.parametrize("k0_text, k0", [(" +k_0=0.9999", 0.9999), ("", 1.0)])
def test_the_oblique_stereographic_is_named_as_it_is(k0_text, k0):
    text = "+proj=stere +lat_0=52 +lon_0=10" + k0_text
    points = [(11.0, 53.0), (5.0, 48.0), (20.0, 60.0)]
    expected = [oblique_stereographic(lat, lon, GRS80, lat_origin=52.0, lon_origin=10.0, k0=k0) for lon, lat in points]
    assert_all_give(text, GRS80_FIGURE, points, expected)
    wkt = CRS(f"{text} {GRS80_FIGURE}").to_wkt()
    assert 'METHOD["Stereographic"],' in wkt and "9810" not in wkt


@pytest.mark.parametrize("text, method", [
    ("+proj=stere +lat_0=90 +k_0=0.994", 'METHOD["Polar Stereographic (variant A)",\n            ID["EPSG",9810]]'),
    ("+proj=stere +lat_0=-90 +lat_ts=-71", 'METHOD["Polar Stereographic (variant B)",\n            ID["EPSG",9829]]'),
])
def test_polar_stereographics_keep_their_variants(text, method):
    crs = CRS(f"{text} {WGS84_FIGURE}")
    assert method in crs.to_wkt()
    south = "-90" in text
    points = [(30.0, -75.0 if south else 75.0), (-100.0, -60.0 if south else 60.0)]
    for label, each in texts_of(crs):
        assert flat(projected(each, points, WGS84_FIGURE)) == pytest.approx(
            flat(projected(crs, points, WGS84_FIGURE)), abs=1e-3), label
    if not south:
        expected = [polar_stereographic_a(lat, lon, WGS84, south=False, k0=0.994, lon_origin=0.0, easting=0.0,
                                          northing=0.0) for lon, lat in points]
        assert flat(projected(crs, points, WGS84_FIGURE)) == pytest.approx(flat(expected), abs=1e-3)


# The sweep. Every projection keyword, alone (with what it needs to set up), with each parameter some
# projection reads set away from its default on top, with its flags and with the frame's own: the CRS read
# back from its WKT and from its PROJ string projects points near the projection's centre within a
# millimetre of the CRS, or the WKT writer refuses, naming what it cannot state.
KEYWORDS = """cc cea eqc tcc utm cass gall merc mill ocea tcea omerc times tmerc comill etmerc somerc tobmerc webmerc
patterson aea lcc bipc ccon eqdc lcca leac poly bonne rpoly euler murd1 murd2 murd3 pconic tissot vitk1 krovak
mod_krovak col_urban ups laea aeqd gnom geos airy wag7 stere ortho nsper tpers rouss sterea hammer aitoff wintri oea
moll sinu eck1 eck2 eck3 eck4 eck5 eck6 wag1 wag2 wag3 wag4 wag5 wag6 kav5 kav7 urm5 urmfps fouc fouc_s foucaut
foucaut_s nell nell_h robin putp1 putp2 putp3 putp3p putp4p putp5 putp5p putp6 putp6p wink1 wink2 weren boggs collg
crast denoy fahey loxim hatano mbtfpp mbtfpq mbtfps mbt_s mbt_fps qua_aut eqearth gn_sinu natearth natearth2 larr
lask nicol gins8 vandg vandg2 vandg3 vandg4 august calcofi bertin1953 bacon apian ortel gs48 alsk gs50 mil_os lee_os
guyou peirce_q adams_ws1 adams_ws2 adams_hemi lagrng nzmg tpeqd chamb labrd ob_tran gstmerc spilhaus s2 qsc isea
healpix rhealpix airocean igh igh_o goode imoll imoll_o imw_p misrsom lsat som sch""".split()

# What a projection needs to set up at all.
BASE = {
    "ocea": "+lat_1=20 +lon_1=-5 +lat_2=50 +lon_2=25", "omerc": "+lat_0=30 +lonc=12 +alpha=35",
    "aea": "+lat_1=20 +lat_2=50", "lcc": "+lat_1=20 +lat_2=50", "eqdc": "+lat_1=20 +lat_2=50", "ccon": "+lat_1=40",
    "lcca": "+lat_0=40", "bonne": "+lat_1=40", "euler": "+lat_1=20 +lat_2=50", "murd1": "+lat_1=20 +lat_2=50",
    "murd2": "+lat_1=20 +lat_2=50", "murd3": "+lat_1=20 +lat_2=50", "pconic": "+lat_1=20 +lat_2=50",
    "tissot": "+lat_1=20 +lat_2=50", "vitk1": "+lat_1=20 +lat_2=50", "geos": "+h=35785831", "nsper": "+h=3000000",
    "tpers": "+h=3000000", "oea": "+n=1 +m=2", "urm5": "+n=0.8 +q=1.8 +alpha=20", "urmfps": "+n=0.5",
    "gn_sinu": "+n=2 +m=3", "tpeqd": "+lat_1=20 +lon_1=-5 +lat_2=50 +lon_2=25",
    "chamb": "+lat_1=20 +lon_1=-5 +lat_2=50 +lon_2=25 +lat_3=-10 +lon_3=30", "labrd": "+lat_0=-20 +azi=20",
    "ob_tran": "+o_proj=merc +o_lat_p=30", "imw_p": "+lat_1=20 +lat_2=50", "misrsom": "+path=100",
    "lsat": "+lsat=3 +path=100", "som": "+inc_angle=98 +ps_rev=0.06 +asc_lon=100",
    "sch": "+plat_0=40 +plon_0=5 +phdg_0=30",
}
# A value away from its default for every numeric key a projection reads; each projection ignores most of
# them, and "+LAT_0" reads as no key at all.
PARAMETERS = {
    "lat_0": "30", "lon_0": "10", "k_0": "0.9995", "k": "0.9993", "x_0": "1000", "y_0": "-2000", "lat_1": "20",
    "lat_2": "50", "lat_3": "-20", "lon_1": "-5", "lon_2": "25", "lon_3": "40", "lat_ts": "33", "lonc": "12",
    "alpha": "35", "gamma": "36", "azi": "20", "h": "3000000", "h_0": "500", "n": "0.6", "m": "1.5", "q": "2.5",
    "W": "0.7", "M": "1.3", "lat_b": "20", "tilt": "10", "theta": "30", "plat_0": "40", "plon_0": "5",
    "phdg_0": "30", "inc_angle": "99", "ps_rev": "0.07", "asc_lon": "128", "lsat": "3", "path": "100", "rot": "30",
    "o_lat_c": "40", "rot_xy": "45", "north_square": "2", "south_square": "1", "scrollx": "0.5", "scrolly": "0.5",
    "zone": "33", "LAT_0": "4",
}
FLAGS = {
    "utm": ["south", "approx", "algo=auto", "south=false"], "tmerc": ["approx", "algo=auto", "algo=evenden_snyder"],
    "ups": ["south"], "krovak": ["czech"], "mod_krovak": ["czech"], "leac": ["south"], "aeqd": ["guam"],
    "cass": ["hyperbolic"], "bipc": ["ns"], "airy": ["no_cut"], "geos": ["sweep=x"], "tpers": ["sweep=x"],
    "omerc": ["no_rot", "no_off", "no_uoff", "gamma=20 +alpha=35", "lat_1=20 +lon_1=5 +lat_2=50 +lon_2=25 +alpha=0"],
    "stere": ["south", "lat_0=90", "lat_0=-90 +lat_ts=-70", "lat_0=90 +k_0=0.994"],
    "peirce_q": ["shape=square", "shape=horizontal", "shape=nhemisphere"], "isea": ["orient=pole", "mode=plane"],
    "s2": ["UVtoST=linear"], "airocean": ["orient=pole"], "ob_tran": ["o_proj=moll +o_lat_c=40 +o_lon_c=10"],
}
# The step frame's flags and units, which every projection takes.
FRAME = ["over", "geoc", "lon_wrap=180", "z_0=10", "R_A", "units=us-ft", "axis=wsu"]


def merged(base, extra):
    entries = {}
    for part in f"{base} {extra}".split():
        entries[part.lstrip("+").split("=", 1)[0]] = part
    return " ".join(entries.values())


def sweep_texts():
    for keyword in KEYWORDS:
        extras = [""] + [f"+{k}={v}" for k, v in PARAMETERS.items()]
        extras += ["+" + f for f in FLAGS.get(keyword, []) + FRAME]
        for extra in extras:
            yield keyword, f"+proj={keyword} {merged(BASE.get(keyword, ''), extra)}".strip()


def centre_points(text):
    values = {}
    for part in text.split():
        key, _, value = part.lstrip("+").partition("=")
        try:
            values[key] = float(value)
        except ValueError:
            pass
    lon0, lat0 = values.get("lonc", values.get("lon_0", 0.0)), values.get("lat_0", 0.0)
    return [(lon0 + dx, max(-80.0, min(80.0, lat0 + dy))) for dx in (-3.0, 0.7, 2.5) for dy in (-2.0, 0.4, 3.0)]


def points_or_none(crs, geographic, points):
    t = Transformer.from_crs(geographic, crs, always_xy=True)
    out = []
    for lon, lat in points:
        try:
            x, y = t.transform(lon, lat, errcheck=True)
        except ProjError:
            out.append(None)
            continue
        out.append((x, y) if math.isfinite(x) and math.isfinite(y) else None)
    return out


def test_every_projection_reads_back_or_is_refused_by_name():
    checked, refused, keywords_checked = 0, 0, set()
    for keyword, text in sweep_texts():
        for figure in (GRS80_FIGURE, "+R=6371000"):
            try:
                crs = CRS(f"{text} {figure}")
            except CRSError:
                continue  # the projection does not set up on this figure (or from these parameters)
            geographic = CRS("+proj=longlat " + figure)
            points = centre_points(text)
            expected = points_or_none(crs, geographic, points)
            if not any(expected):
                continue
            written = {"proj": crs.to_proj4()}
            try:
                written["wkt"] = crs.to_wkt()
            except CRSError as exc:
                assert str(exc).startswith("WKT cannot state "), (text, str(exc))
                refused += 1
            for label, value in written.items():
                got = points_or_none(CRS(value), geographic, points)
                for point, want, have in zip(points, expected, got):
                    if want is not None:
                        assert have is not None and math.dist(want, have) < 1e-3, (text, label, point, want, have)
            checked += 1
            keywords_checked.add(keyword)
            break
    assert keywords_checked == set(KEYWORDS)
    # Most texts state what they compute; the refusals are the flags and keys no WKT parameter holds.
    assert checked > 7000 and refused < checked / 5

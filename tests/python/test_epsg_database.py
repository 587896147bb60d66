"""The embedded EPSG database end to end: CRSs by code, identification, areas of use, and transformations
between EPSG codes checked against values computed here independently (the transverse Mercator series of
EPSG Guidance Note 7-2 and the position-vector Helmert transformation with its published parameters)."""

import math
import re

import pytest

from meridra import CRS, CRSError, Transformer

# The projected CRSs' own parameters, as EPSG publishes them.
WGS84 = (6378137.0, 298.257223563)
AIRY = (6377563.396, 299.3249646)
UTM31N = dict(lat0=0.0, lon0=3.0, k0=0.9996, fe=500000.0, fn=0.0)
BNG = dict(lat0=49.0, lon0=-2.0, k0=0.9996012717, fe=400000.0, fn=-100000.0)
# OSGB36 to WGS 84 (6), EPSG 1314: position vector, metres, arc-seconds, parts per million.
HELMERT_1314 = (446.448, -125.157, 542.06, 0.15, 0.247, 0.842, -20.489)


def tm_forward(lat, lon, ellipsoid, lat0, lon0, k0, fe, fn):
    """Transverse Mercator (JHS formulas, EPSG Guidance Note 7-2 section 3.5.3.1)."""
    a, rf = ellipsoid
    f = 1 / rf
    e = math.sqrt(f * (2 - f))
    n = f / (2 - f)
    b_ = a / (1 + n) * (1 + n**2 / 4 + n**4 / 64)
    h = [n / 2 - 2 / 3 * n**2 + 5 / 16 * n**3 + 41 / 180 * n**4,
         13 / 48 * n**2 - 3 / 5 * n**3 + 557 / 1440 * n**4,
         61 / 240 * n**3 - 103 / 140 * n**4,
         49561 / 161280 * n**4]

    def beta(phi):
        q = math.asinh(math.tan(phi)) - e * math.atanh(e * math.sin(phi))
        return math.atan(math.sinh(q))

    phi0 = math.radians(lat0)
    xi_o0 = math.asin(math.sin(beta(phi0)))
    m0 = b_ * (xi_o0 + sum(h[i] * math.sin(2 * (i + 1) * xi_o0) for i in range(4)))
    b = beta(math.radians(lat))
    eta0 = math.atanh(math.cos(b) * math.sin(math.radians(lon - lon0)))
    xi0 = math.asin(math.sin(b) * math.cosh(eta0))
    xi = xi0 + sum(h[i] * math.sin(2 * (i + 1) * xi0) * math.cosh(2 * (i + 1) * eta0) for i in range(4))
    eta = eta0 + sum(h[i] * math.cos(2 * (i + 1) * xi0) * math.sinh(2 * (i + 1) * eta0) for i in range(4))
    return fe + k0 * b_ * eta, fn + k0 * (b_ * xi - m0)


def to_geocentric(lat, lon, ellipsoid):
    a, rf = ellipsoid
    es = (1 / rf) * (2 - 1 / rf)
    phi, lam = math.radians(lat), math.radians(lon)
    nu = a / math.sqrt(1 - es * math.sin(phi) ** 2)
    return (nu * math.cos(phi) * math.cos(lam), nu * math.cos(phi) * math.sin(lam), (1 - es) * nu * math.sin(phi))


def to_geographic(x, y, z, ellipsoid):
    a, rf = ellipsoid
    es = (1 / rf) * (2 - 1 / rf)
    p = math.hypot(x, y)
    phi = math.atan2(z, p * (1 - es))
    for _ in range(10):
        nu = a / math.sqrt(1 - es * math.sin(phi) ** 2)
        phi = math.atan2(z + es * nu * math.sin(phi), p)
    return math.degrees(phi), math.degrees(math.atan2(y, x))


def helmert_position_vector(xyz, params, inverse=False):
    """The small-angle position-vector transformation; its inverse with the transposed rotation."""
    tx, ty, tz, rx, ry, rz, ds = params
    rx, ry, rz = (math.radians(v / 3600) for v in (rx, ry, rz))
    m = 1 + ds * 1e-6
    rot = [[1, -rz, ry], [rz, 1, -rx], [-ry, rx, 1]]
    if not inverse:
        return tuple(t + m * sum(rot[i][j] * xyz[j] for j in range(3)) for i, t in enumerate((tx, ty, tz)))
    shifted = [(xyz[i] - t) / m for i, t in enumerate((tx, ty, tz))]
    return tuple(sum(rot[j][i] * shifted[j] for j in range(3)) for i in range(3))


# Guidance Note 7-2, Transverse Mercator (JHS formulas) example: OSGB36 50 30 N, 0 30 E on the British
# National Grid, published to the centimetre.
PUBLISHED_BNG = (577274.98, 69740.49)


def test_the_independent_series_reproduces_the_published_example():
    assert tm_forward(50.5, 0.5, AIRY, **BNG) == pytest.approx(PUBLISHED_BNG, abs=0.006)


CRS_CASES = [
    # code, name, kind flag, PROJ text, first two axis directions, area of use (west, south, east, north)
    (4326, "WGS 84", "is_geographic", "+proj=longlat +datum=WGS84 +no_defs +type=crs", ["north", "east"],
     (-180.0, -90.0, 180.0, 90.0)),
    (4978, "WGS 84", "is_geocentric", "+proj=geocent +datum=WGS84 +units=m +no_defs +type=crs",
     ["geocentricX", "geocentricY"], (-180.0, -90.0, 180.0, 90.0)),
    (32631, "WGS 84 / UTM zone 31N", "is_projected", "+proj=utm +zone=31 +datum=WGS84 +units=m +no_defs +type=crs",
     ["east", "north"], (0.0, 0.0, 6.0, 84.0)),
    (27700, "OSGB36 / British National Grid", "is_projected",
     "+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy +units=m +no_defs "
     "+type=crs", ["east", "north"], (-9.01, 49.75, 2.01, 61.01)),
    (3857, "WGS 84 / Pseudo-Mercator", "is_projected",
     "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +no_defs +type=crs",
     ["east", "north"], (-180.0, -85.06, 180.0, 85.06)),
    (2154, "ETRS89-FRA [RGF93 v1] / Lambert-93", "is_projected",
     "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80 +units=m +no_defs "
     "+type=crs", ["east", "north"], (-9.86, 41.15, 10.38, 51.56)),
    # The dataset's extent 2792 (Great Britain onshore, England, Wales and Scotland mainland).
    (5701, "ODN height", "is_vertical", None, ["up"], (-7.06, 49.93, 1.8, 58.71)),
    (7405, "OSGB36 / British National Grid + ODN height", "is_compound", None, ["east", "north", "up"],
     (-7.06, 49.93, 1.8, 58.71)),
    (4979, "WGS 84", "is_geographic", None, ["north", "east", "up"], (-180.0, -90.0, 180.0, 90.0)),
]


@pytest.mark.parametrize("code, name, kind, proj, directions, area", CRS_CASES, ids=[str(c[0]) for c in CRS_CASES])
def test_crs_from_epsg(code, name, kind, proj, directions, area):
    crs = CRS.from_epsg(code)
    assert crs.name == name
    assert getattr(crs, kind)
    assert str(crs) == f"EPSG:{code}"
    assert crs.to_epsg() == code
    assert CRS(code) == crs == CRS(f"EPSG:{code}") == CRS.from_user_input(f"epsg:{code}")
    if proj is not None:
        # A PROJ string names no datum: it is the code where identification finds the code by its definition
        # alone (one datum fits), whose records it then takes; otherwise its datum is none of the dataset's.
        assert (crs == CRS(proj)) is (CRS(proj).to_epsg() == code)
    if directions is not None:
        assert [a.direction for a in crs.axis_info][: len(directions)] == directions
    if area is not None:
        assert crs.area_of_use == pytest.approx(area)


def test_compound_and_three_dimensional_axes_and_texts():
    compound = CRS.from_epsg(7405)
    assert [(a.name, a.unit_name) for a in compound.axis_info] == [
        ("Easting", "metre"), ("Northing", "metre"), ("Gravity-related height", "metre")]
    # A PROJ string's heights are ellipsoidal: it holds no compound CRS.
    with pytest.raises(CRSError, match="has no PROJ string"):
        compound.to_proj4()
    assert [a.name for a in CRS.from_epsg(4979).axis_info] == ["Latitude", "Longitude", "Ellipsoidal height"]
    assert len(CRS.from_epsg(4326).axis_info) == 2


# Vertical CRSs with the bounds of their extent in the dataset.
@pytest.mark.parametrize("code, area", [(5773, (-180.0, -90.0, 180.0, 90.0)), (5703, (172.42, 14.51, -66.91, 71.4))])
def test_area_of_use_of_vertical_crss(code, area):
    assert CRS.from_epsg(code).area_of_use == pytest.approx(area)


def test_crs_parts_from_the_database():
    bng = CRS.from_epsg(27700)
    assert bng.datum_name == "Ordnance Survey of Great Britain 1936"
    assert bng.ellipsoid.semi_major_metre == 6377563.396
    assert bng.ellipsoid.inverse_flattening == pytest.approx(299.3249646)
    assert [(a.name, a.unit_name) for a in bng.axis_info] == [("Easting", "metre"), ("Northing", "metre")]
    wgs84 = CRS.from_epsg(4326)
    assert wgs84.datum_name == "World Geodetic System 1984 ensemble"
    assert [a.name for a in CRS.from_epsg(5701).axis_info] == ["Gravity-related height"]
    # A projected CRS in US survey feet.
    ftus = CRS.from_epsg(2263)
    assert {a.unit_name for a in ftus.axis_info} == {"US survey foot"}


@pytest.mark.parametrize("code, message", [
    (0, "EPSG:0 is not in the EPSG dataset (v12.057)"),
    (999999, "EPSG:999999 is not in the EPSG dataset (v12.057)"),
    (6326, "EPSG:6326 is not a CRS in the EPSG dataset: it is the code of a geodetic datum "
           "(World Geodetic System 1984 ensemble)"),
    (1314, "EPSG:1314 is not a CRS in the EPSG dataset: it is the code of a geodetic datum "
           "(MRH21 Intermediate Reference Frame)"),
    (5800, "EPSG:5800 (Astra Minas Grid) is an engineering CRS, which meridra does not support"),
    (3785, "EPSG:3785 (Popular Visualisation CRS / Mercator) is deprecated in the EPSG dataset, replaced by "
           "EPSG:3857; the conversion method Mercator (1SP) (Spherical) is not supported"),
])
def test_codes_that_name_no_crs(code, message):
    for make in (CRS.from_epsg, CRS, lambda c: CRS(f"EPSG:{c}")):
        with pytest.raises(CRSError) as exc:
            make(code)
        assert str(exc.value) == message


# The CRSs of the EPSG methods that are no single map projection: the Tunisia Mining Grid (a grid of
# kilometres laid on grads) and the zoned Transverse Mercator (the zone follows from each point's longitude).
@pytest.mark.parametrize("code, method", [(22300, "Tunisia Mining Grid"),
                                          (32600, "Transverse Mercator Zoned Grid System"),
                                          (32700, "Transverse Mercator Zoned Grid System")])
def test_a_crs_of_an_unsupported_method_names_the_method(code, method):
    with pytest.raises(CRSError) as exc:
        CRS.from_epsg(code)
    assert str(exc.value).startswith(f"EPSG:{code} (")
    assert str(exc.value).endswith(f"the conversion method {method} is not supported")


def test_identification_of_crss_without_their_code():
    # A PROJ string and a WKT text of WGS 84 without an identifier: the datum the string names (80) and the
    # name the WKT gives (90) make it EPSG 4326.
    assert CRS("+proj=longlat +datum=WGS84 +no_defs").to_epsg(min_confidence=80) == 4326
    wkt = ('GEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,298.257223563]],'
           'CS[ellipsoidal,2],AXIS["lat",north],AXIS["lon",east],ANGLEUNIT["degree",0.0174532925199433]]')
    assert CRS(wkt).to_epsg(min_confidence=90) == 4326
    # An identifier in the text is taken as it stands, and the database tells its datum.
    assert CRS(CRS.from_epsg(27700).to_wkt()).to_epsg() == 27700
    # The Airy ellipsoid is the figure of two datums (OSGB 1936 and OS (SN) 1980): the CRS of the wider area
    # of use is a guess, given only when asked for below the default confidence.
    airy = CRS("+proj=longlat +ellps=airy +no_defs")
    assert airy.to_epsg() is None
    assert airy.to_epsg(min_confidence=60) == 4279
    # The semi-major axis of WGS 84 alone made any geographic CRS on it WGS 84, GRS 1980's too, and a datum
    # named NAD83 was WGS 84 as well.
    assert CRS("+proj=longlat +ellps=GRS80").to_epsg() is None
    assert CRS("+proj=longlat +datum=NAD83").to_epsg() == 4269
    assert CRS("+proj=longlat +datum=potsdam").to_epsg() == 4314
    # A WKT text without identifiers names its CRS: TWD97 (GRS 1980) was given as WGS 84.
    assert CRS(re.sub(r",\s*ID\[[^\]]*\]", "", CRS(3824).to_wkt())).to_epsg() == 3824


# A deprecated CRS stands for no datum a definition names: Struve 1860 on Greenwich is only the deprecated
# "Unknown datum based upon the Struve 1860 ellipsoid" (EPSG:4028), a guess below the default confidence
# (it was given at 80); the current CRS on that figure (Madrid 1870 (Madrid), on its own meridian) is found
# where the meridian is its, and a text that names the deprecated CRS still finds it.
def test_a_deprecated_crs_is_a_guess_unless_named():
    struve = CRS("+proj=longlat +a=6378298.3 +rf=294.73")
    assert struve.to_epsg() is None
    assert struve.to_epsg(min_confidence=60) == 4028
    assert CRS("+proj=longlat +a=6378298.3 +rf=294.73 +pm=-3.687375").to_epsg() == 4903
    named = re.sub(r",\s*ID\[[^\]]*\]", "", CRS(4028).to_wkt())
    assert CRS(named).to_epsg() == 4028


# A projected or geocentric CRS written without its code is the database CRS of the same definition, never
# the geographic CRS its ellipsoid suggests; the confidence says how sure (90 same name, 80 one datum fits,
# 60 several do: a guess, below the 70 to_epsg asks for by default).
@pytest.mark.parametrize("text, code, certain", [
    ("+proj=utm +zone=31 +datum=WGS84", 32631, 80),
    ("+proj=utm +zone=19 +south +datum=WGS84", 32719, 80),
    ("+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80 "
     "+towgs84=0,0,0,0,0,0,0 +units=m +no_defs", 2154, 60),
    ("+proj=utm +zone=32 +ellps=GRS80 +units=m", 25832, 60),
    ("+proj=geocent +datum=WGS84 +units=m", 4978, 80),
])
def test_projected_and_geocentric_texts_find_their_crs(text, code, certain):
    crs = CRS(text)
    assert crs.to_epsg() == (code if certain >= 70 else None)
    assert crs.to_epsg(min_confidence=certain) == code
    assert crs.to_epsg(min_confidence=certain + 1) is None


@pytest.mark.parametrize("code", [32631, 27700, 2154, 3857, 28992, 2263, 4978])
def test_wkt_without_identifiers_finds_its_code(code):
    wkt = re.sub(r",\s*ID\[[^\]]*\]", "", CRS.from_epsg(code).to_wkt())
    assert not re.search(r"\bID\[", wkt)
    assert CRS(wkt).to_epsg(min_confidence=90) == code


WGS84_POINTS = [(48.8566, 2.3522), (0.0, 3.0), (60.5, 5.9), (43.2965, 5.3698), (51.5, 0.2)]


def test_wgs84_to_utm_31n_in_the_epsg_axis_order():
    t = Transformer.from_crs(4326, 32631)
    for lat, lon in WGS84_POINTS:
        expected = tm_forward(lat, lon, WGS84, **UTM31N)
        assert t.transform(lat, lon) == pytest.approx(expected, abs=1e-3)
    back = t.transform(*tm_forward(48.8566, 2.3522, WGS84, **UTM31N), direction="INVERSE")
    assert back == pytest.approx((48.8566, 2.3522), abs=1e-9)
    # always_xy takes longitude first.
    assert Transformer.from_crs(4326, 32631, always_xy=True).transform(2.3522, 48.8566) == pytest.approx(
        tm_forward(48.8566, 2.3522, WGS84, **UTM31N), abs=1e-3)


OSGB_POINTS = [(51.4778, -0.0015), (55.9533, -3.1883), (52.4862, -1.8904), (50.1, -5.5)]


def osgb36_to_wgs84(lat, lon):
    xyz = helmert_position_vector(to_geocentric(lat, lon, AIRY), HELMERT_1314)
    return to_geographic(*xyz, WGS84)


def wgs84_to_osgb36(lat, lon):
    xyz = helmert_position_vector(to_geocentric(lat, lon, WGS84), HELMERT_1314, inverse=True)
    return to_geographic(*xyz, AIRY)


def test_osgb36_to_wgs84_by_the_best_helmert_shift():
    # Without grid files the 2 m Helmert transformation 1314 is the most accurate operation.
    t = Transformer.from_crs(4277, 4326)
    for lat, lon in OSGB_POINTS:
        assert t.transform(lat, lon) == pytest.approx(osgb36_to_wgs84(lat, lon), abs=1e-8)


def test_wgs84_to_british_national_grid():
    t = Transformer.from_crs(4326, 27700)
    for lat, lon in OSGB_POINTS:
        expected = tm_forward(*wgs84_to_osgb36(lat, lon), AIRY, **BNG)
        assert t.transform(lat, lon) == pytest.approx(expected, abs=1e-3)
    # OSGB36 to the grid is the projection alone: the published example.
    assert Transformer.from_crs(4277, 27700).transform(50.5, 0.5) == pytest.approx(PUBLISHED_BNG, abs=0.006)


def test_transformer_areas_and_inputs_by_code():
    assert Transformer.from_crs("EPSG:4326", "EPSG:32631").transform(0.0, 3.0) == pytest.approx((500000.0, 0.0))
    t = Transformer.from_crs(CRS.from_epsg(27700), 4326)
    lat, lon = t.transform(*tm_forward(52.0, -1.0, AIRY, **BNG))
    assert (lat, lon) == pytest.approx(osgb36_to_wgs84(52.0, -1.0), abs=1e-8)


@pytest.mark.parametrize("code", [5773, 9288, 5702, 9705, 7405, 8700])
def test_vertical_and_compound_wkt_without_identifiers_finds_its_code(code):
    # A height or compound CRS was found only by the code it carries: without its identifiers the WKT
    # read back as no code. Its name and definition find it now; another unit or direction is another CRS.
    wkt = re.sub(r",\s*ID\[[^\]]*\]", "", CRS.from_epsg(code).to_wkt())
    assert CRS(wkt).to_epsg(min_confidence=90) == code
    if code in (5773, 9288):
        turned = wkt.replace(",up,", ",down,") if ",up," in wkt else wkt.replace(",down,", ",up,")
        assert CRS(turned).to_epsg(min_confidence=0) is None
        feet = re.sub(r'LENGTHUNIT\["metre",1\]', 'LENGTHUNIT["foot",0.3048]', wkt)
        assert CRS(feet).to_epsg(min_confidence=0) is None

"""A geocentric CRS's prime meridian is where its X axis points: X, Y, Z are the cartesian form of the
longitude counted from that meridian, as a geographic CRS counts its longitudes. The meridian was read and
compared but no operation applied it, so that X pointed at Greenwich whatever the text stated (166 km in Y at
10 E 50 N for Paris). The values here come from the conversion's own formulas, the meridian applied."""

import math

import pytest

from meridra import CRS, Transformer

PARIS = 2 + 20 / 60 + 14.025 / 3600  # degrees east of Greenwich
LISBON = -(9 + 7 / 60 + 54.862 / 3600)
WGS84 = (6378137.0, 1 / 298.257223563)
GRS80 = (6378137.0, 1 / 298.257222101)
INTL = (6378388.0, 1 / 297.0)


def cartesian(lon, lat, h, figure, meridian=0.0):
    """X, Y, Z of a point on the figure, X toward the meridian (degrees east of Greenwich)."""
    a, f = figure
    e2 = f * (2 - f)
    phi, lam = math.radians(lat), math.radians(lon - meridian)
    n = a / math.sqrt(1 - e2 * math.sin(phi) ** 2)
    return ((n + h) * math.cos(phi) * math.cos(lam), (n + h) * math.cos(phi) * math.sin(lam),
            (n * (1 - e2) + h) * math.sin(phi))


def geodcrs(meridian_name, meridian, datum="World Geodetic System 1984", figure=WGS84, unit='"metre",1'):
    a, f = figure
    return (f'GEODCRS["geocentric on {meridian_name}",DATUM["{datum}",ELLIPSOID["e",{a!r},{1 / f!r},'
            f'LENGTHUNIT["metre",1]]],PRIMEM["{meridian_name}",{meridian!r},ANGLEUNIT["degree",0.0174532925199433]],'
            f'CS[Cartesian,3],AXIS["(X)",geocentricX,ORDER[1],LENGTHUNIT[{unit}]],'
            f'AXIS["(Y)",geocentricY,ORDER[2],LENGTHUNIT[{unit}]],'
            f'AXIS["(Z)",geocentricZ,ORDER[3],LENGTHUNIT[{unit}]]]')


PARIS_WKT = geodcrs("Paris", PARIS)
PARIS_PROJ = "+proj=geocent +datum=WGS84 +pm=paris +units=m +type=crs"
POINT = (10.0, 50.0, 100.0)


def close(got, expected, tolerance=1e-6):
    return all(abs(g - e) <= tolerance for g, e in zip(got, expected))


def run_both_ways(source, target, given, expected, tolerance=1e-6):
    forward = Transformer.from_crs(source, target, always_xy=True)
    got = forward.transform(*given, errcheck=True)
    assert close(got, expected, tolerance), (got, expected)
    back = Transformer.from_crs(target, source, always_xy=True).transform(*expected, errcheck=True)
    assert close(back, given, max(tolerance, 1e-6)), (back, given)


@pytest.mark.parametrize("geocentric", [PARIS_WKT, PARIS_PROJ], ids=["WKT", "PROJ string"])
def test_x_points_to_the_stated_meridian_from_a_geographic_crs(geocentric):
    run_both_ways("EPSG:4979", geocentric, POINT, cartesian(*POINT, WGS84, PARIS))
    # A geographic 2D CRS's points are on the ellipsoid.
    lon, lat, _ = POINT
    got = Transformer.from_crs("EPSG:4326", geocentric, always_xy=True).transform(lon, lat, 0.0, errcheck=True)
    assert close(got, cartesian(lon, lat, 0.0, WGS84, PARIS))


def test_x_points_to_the_stated_meridian_from_a_projected_crs():
    lon, lat, h = POINT
    easting, northing = Transformer.from_crs(4326, 32632, always_xy=True).transform(lon, lat)
    got = Transformer.from_crs(32632, PARIS_WKT, always_xy=True).transform(easting, northing, 0.0, errcheck=True)
    assert close(got, cartesian(lon, lat, 0.0, WGS84, PARIS), 1e-5)


def test_between_geocentric_crss_x_turns_from_one_meridian_to_the_other():
    given = cartesian(*POINT, WGS84, PARIS)
    for other, meridian in [
        ("EPSG:4978", 0.0),
        ("+proj=geocent +datum=WGS84 +units=m +type=crs", 0.0),
        ("+proj=geocent +datum=WGS84 +pm=lisbon +units=m +type=crs", LISBON),
    ]:
        run_both_ways(PARIS_WKT, other, given, cartesian(*POINT, WGS84, meridian))
    # Between two of one meridian and datum nothing turns: X, Y, Z change their unit only, as they are.
    kilometres = geodcrs("Paris", PARIS, unit='"kilometre",1000')
    run_both_ways(PARIS_WKT, kilometres, given, tuple(v / 1000 for v in given))
    assert Transformer.from_crs(PARIS_WKT, PARIS_PROJ).transform(*given) == pytest.approx(given, abs=1e-9)


BOUND_SHIFT = (100.0, 200.0, 300.0)
BOUND_WKT = (f"BOUNDCRS[SOURCECRS[{geodcrs('Paris', PARIS, 'Some datum', GRS80)}],"
             'TARGETCRS[GEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,298.257223563]],'
             'CS[ellipsoidal,2],AXIS["lat",north],AXIS["lon",east],ANGLEUNIT["degree",0.0174532925199433]]],'
             'ABRIDGEDTRANSFORMATION["shift",METHOD["Geocentric translations"],'
             'PARAMETER["X-axis translation",100],PARAMETER["Y-axis translation",200],'
             'PARAMETER["Z-axis translation",300]]]')


@pytest.mark.parametrize("source", [
    "+proj=geocent +ellps=GRS80 +pm=paris +towgs84=100,200,300 +units=m +type=crs", BOUND_WKT,
], ids=["towgs84", "BOUNDCRS"])
def test_a_shift_to_wgs84_runs_in_x_toward_greenwich(source):
    # The shift's X, Y, Z are those of the datum's geocentric frame with X toward Greenwich.
    given = cartesian(*POINT, GRS80, PARIS)
    x, y, z = cartesian(*POINT, GRS80)
    expected = (x + BOUND_SHIFT[0], y + BOUND_SHIFT[1], z + BOUND_SHIFT[2])
    run_both_ways(source, "EPSG:4978", given, expected, 1e-5)


def test_the_ballpark_keeps_the_meridian():
    # A datum of no shift and no code: the ballpark takes longitude, latitude and height as they are, and the
    # geocentric CRS gives them as X, Y, Z toward its meridian on its own figure.
    geocentric = "+proj=geocent +ellps=intl +pm=paris +units=m +type=crs"
    run_both_ways("EPSG:4979", geocentric, POINT, cartesian(*POINT, INTL, PARIS), 1e-5)


def test_its_texts_keep_the_meridian():
    crs = CRS(PARIS_PROJ)
    assert "+pm=paris" in crs.to_proj4()
    for text in (crs.to_proj4(), crs.to_wkt(), crs.to_wkt("WKT1_GDAL")):
        assert CRS(text) == crs, text
    assert CRS(PARIS_WKT) != CRS(4978)

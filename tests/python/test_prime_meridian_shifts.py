"""Datum shifts of geographic CRSs whose longitudes count from a meridian other than Greenwich, and of
projected CRSs on them, to WGS 84 (EPSG:4326) and Web Mercator (EPSG:3857) and back. The expected points are
computed here: the longitude turned by the prime meridian's EPSG value (or, where the dataset's concatenated
operation turns it by another amount, by that), then the EPSG geocentric translation or Bursa-Wolf formula
with the operation's parameters as the dataset records them, on the datums' ellipsoids; the way back solves
the formula for the source point. Each point is the middle of the area of the operation taken there, and a
projected CRS's coordinates come from the guidance's map formulas."""

import math

import pytest
from test_datum_shifts import ARCSEC, BESSEL, INTL, WGS84, bursa_wolf, bursa_wolf_reverse, geocentric, geodetic
from test_epsg_database import tm_forward
from test_epsg_methods import CLARKE1880_IGN, GRS80, dms, lcc_forward
from test_grid_shifts import ntv2

from meridra import Transformer

GRAD = 0.9  # degrees
WEB_MERCATOR_RADIUS = 6378137.0
METRE = 1 / 111320  # degrees of latitude, about
RADIAN_ARCSEC = 180 / math.pi * 3600


def web_mercator(lon, lat):
    return (WEB_MERCATOR_RADIUS * math.radians(lon),
            WEB_MERCATOR_RADIUS * math.log(math.tan(math.pi / 4 + math.radians(lat) / 2)))


def shift(t, r=(0.0, 0.0, 0.0), ds=0.0):
    """A shift's translations (m), rotations in the position-vector sense (arc-seconds), scale (ppm)."""
    return dict(t=t, r=r, ds=ds)


# NTF (Paris) / Lambert zone II, conversion 18082: latitude of origin 52 grads, longitude of origin 0 from
# Paris, k0 0.99987742, FE 600000, FN 2200000.
def lambert_zone_2(lon_from_paris, lat):
    return lcc_forward(lat, lon_from_paris, CLARKE1880_IGN, lat_origin=52 * GRAD, lon_origin=0.0,
                       easting=600000.0, northing=2200000.0, k0=0.99987742)


# MGI (Ferro) / Austria Central Zone, conversion 18042: Transverse Mercator, 31 degrees east of Ferro, k0 1.
def austria_central(lon_from_ferro, lat):
    return tm_forward(lat, lon_from_ferro, BESSEL, 0.0, 31.0, 1.0, 0.0, 0.0)


# (geographic CRS, its unit in degrees, its ellipsoid, its prime meridian east of Greenwich (degrees), the
# longitude turn of the operation taken (degrees), the operation's shift or None for the ballpark, the point
# (longitude east of Greenwich, latitude), a projected CRS on it and that CRS's map formula.)
CASES = [
    # NTF (Paris) to WGS 84 (1), 8094: Paris 2.5969213 grads (1763), NTF to WGS 84 (1), 1193. France.
    pytest.param(4807, GRAD, CLARKE1880_IGN, 2.5969213 * GRAD, 2.5969213 * GRAD, shift((-168.0, -60.0, 320.0)),
                 ((-4.87 + 9.63) / 2, (41.31 + 51.14) / 2), 27572, lambert_zone_2, id="NTF-Paris"),
    # CH1903 (Bern) to CH1903 (1), 1765, then CH1903 to WGS 84 (2), 1766 (which superseded 1753; 7788 needs
    # a grid). Switzerland and Liechtenstein.
    pytest.param(4801, 1.0, BESSEL, dms(7, 26, 22.5), dms(7, 26, 22.5), shift((674.374, 15.056, 405.346)),
                 ((5.95 + 10.5) / 2, (45.81 + 47.81) / 2), None, None, id="Bern"),
    # Monte Mario (Rome) to Monte Mario (1), 1262, then Monte Mario to WGS 84 (2), 1662, position vector,
    # 4 m: Monte Mario's own record for Sardinia, more accurate than the concatenated operation that the
    # dataset records from Monte Mario (Rome) itself (8175: 1262 then 1169, 44 m).
    pytest.param(4806, 1.0, INTL, dms(12, 27, 8.4), dms(12, 27, 8.4),
                 shift((-168.6, -34.0, 38.6), (-0.374, -0.679, -1.379), -9.48),
                 ((8.08 + 9.89) / 2, (38.82 + 41.31) / 2), None, None, id="Rome"),
    # Lisbon (Lisbon) to WGS 84 (2), 5838: 1756, then 1988, coordinate frame rotations (1.691, -0.41, 0.211)
    # arc-seconds and -4.598 ppm. Portugal mainland.
    pytest.param(4803, 1.0, INTL, dms(-9, -7, -54.862), dms(-9, -7, -54.862),
                 shift((-288.885, -91.744, 126.244), (-1.691, 0.41, -0.211), -4.598),
                 ((-9.56 - 6.19) / 2, (36.95 + 42.16) / 2), None, None, id="Lisbon"),
    # Batavia (Jakarta) to WGS 84 (1), 8178: 1759 then 8452. Bali, Java and western Sumatra.
    pytest.param(4813, 1.0, BESSEL, dms(106, 48, 27.79), dms(106, 48, 27.79), shift((-377.0, 681.0, -50.0)),
                 ((95.16 + 115.77) / 2, (-8.91 + 5.97) / 2), None, None, id="Jakarta"),
    # Bogota 1975 (Bogota) to Bogota 1975 (1), 1755, then Bogota 1975 to WGS 84 (10), 15729, 1 m, coordinate
    # frame, rotations published in radians: more accurate there than the dataset's concatenated operation
    # from Bogota 1975 (Bogota) (8174: 1755 then 1125, 10 m). Colombia mainland.
    pytest.param(4802, 1.0, INTL, dms(-74, -4, -51.3), dms(-74, -4, -51.3),
                 shift((221.899, 274.136, -397.554),
                       tuple(-r * RADIAN_ARCSEC for r in (1.361573e-05, -2.174431e-06, -1.36241e-05)), -2.199943),
                 ((-79.1 - 66.87) / 2, (-4.23 + 12.52) / 2), None, None, id="Bogota"),
    # MGI (Ferro) to WGS 84 (2), 3896: 3895 then 1618, position vector. Austria.
    pytest.param(4805, 1.0, BESSEL, dms(-17, -40), dms(-17, -40),
                 shift((577.326, 90.129, 463.919), (5.137, 1.474, 5.297), 2.4232),
                 ((9.53 + 17.17) / 2, (46.4 + 49.02) / 2), 31282, austria_central, id="Ferro-Austria"),
    # MGI (Ferro) to MGI 1901 (1), 3913, turns the longitude by 17 39 46.02 west, 13.98 arc-seconds less
    # than the Ferro meridian (1 m); then MGI 1901's most accurate record there: MGI 1901 to WGS 84 (4),
    # 3964 (Croatia) and (13), 8823 (Bosnia and Herzegovina), both 1 m, hold the point, and the smaller area
    # wins, 8823, position vector. The dataset's concatenated operation from MGI (Ferro), 3966 (3913 then
    # MGI 1901 to WGS 84 (1), 3962), is 6 m. Former Yugoslavia, outside Austria.
    pytest.param(4805, 1.0, BESSEL, dms(-17, -40), dms(-17, -39, -46.02),
                 shift((489.88, 183.912, 533.711), (5.76545, 4.69994, -12.58211), 1.00646),
                 ((13.38 + 23.04) / 2, (40.85 + 46.88) / 2), None, None, id="Ferro-Yugoslavia"),
    # Carthage (Paris) to Carthage (1), 1881, 2.5969213 grads, then Carthage to WGS 84 (2), 1538, geocentric
    # translations, 1 m, northern Tunisia: the middle of Carthage (Paris)'s area, where the dataset's
    # concatenated operation from Carthage (Paris) runs Carthage to WGS 84 (1), 1130, 14 m.
    pytest.param(4816, GRAD, CLARKE1880_IGN, 2.5969213 * GRAD, 2.5969213 * GRAD, shift((-260.1, 5.5, 432.2)),
                 ((7.49 + 11.59) / 2, (30.23 + 37.4) / 2), None, None, id="Carthage-Paris"),
    # Belge 1950 (Brussels) and RT38 (Stockholm) have no operation to WGS 84, nor have their datums on
    # Greenwich: the ballpark turns the longitude by the meridian and leaves the datum as it is.
    pytest.param(4809, 1.0, INTL, dms(4, 22, 4.71), None, None, (4.5, 50.5), None, None, id="Brussels-ballpark"),
    pytest.param(4814, 1.0, BESSEL, dms(18, 3, 29.8), None, None, (15.0, 62.0), None, None, id="Stockholm-ballpark"),
]


def to_wgs84(lon, lat, ellipsoid, op):
    """The WGS 84 point of a point given east of Greenwich (degrees)."""
    if op is None:
        return lon, lat
    return geodetic(bursa_wolf(geocentric(lon, lat, ellipsoid), op["t"], op["r"], op["ds"]), WGS84)


def from_wgs84(lon, lat, ellipsoid, op):
    if op is None:
        return lon, lat
    return geodetic(bursa_wolf_reverse(geocentric(lon, lat, WGS84), op["t"], op["r"], op["ds"]), ellipsoid)


def assert_near(got, want, tolerance, what):
    lat = math.radians(want[1])
    dx, dy = (got[0] - want[0]) * math.cos(lat) / METRE, (got[1] - want[1]) / METRE
    assert math.hypot(dx, dy) < tolerance, f"{what}: {got} is {math.hypot(dx, dy):.4f} m from {want}"


def assert_grid_near(got, want, tolerance, what):
    gap = math.hypot(got[0] - want[0], got[1] - want[1])
    assert gap < tolerance, f"{what}: {got} is {gap:.4f} m from {want}"


@pytest.mark.parametrize("code, unit, ellipsoid, meridian, turn, op, point, projected, grid", CASES)
def test_prime_meridian_datum_shifts_both_ways(code, unit, ellipsoid, meridian, turn, op, point, projected, grid):
    lon, lat = point
    # In the CRS: longitude from its own meridian. The operation reads that longitude turned by its own
    # amount, which for all but one case is the meridian's.
    source = ((lon - meridian) / unit, lat / unit)
    on_greenwich = lon - meridian + (turn if turn is not None else meridian)
    wgs84 = to_wgs84(on_greenwich, lat, ellipsoid, op)
    # The way back starts at the WGS 84 point of the area's middle, with no height.
    back_lon, back_lat = from_wgs84(lon, lat, ellipsoid, op)
    back = ((back_lon - (turn if turn is not None else meridian)) / unit, back_lat / unit)
    mm = 1e-3

    forward = Transformer.from_crs(code, 4326, always_xy=True)
    assert_near(forward.transform(*source), wgs84, mm, f"{code} -> 4326")
    got = Transformer.from_crs(4326, code, always_xy=True).transform(lon, lat)
    assert_near((got[0] * unit, got[1] * unit), (back[0] * unit, back[1] * unit), mm, f"4326 -> {code}")

    assert_grid_near(Transformer.from_crs(code, 3857, always_xy=True).transform(*source), web_mercator(*wgs84),
                     mm, f"{code} -> 3857")
    got = Transformer.from_crs(3857, code, always_xy=True).transform(*web_mercator(lon, lat))
    assert_near((got[0] * unit, got[1] * unit), (back[0] * unit, back[1] * unit), mm, f"3857 -> {code}")

    if projected is None:
        return
    mapped = grid((lon - meridian), lat)
    assert_near(Transformer.from_crs(projected, 4326, always_xy=True).transform(*mapped), wgs84, mm,
                f"{projected} -> 4326")
    assert_grid_near(Transformer.from_crs(projected, 3857, always_xy=True).transform(*mapped),
                     web_mercator(*wgs84), mm, f"{projected} -> 3857")
    back_mapped = grid(back[0] * unit, back[1] * unit)
    assert_grid_near(Transformer.from_crs(4326, projected, always_xy=True).transform(lon, lat), back_mapped, mm,
                     f"4326 -> {projected}")
    assert_grid_near(Transformer.from_crs(3857, projected, always_xy=True).transform(*web_mercator(lon, lat)),
                     back_mapped, mm, f"3857 -> {projected}")


# ETRS89-FRA [RGF93 v1] / Lambert-93 (EPSG:2154): LCC 2SP, parallels 49 and 44 N, false origin 46 30 N 3 E,
# FE 700000, FN 6600000.
def lambert_93(lon, lat):
    return lcc_forward(lat, lon, GRS80, lat_origin=46.5, lon_origin=3.0, easting=700000.0, northing=6600000.0,
                       parallels=(49.0, 44.0))


# The grid's shifts from RGF93 to NTF (arc-seconds north and east), the same at every node over France.
NTF_LAT_SHIFT, NTF_LON_SHIFT = 2.0, -3.0


@pytest.fixture
def french_grid(tmp_path, grid_search_path):
    (tmp_path / "rgf93_ntf.gsb").write_bytes(ntv2(NTF_LAT_SHIFT, NTF_LON_SHIFT, south=40, north=53, west=-6, east=11))


@pytest.mark.parametrize("point", [(2.38, 46.225), (-1.5, 48.1), (7.5, 43.8)], ids=["middle", "Brittany", "Nice"])
def test_ntf_paris_to_rgf93_by_the_grid_both_ways(french_grid, point):
    # NTF (Paris) to ETRS89-FRA [RGF93 v1] (2), 7811: Paris 2.5969213 grads (1763), then RGF93 to NTF (2),
    # 15958, backwards. It gave the ballpark, whose longitude rotation never builds as a step of a
    # concatenated operation: some 50 m off, the grid present or not.
    lon, lat = point
    paris = 2.5969213 * GRAD
    ntf = (lon + NTF_LON_SHIFT / 3600, lat + NTF_LAT_SHIFT / 3600)  # the NTF point of the RGF93 one
    ntf_grads = ((ntf[0] - paris) / GRAD, ntf[1] / GRAD)
    mm = 1e-3
    assert_near(Transformer.from_crs(4807, 4171, always_xy=True).transform(*ntf_grads), point, mm, "4807 -> 4171")
    got = Transformer.from_crs(4171, 4807, always_xy=True).transform(*point)
    assert_near((got[0] * GRAD, got[1] * GRAD), (ntf_grads[0] * GRAD, ntf_grads[1] * GRAD), mm, "4171 -> 4807")
    zone_2 = lambert_zone_2(ntf[0] - paris, ntf[1])
    assert_grid_near(Transformer.from_crs(27572, 2154, always_xy=True).transform(*zone_2), lambert_93(*point), mm,
                     "27572 -> 2154")
    assert_grid_near(Transformer.from_crs(2154, 27572, always_xy=True).transform(*lambert_93(*point)), zone_2, mm,
                     "2154 -> 27572")

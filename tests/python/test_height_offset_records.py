"""Heights between two EPSG CRSs joined by a record of a height method without a grid: a vertical offset
with a slope between two height CRSs, where the points come with their latitude and longitude (in the
axis order the transformer asks for), and the Caribbean Netherlands' heights, a full-matrix datum shift
of the ellipsoidal height followed by one geoid height for the whole island (H = h - N). The expected
values are the guidance's example and its formulas written out here with each record's parameters."""

import math

import numpy as np
import pytest

from meridra import Transformer
from test_datum_shifts import GRS80, INTL, full_matrix_reverse, geocentric, geodetic_with_height

# LN02 height to EVRF2000 height (1), EPSG 5431: the guidance's example, 473.0 m in LN02 at 47 deg 20' N,
# 9 deg 40' E is 472.690 m in EVRF2000.
LAT, LON = 47 + 20 / 60, 9 + 40 / 60


def test_a_height_between_two_height_crss_takes_its_place_in_either_axis_order():
    assert Transformer.from_crs(5728, 5730).transform(LAT, LON, 473.0)[2] == pytest.approx(472.690, abs=5e-4)
    xy = Transformer.from_crs(5728, 5730, always_xy=True)
    assert xy.transform(LON, LAT, 473.0) == pytest.approx((LON, LAT, 472.690), abs=5e-4)
    assert xy.transform(LON, LAT, 472.690, direction="INVERSE")[2] == pytest.approx(473.0, abs=5e-4)
    lon, lat, h = xy.transform(np.array([LON, LON]), np.array([LAT, LAT]), np.array([473.0, 0.0]))
    assert h == pytest.approx([472.690, -0.310], abs=5e-4)


def height_slope(h, lon, lat, lon0, lat0, a, inc_lat, inc_lon, ellipsoid):
    """Vertical Offset and Slope (EPSG 1046), angles in degrees and the inclinations in arc-seconds."""
    ax, rf = ellipsoid
    e2 = (2 - 1 / rf) / rf
    phi0 = math.radians(lat0)
    w = 1 - e2 * math.sin(phi0) ** 2
    rho0, nu0 = ax * (1 - e2) / w ** 1.5, ax / math.sqrt(w)
    arcsec = math.pi / 648000
    return (h + a + inc_lat * arcsec * rho0 * math.radians(lat - lat0)
            + inc_lon * arcsec * nu0 * math.radians(lon - lon0) * math.cos(math.radians(lat)))


def test_the_offset_and_slope_formula():
    # HVRS71 height to EVRF2000 height (1), EPSG 5196: evaluation point 45 deg 21' N, 16 deg 22' E (45.21 and
    # 16.22 in the record's DDD.MMSS), A = -0.343 m, IncLat -0.007", IncLon -0.016", on ETRS89 (GRS 1980).
    lat0, lon0 = 45 + 21 / 60, 16 + 22 / 60
    want = height_slope(100.0, 16.5, 45.5, lon0, lat0, -0.343, -0.007, -0.016, GRS80)
    t = Transformer.from_crs(5610, 5730, always_xy=True)
    assert t.transform(16.5, 45.5, 100.0)[2] == pytest.approx(want, abs=1e-9)


# The concatenated operations from BES2020 to the island heights, EPSG 10675 (Saba) and 10754 (Sint
# Eustatius): the full-matrix shift from the island's old datum (International 1924) to BES2020 (GRS 1980),
# EPSG 10646 and 10750, run backwards, then the constant geoid height of EPSG 10657 and 10752, N = 0 m.
ISLANDS = [
    pytest.param(10638, 10642, (1138.7432, -2064.4761, 110.7016), (-214.615206, 479.360036, -164.703951),
                 -402.32073, (-63.2325, 17.6325), id="Saba-10675"),
    pytest.param(10738, 10740, (1276.2485, -2016.6406, 667.4403), (-101.005288, 212.913401, -68.43277),
                 -431.59604, (-62.97, 17.49), id="Sint-Eustatius-10754"),
]


@pytest.mark.parametrize("source, target, t, r, ds, point", ISLANDS)
def test_island_heights_through_the_shift_and_the_geoid_height(source, target, t, r, ds, point):
    h = 25.0
    geoid_height = 0.0
    want = geodetic_with_height(full_matrix_reverse(geocentric(*point, GRS80, h), t, r, ds), INTL)[2] - geoid_height
    got = Transformer.from_crs(source, target, always_xy=True).transform(*point, h)
    assert got[2] == pytest.approx(want, abs=1e-6)


# EVRF2019 height to EVRF2019 mean-tide height (1), EPSG 9710, by its method's formula (zero-tide to
# mean-tide heights, then the offset between the two surfaces); the method has no parameters.
def evrf2019_mean_tide(h, lat):
    s = math.sin(math.radians(lat))
    return h + (0.29541 * s ** 2 + 0.00042 * s ** 4 - 0.0994) - 0.08593


# The guidance's example: 100.154 m at 50 deg 55' 01.5" N, 14 deg 29' 13.5" E is 100.147 m.
TIDE_LAT, TIDE_LON = 50 + 55 / 60 + 1.5 / 3600, 14 + 29 / 60 + 13.5 / 3600


def test_the_evrf2019_mean_tide_height_of_the_guidance_example():
    assert math.radians(TIDE_LAT) == pytest.approx(0.88867075, abs=5e-9)
    want = evrf2019_mean_tide(100.154, TIDE_LAT)
    assert round(want, 3) == 100.147
    forward = Transformer.from_crs(9389, 9390)
    assert forward.transform(TIDE_LAT, TIDE_LON, 100.154) == pytest.approx((TIDE_LAT, TIDE_LON, want), abs=1e-9)
    assert forward.transform(TIDE_LAT, TIDE_LON, want, direction="INVERSE")[2] == pytest.approx(100.154, abs=1e-9)
    back = Transformer.from_crs(9390, 9389, always_xy=True)
    assert back.transform(TIDE_LON, TIDE_LAT, want) == pytest.approx((TIDE_LON, TIDE_LAT, 100.154), abs=1e-9)


def test_the_evrf2019_mean_tide_height_depends_on_the_latitude_alone():
    # At the equator the correction is the constant, at either pole all of it: -0.0994 - 0.08593 m and
    # 0.29541 + 0.00042 - 0.0994 - 0.08593 m; the longitude does not count.
    lats = np.array([0.0, 90.0, -90.0, 45.0, 50.0, 50.0])
    lons = np.array([0.0, 0.0, 0.0, 10.0, -170.0, 25.0])
    h = np.full(6, 10.0)
    want = [10 - 0.0994 - 0.08593, 10 + 0.29541 + 0.00042 - 0.0994 - 0.08593,
            10 + 0.29541 + 0.00042 - 0.0994 - 0.08593, 10 + 0.29541 / 2 + 0.00042 / 4 - 0.0994 - 0.08593,
            evrf2019_mean_tide(10.0, 50.0), evrf2019_mean_tide(10.0, 50.0)]
    t = Transformer.from_crs(9389, 9390, always_xy=True)
    got = t.transform(lons, lats, h)
    assert got[2] == pytest.approx(want, abs=1e-9)
    assert t.transform(lons, lats, got[2], direction="INVERSE")[2] == pytest.approx(h, abs=1e-9)


# The step alone: a height offset of sin2 sin^2(lat) + sin4 sin^4(lat) + dh metres, added forward and taken
# off backward, the longitude and latitude passed through (in degrees at the ends of a pipeline).
@pytest.mark.parametrize("params, offset", [
    ("+sin2=0.29541 +sin4=0.00042 +dh=-0.18533",
     lambda lat: evrf2019_mean_tide(0.0, lat)),
    ("+sin2=1 +sin4=1", lambda lat: math.sin(math.radians(lat)) ** 2 + math.sin(math.radians(lat)) ** 4),
    ("+dh=2.5", lambda lat: 2.5),
    ("", lambda lat: 0.0),
])
def test_the_tide_system_step_alone(params, offset):
    step = "+proj=tidesystem " + params
    for lat in (0.0, 30.0, -30.0, TIDE_LAT, 90.0):
        for text in (step, "+proj=pipeline +step " + step):
            t = Transformer.from_pipeline(text)
            lon, got_lat, z = t.transform(TIDE_LON, lat, 100.0)
            assert (lon, got_lat) == pytest.approx((TIDE_LON, lat), abs=1e-12)
            assert z == pytest.approx(100.0 + offset(lat), abs=1e-12)
            assert t.transform(TIDE_LON, lat, z, direction="INVERSE")[2] == pytest.approx(100.0, abs=1e-12)
        inverted = Transformer.from_pipeline("+proj=pipeline +step +inv " + step)
        assert inverted.transform(TIDE_LON, lat, 100.0)[2] == pytest.approx(100.0 - offset(lat), abs=1e-12)

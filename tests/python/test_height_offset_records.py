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

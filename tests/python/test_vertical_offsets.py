"""Height transformations by grid against the worked examples of the EPSG methods: vertical offsets are
added (H2 = H1 + A, VERTCON, NZLVD, BEV AT), the NRCan geoid differences subtracted (H2 = H1 - A), the
Cayman Islands' geoid separations are in feet (H = h / 0.3048 - N); the reverse turns the sign. The grids
are written here under the names the dataset's operations give them, with the node values of each
example where it gives them, and the expected values are the example's own or a bilinear interpolation
done by hand."""
import struct

import pytest

from meridra import ProjError, Transformer


def dms(d, m, s):
    return d + m / 60 + s / 3600


def write_gtx(directory, name, south, west, step, rows):
    """`rows`: node values from the south row up, each row from west to east."""
    values = [v for row in rows for v in row]
    header = struct.pack(">4d2i", south, west, step, step, len(rows), len(rows[0]))
    (directory / name).write_bytes(header + struct.pack(f">{len(values)}f", *values))


def as_stored(value):
    return struct.unpack(">f", struct.pack(">f", value))[0]


def bilinear(south, west, step, rows, lon, lat):
    fi, fj = (lat - south) / step, (lon - west) / step
    i, j = int(fi), int(fj)
    a, b = fi - i, fj - j
    v = [[as_stored(x) for x in row] for row in rows]
    return ((1 - a) * (1 - b) * v[i][j] + (1 - a) * b * v[i][j + 1] + a * (1 - b) * v[i + 1][j]
            + a * b * v[i + 1][j + 1])


# The examples of the grid offset methods, as (source, target, file, nodes SW and SE then NW and NE, grid
# south, west and spacing, the point, the source height, the target height given).
EXAMPLES = {
    # Vertical Offset by Grid Interpolation (VERTCON): NGVD29 height (m) to NAVD88 height, central grid.
    "vertcon": (7968, 5703, "vertconc.94", [[0.125, 0.121], [0.144, 0.132]], 29.45, -98.50, 0.05,
                (-dms(98, 28, 49.346), dms(29, 28, 0.443)), 247.47, 247.599),
    # Vertical Offset by Grid Interpolation (gtx): NZVD2016 height to Dunedin 1958 height. (The NZLVD
    # operation of the same example is superseded by this one.)
    "gtx": (7839, 5761, "duneht1958-nzvd2016.gtx", [[0.3051, 0.3055], [0.3028, 0.3029]],
            -(44 + 13 / 30), 168.9, 1 / 30, (168.92, -44.42), 50.000, 50.304),
}


@pytest.mark.parametrize("example", sorted(EXAMPLES))
def test_a_vertical_offset_is_added(grid_search_path, example):
    source, target, name, rows, south, west, step, (lon, lat), h1, h2 = EXAMPLES[example]
    write_gtx(grid_search_path, name, south, west, step, rows)
    offset = bilinear(south, west, step, rows, lon, lat)
    t = Transformer.from_crs(source, target, always_xy=True)
    z = t.transform(lon, lat, h1, errcheck=True)[2]
    assert z == pytest.approx(h2, abs=5e-4)
    assert z == pytest.approx(h1 + offset, abs=1e-9)
    assert t.transform(lon, lat, h2, direction="INVERSE", errcheck=True)[2] == pytest.approx(h2 - offset, abs=1e-9)
    back = Transformer.from_crs(target, source, always_xy=True)
    assert back.transform(lon, lat, h2, errcheck=True)[2] == pytest.approx(h1, abs=5e-4)
    # Between two heights the horizontal ordinates are latitude and longitude, in that order unless
    # always_xy says otherwise, and come back unchanged.
    lat_first = Transformer.from_crs(source, target)
    assert lat_first.transform(lat, lon, h1, errcheck=True) == pytest.approx((lat, lon, h1 + offset), abs=1e-9)


# Vertical Offset by Grid Interpolation (BEV AT): GHA height to EVRF2000 Austria height, an offset of
# -0.463 m at 48.27091391 N, 16.29473899 E (the example gives no nodes: every node holds it).
def test_the_austrian_offset_grid(grid_search_path):
    write_gtx(grid_search_path, "GV_HoehenGrid_V1.csv", 46, 9, 1, [[-0.463] * 10] * 5)
    lon, lat = 16.29473899, 48.27091391
    t = Transformer.from_crs(5778, 9274, always_xy=True)
    assert t.transform(lon, lat, 558.613, errcheck=True)[2] == pytest.approx(558.150, abs=1e-6)
    assert t.transform(lon, lat, 558.150, errcheck=True, direction="INVERSE")[2] == pytest.approx(558.613, abs=1e-6)


# Vertical change by geoid grid difference (NRCan): CGVD28 height to CGVD2013a(2010) height, a height
# difference of 0.382 m at 49 53 09.293 N, 99 54 41.057 W that is subtracted.
def test_the_canadian_geoid_difference_is_subtracted(grid_search_path):
    write_gtx(grid_search_path, "HT2_2010v70_CGG2013a.byn", 49, -101, 1, [[0.382] * 3] * 2)
    lon, lat = -dms(99, 54, 41.057), dms(49, 53, 9.293)
    t = Transformer.from_crs(5713, 9245, always_xy=True)
    assert t.transform(lon, lat, 397.140, errcheck=True)[2] == pytest.approx(396.758, abs=1e-6)
    back = Transformer.from_crs(9245, 5713, always_xy=True)
    assert back.transform(lon, lat, 396.758, errcheck=True)[2] == pytest.approx(397.140, abs=1e-6)


# Geographic3D to GravityRelatedHeight (CI): CIGD11 to GCVD54 height (ft), H = h / 0.3048 - N with the
# separation N in feet: 60.96 m above the ellipsoid where N is 50 ft is 150 ft.
def test_the_cayman_separation_is_in_feet(grid_search_path):
    write_gtx(grid_search_path, "GCGM0811.TXT", 19, -82, 1, [[50.0] * 3] * 2)
    t = Transformer.from_crs(6134, 6130, always_xy=True)
    assert t.transform(-81.2, 19.3, 60.96, errcheck=True)[2] == pytest.approx(150.0, abs=1e-9)
    assert t.transform(-81.2, 19.3, 150.0, errcheck=True, direction="INVERSE")[2] == pytest.approx(60.96, abs=1e-9)


# ETRS89-AUT [2002] to GHA height (2) chains the geoid model to EVRF2000 Austria with the offset grid run
# backwards: GHA = (h - N) - A. With N = 47.85 m and the example's offset, 606 m is 558.613 m.
def test_a_chain_runs_the_offset_backwards(grid_search_path):
    write_gtx(grid_search_path, "GEOID_GRS80_Oesterreich.csv", 46, 9, 1, [[47.85] * 10] * 5)
    write_gtx(grid_search_path, "GV_HoehenGrid_V1.csv", 46, 9, 1, [[-0.463] * 10] * 5)
    t = Transformer.from_crs(11056, 5778, always_xy=True)
    lon, lat = 16.29473899, 48.27091391
    z = t.transform(lon, lat, 606.0, errcheck=True)[2]
    assert z == pytest.approx(558.613, abs=1e-5)
    assert z == pytest.approx(606.0 - as_stored(47.85) - as_stored(-0.463), abs=1e-9)


# Methods whose formula no grid shift follows are refused with the reason, never run with a sign.
@pytest.mark.parametrize("source, target, reason", [
    (20035, 20034, "Vertical Offset using NEU velocity grid (NTv2_Vel), which cannot be run: its offset is the "
                   "vertical velocity times the time between the source and target epochs"),
    (8675, 5717, "Vertical Offset by TIN Interpolation (JSON), which cannot be run: its offsets come from a "
                 "triangulated network"),
])
def test_methods_without_a_grid_formula_are_refused(grid_search_path, source, target, reason):
    with pytest.raises(ProjError) as error:
        Transformer.from_crs(source, target)
    assert reason in str(error.value)

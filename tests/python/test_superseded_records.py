"""Records that EPSG marks as superseded, through the Python facade. A superseded record gives way at every
point a current record holds, whatever the accuracies, and serves where none does, before the ballpark; a
current record whose grid is on the search path comes before the records it supersedes; and a record is
superseded whatever succeeds it between its own datums: a record of another kind, or one between their other
CRSs; one superseded only by records between other datums ranks by its accuracy. The expected points
are computed here with the records' parameters as the EPSG dataset gives them: geodetic to geocentric
coordinates, the geocentric translation or the Bursa-Wolf formula, and back to geodetic coordinates on the
target's ellipsoid; the way back solves the formula for the source point."""

import math

import numpy as np
import pytest
from test_datum_shifts import WGS84, bursa_wolf, bursa_wolf_reverse, geocentric, geodetic
from test_grid_shifts import ntv2, translation_tiff

from meridra import CRS, Transformer

INTL = (6378388.0, 297.0)
CLARKE1880_RGS = (6378249.145, 293.465)
CLARKE1866 = (6378206.4, 6378206.4 / (6378206.4 - 6356583.8))  # defined by its semi-minor axis
BESSEL = (6377397.155, 299.1528128)
GRS80 = (6378137.0, 298.257222101)
METRE = 1 / 111320  # degrees of latitude, about


def shift(t, r=(0.0, 0.0, 0.0), ds=0.0):
    """Translations (m), rotations in the position-vector sense (arc-seconds), scale difference (ppm)."""
    return dict(t=t, r=r, ds=ds)


def coordinate_frame(t, r, ds):
    """A coordinate-frame record (9607): its rotations turned into the position-vector sense."""
    return shift(t, tuple(-v for v in r), ds)


def forward(point, source, target, op, h=0.0):
    return geodetic(bursa_wolf(geocentric(*point, source, h), op["t"], op["r"], op["ds"]), target)


def backward(point, source, target, op):
    """The source point of `point` on the target, at height 0 on the target's ellipsoid."""
    return geodetic(bursa_wolf_reverse(geocentric(*point, target), op["t"], op["r"], op["ds"]), source)


def metres_apart(got, want):
    lat = math.radians(want[1])
    return math.hypot((got[0] - want[0]) * math.cos(lat) / METRE, (got[1] - want[1]) / METRE)


def assert_near(got, want, what, tolerance=1e-4):
    gap = metres_apart(got, want)
    assert gap < tolerance, f"{what}: {got} is {gap:.6f} m from {want}"


# A superseded record whose successors do not cover its whole area: at a point of its area that no current
# record holds it is the chain of records there, where the ballpark stood. (source CRS, point, record,
# source ellipsoid.) All three are geocentric translations (9603) to WGS 84 (EPSG:4326).
OUTSIDE_SUCCESSORS = [
    # Aratu to WGS 84 (1), 15754, 10 m, superseded by (13), (14) and (15), 1 m, whose areas (and those of
    # the other current records, (10) to (21)) hold no point west of 40.2 W north of 22.66 S.
    pytest.param(4208, (-48.37, -20.80), shift((-158.0, 315.0, -148.0)), INTL, id="Aratu (1)"),
    # Camacupa 1948 to WGS 84 (4), 1321, 10 m, superseded by (7), 1324, which holds 10.83 E to 13.39 E only,
    # and which (10), 1327, supersedes in turn; no current record holds 8.456 E.
    pytest.param(4220, (8.456, -6.424), shift((-41.8, -342.2, -228.2)), CLARKE1880_RGS, id="Camacupa 1948 (4)"),
    # Ayabelle Lighthouse to WGS 84 (1), 15800, 44 m, superseded by (2), 6907, which ends at 43.48 E.
    pytest.param(4713, (43.579, 11.883), shift((-79.0, -129.0, 145.0)), CLARKE1880_RGS, id="Ayabelle (1)"),
]


@pytest.mark.parametrize("code, point, op, ellipsoid", OUTSIDE_SUCCESSORS)
def test_a_superseded_record_serves_where_no_current_record_holds_the_point(code, point, op, ellipsoid):
    want = forward(point, ellipsoid, WGS84, op)
    assert metres_apart(want, point) > 40  # the ballpark would be that far off
    there = Transformer.from_crs(f"EPSG:{code}", "EPSG:4326", always_xy=True)
    back = Transformer.from_crs("EPSG:4326", f"EPSG:{code}", always_xy=True)
    lon, lat = point
    assert_near(there.transform(lon, lat, errcheck=True), want, "transform")
    assert_near(there.transform_point(lon, lat, errcheck=True), want, "transform_point")
    xs, ys = there.transform([lon, lon], [lat, lat], errcheck=True)
    for got in zip(xs, ys):
        assert_near(got, want, "transform of lists")
    xs, ys = there.transform(np.array([lon]), np.array([lat]), errcheck=True)
    assert_near((xs[0], ys[0]), want, "transform of arrays")
    assert_near(there.itransform([point], errcheck=True)[0], want, "itransform")
    assert_near(there.transform_many([point], errcheck=True)[0], want, "transform_many")
    # The way back, from either transformer, runs the same record backwards.
    source = backward(want, ellipsoid, WGS84, op)
    assert_near(back.transform(*want, errcheck=True), source, "the transformer the other way")
    assert_near(there.transform(*want, direction="INVERSE", errcheck=True), source, "the inverse direction")
    assert_near(there.itransform([want], direction="INVERSE", errcheck=True)[0], source, "itransform inverse")
    assert_near(back.transform_point(*want, errcheck=True), source, "transform_point the other way")


@pytest.mark.parametrize("code, point, op, ellipsoid", OUTSIDE_SUCCESSORS)
def test_a_compound_crs_on_such_a_pair_takes_the_superseded_record_too(code, point, op, ellipsoid):
    # The CRS and MSL height (EPSG:5714), to WGS 84 + MSL height (EPSG:9705): the heights are one vertical
    # CRS's and pass through; the horizontal part moves as the geographic CRS does, the shift run at the
    # height at hand, set aside around it, and the way back is its exact inverse at that height.
    compound = (f'COMPOUNDCRS["{code} + MSL height",{CRS.from_epsg(code).to_wkt()},'
                f'{CRS.from_epsg(5714).to_wkt()}]')
    want = forward(point, ellipsoid, WGS84, op, 25.0)
    assert metres_apart(want, point) > 40
    there = Transformer.from_crs(compound, "EPSG:9705", always_xy=True)
    got = there.transform(*point, 25.0, errcheck=True)
    assert_near(got[:2], want, "to the compound CRS on WGS 84")
    assert got[2] == 25.0
    back = Transformer.from_crs("EPSG:9705", compound, always_xy=True).transform(*want, 25.0, errcheck=True)
    assert_near(back[:2], point, "back")
    assert back[2] == 25.0
    assert_near(there.transform(*want, 25.0, direction="INVERSE", errcheck=True)[:2], point, "inverse")


# CH1903 to WGS 84 (2), 1766, geocentric translations, 1.5 m, superseded by (3), 7788, NTv2
# CHENyx06_ETRS.gsb, 1.5 m, on the same area; (2) supersedes (1), 1753, 1 m, coordinate frame, rotations in
# centesimal seconds.
CH1903_2 = shift((674.374, 15.056, 405.346))
CENTESIMAL_SECOND = 0.324  # arc-seconds
CH1903_1 = coordinate_frame((660.077, 13.551, 369.344),
                            tuple(v * CENTESIMAL_SECOND for v in (2.484, 1.783, 2.939)), 5.66)
BERN_AREA_POINT = (8.225, 46.81)
# A grid of constant offsets, 1.5" north and 2.5" east, over Switzerland: tens of metres from either
# Helmert record, whose answers differ by less than a metre and a half.
LAT_OFFSET, LON_OFFSET = 1.5, 2.5


def test_a_current_grid_record_comes_before_the_helmert_records_it_supersedes(grid_search_path):
    lon, lat = BERN_AREA_POINT
    by_grid = (lon + LON_OFFSET / 3600, lat + LAT_OFFSET / 3600)
    assert metres_apart(by_grid, forward(BERN_AREA_POINT, BESSEL, WGS84, CH1903_2)) > 100
    # Without the grid the record (3) cannot run: (2), which it supersedes, serves, ahead of (1), which
    # (2) supersedes, although (1) states the better accuracy.
    without = Transformer.from_crs("EPSG:4149", "EPSG:4326", always_xy=True)
    assert_near(without.transform(lon, lat, errcheck=True), forward(BERN_AREA_POINT, BESSEL, WGS84, CH1903_2),
                "without the grid")
    assert metres_apart(forward(BERN_AREA_POINT, BESSEL, WGS84, CH1903_1),
                        forward(BERN_AREA_POINT, BESSEL, WGS84, CH1903_2)) > 0.2
    (grid_search_path / "CHENyx06_ETRS.gsb").write_bytes(ntv2(LAT_OFFSET, LON_OFFSET, south=45, north=48, west=5,
                                                              east=11))
    there = Transformer.from_crs("EPSG:4149", "EPSG:4326", always_xy=True)
    back = Transformer.from_crs("EPSG:4326", "EPSG:4149", always_xy=True)
    assert_near(there.transform(lon, lat, errcheck=True), by_grid, "with the grid", 1e-6)
    assert_near(there.transform_point(lon, lat, errcheck=True), by_grid, "transform_point with the grid", 1e-6)
    assert_near(there.itransform([BERN_AREA_POINT], errcheck=True)[0], by_grid, "itransform with the grid", 1e-6)
    assert_near(back.transform(*by_grid, errcheck=True), BERN_AREA_POINT, "back with the grid", 1e-6)
    assert_near(there.transform(*by_grid, direction="INVERSE", errcheck=True), BERN_AREA_POINT,
                "inverse with the grid", 1e-6)
    # A point of CH1903's area outside the grid: the grid record fails there, and (2) serves.
    outside = (10.4, 47.7)
    (grid_search_path / "CHENyx06_ETRS.gsb").write_bytes(ntv2(LAT_OFFSET, LON_OFFSET, south=45, north=47, west=5,
                                                              east=9))
    partial = Transformer.from_crs("EPSG:4149", "EPSG:4326", always_xy=True)
    assert_near(partial.transform(*outside, errcheck=True), forward(outside, BESSEL, WGS84, CH1903_2),
                "outside the grid")
    assert_near(partial.transform(lon, lat, errcheck=True), by_grid, "inside the smaller grid", 1e-6)


# A record superseded by one of another kind, or by one between other CRSs, is superseded: the current
# record that holds the point serves. (source, target, point, the current record, the superseded record that
# was taken, source and target ellipsoids.)
SUPERSEDED_ACROSS_KINDS = [
    # NAD27 to WGS 84 (80), 15852, 5 m, geocentric translations, superseded by NAD27 to WGS 84 (79), 15851,
    # a NADCON grid record; NAD27 to WGS 84 (4), 1173, 10 m, is current there (the conterminous US).
    pytest.param(4267, 4326, (-85.5457, 26.9649), shift((-8.0, 160.0, 176.0)), shift((-3.0, 154.0, 177.0)),
                 CLARKE1866, WGS84, id="NAD27 (80) by a grid record"),
    # LUREF to ETRS89 (5), 9898, Molodensky-Badekas, superseded by LUREF to ETRS89-LUX [ETRF2000] (7), 9937,
    # stated to another CRS; LUREF to ETRS89-LUX [ETRF2000] (8), 9938, coordinate frame, stated to ETRS89
    # (EPSG:4258), is current and as accurate (both 0 m), and its name came after (5)'s.
    pytest.param(4181, 4258, (6.1, 49.6),
                 coordinate_frame((-189.228, 12.0035, -42.6303), (0.48171, 3.09948, -2.68639), 0.46346), None,
                 INTL, GRS80, id="LUREF (5) by a record to another CRS"),
]


@pytest.mark.parametrize("source, target, point, current, superseded, source_ellipsoid, target_ellipsoid",
                         SUPERSEDED_ACROSS_KINDS)
def test_a_record_superseded_by_one_of_another_kind_or_pair_gives_way(source, target, point, current, superseded,
                                                                      source_ellipsoid, target_ellipsoid):
    want = forward(point, source_ellipsoid, target_ellipsoid, current)
    if superseded is not None:
        assert metres_apart(forward(point, source_ellipsoid, target_ellipsoid, superseded), want) > 1
    there = Transformer.from_crs(f"EPSG:{source}", f"EPSG:{target}", always_xy=True)
    assert_near(there.transform(*point, errcheck=True), want, "forward", 2e-5)
    back = Transformer.from_crs(f"EPSG:{target}", f"EPSG:{source}", always_xy=True)
    assert_near(back.transform(*want, errcheck=True), backward(want, source_ellipsoid, target_ellipsoid, current),
                "back", 2e-5)


# A record superseded only by records between other datums is no superseded record between its own: it ranks
# by its accuracy. Segara to WGS 84 (4), 1838, 1 m, is superseded by ITRF2014 to Segara (1), 10589, alone;
# Segara to WGS 84 (2), 1898, 5 m, current, holds the points too, 7 m away in the Mahakam delta.
SEGARA_4 = shift((-404.78, 685.68, 45.47))
SEGARA_2 = shift((-387.06, 636.53, 46.29))


@pytest.mark.parametrize("point", [(117.355, -0.62), (117.5, -0.5)])
def test_a_record_superseded_between_other_datums_ranks_by_its_accuracy(point):
    want = forward(point, BESSEL, WGS84, SEGARA_4)
    assert metres_apart(forward(point, BESSEL, WGS84, SEGARA_2), want) > 6
    there = Transformer.from_crs("EPSG:4613", "EPSG:4326", always_xy=True)
    assert_near(there.transform(*point, errcheck=True), want, "forward", 2e-5)
    xs, ys = there.transform(np.array([point[0]] * 3), np.array([point[1]] * 3), errcheck=True)
    for got in zip(xs, ys):
        assert_near(got, want, "array", 2e-5)
    back = Transformer.from_crs("EPSG:4326", "EPSG:4613", always_xy=True)
    assert_near(back.transform(*want, errcheck=True), backward(want, BESSEL, WGS84, SEGARA_4), "back", 2e-5)


# IGN72 Grande Terre to RGNC91-93 (1) to (3), Helmert records, are superseded by the grid records (4),
# gr3dnc01b.mnt, over Grande Terre, and (5), gr3dnc02b.mnt, over Noumea. With (4)'s grid on the search path
# (a GeoTIFF of constant translations under the name EPSG gives) and (5)'s missing, a point in Noumea takes
# (4), which (3), as accurate (0.1 m) and of the smaller area, took before; without the grid, (3).
IGN72_3 = coordinate_frame((48.812, -205.932, 343.993), (3.4427, 0.4999, -4.0878), 6.5215)
IGN72_GRID = (-40.0, -320.0, 320.0)


def test_a_helmert_record_superseded_by_a_grid_record_gives_way_to_it(grid_search_path):
    noumea = (166.45, -22.28)
    without = Transformer.from_crs("EPSG:4662", "EPSG:4749", always_xy=True)
    by_helmert = forward(noumea, INTL, GRS80, IGN72_3)
    assert_near(without.transform(*noumea, errcheck=True), by_helmert, "without the grid")
    nodes = [[IGN72_GRID, IGN72_GRID], [IGN72_GRID, IGN72_GRID]]
    (grid_search_path / "gr3dnc01b.mnt").write_bytes(translation_tiff(nodes, -22.0, 166.0, 1.0))
    by_grid = forward(noumea, INTL, GRS80, shift(IGN72_GRID))
    assert metres_apart(by_grid, by_helmert) > 10
    there = Transformer.from_crs("EPSG:4662", "EPSG:4749", always_xy=True)
    assert_near(there.transform(*noumea, errcheck=True), by_grid, "with the grid")
    back = Transformer.from_crs("EPSG:4749", "EPSG:4662", always_xy=True)
    assert_near(back.transform(*by_grid, errcheck=True), backward(by_grid, INTL, GRS80, shift(IGN72_GRID)), "back")


def test_luref_records_three_millimetres_apart_are_told_apart():
    # The two LUREF records agree to millimetres: the tolerance above tells them apart.
    point = (6.1, 49.6)
    eight = SUPERSEDED_ACROSS_KINDS[1].values[3]
    # LUREF to ETRS89 (5): Molodensky-Badekas, coordinate frame rotations about the evaluation point.
    pivot = (4103620.3891, 440486.4152, 4846923.4466)
    five = coordinate_frame((-265.8979, 76.9761, 20.2504), (0.43335, 3.11447, -2.63637), 0.4752)
    xyz = geocentric(*point, INTL)
    moved = bursa_wolf([x - p for x, p in zip(xyz, pivot)], five["t"], five["r"], five["ds"])
    by_five = geodetic([m + p for m, p in zip(moved, pivot)], GRS80)
    gap = metres_apart(by_five, forward(point, INTL, GRS80, eight))
    assert 1e-3 < gap < 1e-2

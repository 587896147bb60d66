"""Heights between a compound CRS (horizontal + height) and a CRS with heights of its own: the height
changes by the dataset's operation between the two heights, run at the point's latitude and longitude,
while the horizontal values go their own way. The geoid grids are written here under the names EPSG
gives them; the expected heights are H = h - N with N interpolated bilinearly here, the offset-and-slope
formula with the record's parameters, and the mean-tide formula; the expected Mercator coordinates are
the projection's formulas."""
import math
import re
import struct

import numpy as np
import pytest

from meridra import CRS, ProjError, Transformer
from test_datum_shifts import GRS80, INTL, full_matrix_reverse, geocentric, geodetic_with_height
from test_height_offset_records import ISLANDS, evrf2019_mean_tide, height_slope

WGS84 = (6378137.0, 298.257223563)


def node(i, j):
    """A node value that changes from node to node, a multiple of 1/8 m (exact in 32-bit floats)."""
    return 12.0 + ((i * 7 + j * 13) % 11) / 8.0


class Grid:
    """`lift`: a multiple of 1/8 m added to every node, so that two grids on one area differ."""

    def __init__(self, south, west, step, rows, cols, lift=0.0):
        self.south, self.west, self.step, self.rows, self.cols = south, west, step, rows, cols
        self.node = lambda i, j: node(i, j) + lift

    def gtx(self):
        header = struct.pack(">4d2i", self.south, self.west, self.step, self.step, self.rows, self.cols)
        values = [self.node(i, j) for i in range(self.rows) for j in range(self.cols)]
        return header + struct.pack(f">{len(values)}f", *values)

    def height(self, lon, lat):
        fi, fj = (lat - self.south) / self.step, (lon - self.west) / self.step
        i, j = int(fi), int(fj)
        a, b = fi - i, fj - j
        v = self.node
        return ((1 - a) * (1 - b) * v(i, j) + (1 - a) * b * v(i, j + 1) + a * (1 - b) * v(i + 1, j)
                + a * b * v(i + 1, j + 1))


NZ_GRID = Grid(-48.0, 165.0, 0.5, 25, 25)
NZ_NAME = "nzgeoid2016.gtx"  # NZGD2000 to NZVD2016 height (2), EPSG 9326
EU_GRID = Grid(40.0, 0.0, 0.5, 31, 41)
EGM_NAME = "Und_min2.5x2.5_egm2008_isw=82_WGS84_TideFree"  # WGS 84 to EGM2008 height (1), EPSG 3858


# A geographic 3D CRS and the compound CRS of its horizontal CRS and a gravity-related height: NZGD2000
# (EPSG:4959) and NZGD2000 + NZVD2016 height (EPSG:9528), WGS 84 (EPSG:4979) and WGS 84 + EGM2008 height
# (EPSG:9518). The latitude and longitude stay, the height is h - N, both ways, from either end, point by
# point and as arrays.
@pytest.mark.parametrize("geographic, compound, name, grid, points", [
    (4959, 9528, NZ_NAME, NZ_GRID, [(174.7633, -41.2865), (170.5028, -45.8788), (166.1, -36.9)]),
    (4979, 9518, EGM_NAME, EU_GRID, [(10.5, 50.2), (2.35, 48.86), (19.3, 41.1)]),
])
def test_a_geoid_height_takes_the_place_of_the_ellipsoidal_height(grid_search_path, geographic, compound, name,
                                                                  grid, points):
    (grid_search_path / name).write_bytes(grid.gtx())
    h = 250.0
    to_compound = Transformer.from_crs(geographic, compound, always_xy=True)
    from_compound = Transformer.from_crs(compound, geographic, always_xy=True)
    for lon, lat in points:
        height = h - grid.height(lon, lat)
        assert abs(height - h) > 10
        assert to_compound.transform(lon, lat, h, errcheck=True) == pytest.approx((lon, lat, height), abs=1e-9)
        assert to_compound.transform(lon, lat, height, direction="INVERSE", errcheck=True) == pytest.approx(
            (lon, lat, h), abs=1e-9)
        assert from_compound.transform(lon, lat, height, errcheck=True) == pytest.approx((lon, lat, h), abs=1e-9)
        assert from_compound.transform(lon, lat, h, direction="INVERSE", errcheck=True) == pytest.approx(
            (lon, lat, height), abs=1e-9)
    # Latitude first, as the two CRSs state their axes.
    lon, lat = points[0]
    assert Transformer.from_crs(geographic, compound).transform(lat, lon, h) == pytest.approx(
        (lat, lon, h - grid.height(lon, lat)), abs=1e-9)
    lons, lats = np.array([p[0] for p in points]), np.array([p[1] for p in points])
    got = to_compound.transform(lons, lats, np.full(len(points), h))
    assert got[0] == pytest.approx(lons, abs=1e-9) and got[1] == pytest.approx(lats, abs=1e-9)
    assert got[2] == pytest.approx([h - grid.height(lo, la) for lo, la in points], abs=1e-9)
    assert from_compound.transform(lons, lats, got[2])[2] == pytest.approx([h] * len(points), abs=1e-9)


# A geographic CRS on another datum than the compound CRS's: WGS 84 (EPSG:4979) to NZGD2000 + NZVD2016
# height (EPSG:9528) and ETRS89 (EPSG:4937) to WGS 84 + EGM2008 height (EPSG:9518), each datum pair joined by
# geocentric translations of zero (NZGD2000 to WGS 84 (1), EPSG 1565; ETRS89 to WGS 84 (1), EPSG 1149),
# so that only the ellipsoid changes. The ellipsoidal height on the compound CRS's datum, h', gives the
# height h' - N at the point's position on that datum; back, H + N is carried to the other datum.
@pytest.mark.parametrize("geographic, own, compound, own_ellipsoid, name, grid, points", [
    (4979, WGS84, 9528, GRS80, NZ_NAME, NZ_GRID, [(174.7633, -41.2865), (170.5028, -45.8788)]),
    (4937, GRS80, 9518, WGS84, EGM_NAME, EU_GRID, [(10.5, 50.2), (19.3, 41.1)]),
])
def test_the_height_crosses_to_the_compound_crs_datum(grid_search_path, geographic, own, compound, own_ellipsoid,
                                                      name, grid, points):
    (grid_search_path / name).write_bytes(grid.gtx())
    h = 250.0
    forward = Transformer.from_crs(geographic, compound, always_xy=True)
    back = Transformer.from_crs(compound, geographic, always_xy=True)
    for lon, lat in points:
        lon2, lat2, h2 = geodetic_with_height(geocentric(lon, lat, own, h), own_ellipsoid)
        height = h2 - grid.height(lon2, lat2)
        got = forward.transform(lon, lat, h, errcheck=True)
        assert got[:2] == pytest.approx((lon2, lat2), abs=1e-10)
        assert got[2] == pytest.approx(height, abs=1e-6)
        lon3, lat3, h3 = geodetic_with_height(geocentric(lon, lat, own_ellipsoid, 80.0 + grid.height(lon, lat)), own)
        got = back.transform(lon, lat, 80.0, errcheck=True)
        assert got[:2] == pytest.approx((lon3, lat3), abs=1e-10)
        assert got[2] == pytest.approx(h3, abs=1e-6)


# Toward geocentric coordinates a compound CRS's height is the ellipsoidal height H + N, as toward the
# geographic 3D CRS of the geocentric CRS's datum (it was taken for an ellipsoidal height, N off): WGS 84 +
# EGM2008 height (EPSG:9518) on WGS 84's own datum, and NZGD2000 + NZVD2016 height (EPSG:9528), carried to
# WGS 84 by geocentric translations of zero, which keep X, Y, Z; those by the geodetic-to-geocentric
# formula on the compound CRS's ellipsoid; and back.
@pytest.mark.parametrize("compound, own, name, grid, points", [
    (9518, WGS84, EGM_NAME, EU_GRID, [(10.5, 50.2), (19.3, 41.1)]),
    (9528, GRS80, NZ_NAME, NZ_GRID, [(174.7633, -41.2865), (170.5028, -45.8788)]),
])
def test_a_compound_crs_reaches_geocentric_coordinates_at_its_ellipsoidal_height(grid_search_path, compound, own,
                                                                                name, grid, points):
    (grid_search_path / name).write_bytes(grid.gtx())
    forward = Transformer.from_crs(compound, 4978, always_xy=True)
    back = Transformer.from_crs(4978, compound, always_xy=True)
    for lon, lat in points:
        xyz = geocentric(lon, lat, own, 60.0 + grid.height(lon, lat))  # the same on WGS 84: nil translations
        got = forward.transform(lon, lat, 60.0, errcheck=True)
        assert got == pytest.approx(xyz, abs=1e-4)
        assert forward.transform(*got, direction="INVERSE", errcheck=True) == pytest.approx((lon, lat, 60.0), abs=1e-6)
        assert back.transform(*got, errcheck=True) == pytest.approx((lon, lat, 60.0), abs=1e-6)


# Two compound CRSs on other datums whose heights no operation joins: NZGD2000 + NZVD2016 height
# (EPSG:9528) to WGS 84 + EGM2008 height (EPSG:9518) goes through the ellipsoidal heights, h = H + N on
# NZGD2000, carried to WGS 84 with the point (geocentric translations of zero), then h' - N' there on
# the EGM2008 grid, written here over New Zealand 5 m above the NZ grid.
def test_two_compound_crss_meet_through_their_ellipsoidal_heights(grid_search_path):
    egm = Grid(-48.0, 165.0, 0.5, 25, 25, lift=5.0)
    (grid_search_path / NZ_NAME).write_bytes(NZ_GRID.gtx())
    (grid_search_path / EGM_NAME).write_bytes(egm.gtx())
    forward = Transformer.from_crs(9528, 9518, always_xy=True)
    for lon, lat in [(174.7633, -41.2865), (170.5028, -45.8788)]:
        lon2, lat2, h2 = geodetic_with_height(geocentric(lon, lat, GRS80, 60.0 + NZ_GRID.height(lon, lat)), WGS84)
        height = h2 - egm.height(lon2, lat2)
        assert height == pytest.approx(55.0, abs=1.0)
        got = forward.transform(lon, lat, 60.0, errcheck=True)
        assert got[:2] == pytest.approx((lon2, lat2), abs=1e-10)
        assert got[2] == pytest.approx(height, abs=1e-6)
        back = Transformer.from_crs(9518, 9528, always_xy=True).transform(*got, errcheck=True)
        assert back == pytest.approx((lon, lat, 60.0), abs=1e-6)


# Without the grid the height is not passed through as though nothing joined it: the transformer is
# refused, naming the grid the dataset's operation needs; so where the dataset joins the heights only
# through the ellipsoidal heights of another datum: OSGB36 / British National Grid + ODN height (EPSG:7405)
# meets WGS 84 + EGM2008 height through ETRS89's, by the OSGM15 model. Where nothing in the dataset joins
# the heights, the height passes through: SHD height of SVY21 + SHD height (EPSG:6917) has no operation.
def test_a_height_passes_through_only_where_nothing_joins_it(grid_search_path):
    # Of the two records, the one whose grid EPSG publishes in a format that is not read (.csv) is named with
    # that reason, and only the other's grid is said not to be found.
    with pytest.raises(ProjError) as exc:
        Transformer.from_crs(4959, 9528, always_xy=True)
    assert str(exc.value).endswith('its grid file "New_Zealand_Quasigeoid_2016.csv" is published in a format that '
                                   "is not read; converted to GeoTIFF, NTv2, GTX or NGS binary and put under that "
                                   "name on the search path (PROJ_DATA, PROJ_LIB), it is; the grid "
                                   f"{NZ_NAME} it needs was not found on the grid search path (PROJ_DATA, PROJ_LIB)")
    (grid_search_path / EGM_NAME).write_bytes(Grid(49.0, -8.0, 0.5, 13, 17).gtx())
    with pytest.raises(ProjError, match='its grid file "OSTN15_OSGM15_GB.txt" is published in a format that is not '
                                        "read"):
        Transformer.from_crs(7405, 9518, always_xy=True)
    t = Transformer.from_crs(4979, 6917, always_xy=True)
    assert t.transform(103.8, 1.35, 100.0, errcheck=True)[2] == 100.0


# Where the dataset joins a vertical datum's heights to other heights (DVR90 height to EVRF2019 height by
# grid, RH2000 and EVRF2000 heights to EVRF2019 heights, NGVD29 to NAVD88 by VERTCON, Catania 1965 height
# from RDN2008 by a model) and nothing of it reaches a geographic CRS's ellipsoidal heights, the vertical
# CRS alone is refused, and so is every compound CRS on it: its height is no ellipsoidal height passed
# through. DVR90 height is the ensemble's, whose members' models (dvr90_2023.tif ...) are recorded to the
# members alone; with those grids there but unreadable the compound CRSs are refused alike.
JOINED_ELSEWHERE = [(7416, 5799), (4097, 5799), (5628, 5613), (7406, 5702), (9422, 9389), (7409, 5730),
                    (9724, 9721), (10686, 5779)]


@pytest.mark.parametrize("compound, vertical", JOINED_ELSEWHERE)
def test_a_compound_crs_is_refused_where_its_vertical_crs_is(grid_search_path, compound, vertical):
    (grid_search_path / "dvr90_2023.tif").write_bytes(b"<!DOCTYPE html><html><body>Not Found</body></html>\n")
    for source in (4979, 4937, 4258, "+proj=longlat +ellps=WGS84 +vunits=m"):
        for target in (vertical, compound):
            with pytest.raises(ProjError, match=f"^no coordinate operation (found )?from .+ to "
                                                f"{re.escape(CRS(target).name)}"):
                Transformer.from_crs(source, target)


# Without any grid the refusal says why (the dataset reaches a model from those heights only through a chain
# of records between vertical datums) and what to write: the chain as a pipeline of "+proj=vgridshift"
# steps, where it said only "no coordinate operation found". Such a pipeline runs: two grids, a geoid model
# and a difference of heights, give H = h - N - D.
@pytest.mark.parametrize("compound, vertical", JOINED_ELSEWHERE[:4])
def test_the_refusal_of_heights_joined_elsewhere_says_what_to_write(grid_search_path, compound, vertical):
    for target in (vertical, compound):
        with pytest.raises(ProjError) as refused:
            Transformer.from_crs(4937, target)
        message = str(refused.value)
        assert message.startswith(f"no coordinate operation from ETRS89 to {CRS(target).name}: the dataset joins "
                                  f"{CRS(vertical).name} to other heights only by operations between vertical "
                                  "datums")
        assert "+proj=vgridshift" in message and "Transformer.from_pipeline" in message
    geoid, offsets = Grid(54.0, 8.0, 0.5, 9, 9), Grid(54.0, 8.0, 0.5, 9, 9, lift=0.375)
    (grid_search_path / "geoid.gtx").write_bytes(geoid.gtx())
    (grid_search_path / "offsets.gtx").write_bytes(offsets.gtx())
    chain = Transformer.from_pipeline("+proj=pipeline +step +proj=vgridshift +grids=geoid.gtx "
                                      "+step +proj=vgridshift +grids=offsets.gtx")
    lon, lat, h = 10.2, 55.6, 100.0
    assert chain.transform(lon, lat, h)[2] == pytest.approx(h - geoid.height(lon, lat) - offsets.height(lon, lat),
                                                            abs=1e-6)


def mercator(lon, lat, ellipsoid=WGS84):
    """World Mercator (EPSG:3395): Mercator (variant A), natural origin at 0, 0, scale 1, no false values."""
    a, rf = ellipsoid
    e = math.sqrt((2 - 1 / rf) / rf)
    phi = math.radians(lat)
    es = e * math.sin(phi)
    return (a * math.radians(lon),
            a * math.log(math.tan(math.pi / 4 + phi / 2) * ((1 - es) / (1 + es)) ** (e / 2)))


# A projected compound CRS: WGS 84 / World Mercator + EGM2008 height (EPSG:6893). Its eastings and
# northings are the Mercator formulas' and its height h - N at the point's latitude and longitude; back,
# the point and its ellipsoidal height come back from the grid coordinates.
def test_a_projected_compound_crs_takes_the_geoid_height(grid_search_path):
    (grid_search_path / EGM_NAME).write_bytes(EU_GRID.gtx())
    h = 180.0
    forward = Transformer.from_crs(4979, 6893, always_xy=True)
    back = Transformer.from_crs(6893, 4979, always_xy=True)
    for lon, lat in [(10.5, 50.2), (2.35, 48.86), (19.3, 41.1)]:
        e, n = mercator(lon, lat)
        height = h - EU_GRID.height(lon, lat)
        assert forward.transform(lon, lat, h, errcheck=True) == pytest.approx((e, n, height), abs=1e-6)
        got = back.transform(e, n, height, errcheck=True)
        assert got[:2] == pytest.approx((lon, lat), abs=1e-9)
        assert got[2] == pytest.approx(h, abs=1e-6)
        assert forward.transform(e, n, height, direction="INVERSE", errcheck=True)[2] == pytest.approx(h, abs=1e-6)
    # From ETRS89 (EPSG:4937) the point and its height first cross to WGS 84 (zero translations).
    from_etrs89 = Transformer.from_crs(4937, 6893, always_xy=True)
    for lon, lat in [(10.5, 50.2), (19.3, 41.1)]:
        lon2, lat2, h2 = geodetic_with_height(geocentric(lon, lat, GRS80, h), WGS84)
        e, n = mercator(lon2, lat2)
        assert from_etrs89.transform(lon, lat, h, errcheck=True) == pytest.approx(
            (e, n, h2 - EU_GRID.height(lon2, lat2)), abs=1e-6)


# Baltic 1957 height to EVRF2019 height (1) and to EVRF2019 mean-tide height (1), EPSG 9745 and 9744:
# Vertical Offset and Slope with the evaluation point 49 deg 55' N, 15 deg 15' E on ETRS89 (GRS 1980),
# A = 0.142 m and 0.130 m, inclinations 0.026" and 0.036" in latitude, 0.006" in longitude.
LAT0, LON0 = 49 + 55 / 60, 15 + 15 / 60
BALTIC = {9389: (0.142, 0.026, 0.006), 9390: (0.130, 0.036, 0.006)}
POINTS = [(17.1, 48.15), (14.42, 50.09), (21.26, 48.72)]


def baltic_to(height, lon, lat, evrf):
    a, inc_lat, inc_lon = BALTIC[evrf]
    return height_slope(height, lon, lat, LON0, LAT0, a, inc_lat, inc_lon, GRS80)


# Between ETRS89 + Baltic 1957 height (EPSG:8360) and ETRS89 + EVRF2019 height (EPSG:9422) or mean-tide
# height (EPSG:9423), and between the compound CRS and the height CRS alone (EPSG:9389, 9390), which takes
# the compound side's latitude and longitude.
@pytest.mark.parametrize("target, evrf", [(9422, 9389), (9423, 9390), (9389, 9389), (9390, 9390)])
def test_an_offset_with_a_slope_joins_two_compound_crss(target, evrf):
    h = 312.5
    forward = Transformer.from_crs(8360, target, always_xy=True)
    back = Transformer.from_crs(target, 8360, always_xy=True)
    for lon, lat in POINTS:
        want = baltic_to(h, lon, lat, evrf)
        assert want - h == pytest.approx(BALTIC[evrf][0], abs=0.05)
        assert forward.transform(lon, lat, h) == pytest.approx((lon, lat, want), abs=1e-9)
        assert forward.transform(lon, lat, want, direction="INVERSE") == pytest.approx((lon, lat, h), abs=1e-9)
        assert back.transform(lon, lat, want) == pytest.approx((lon, lat, h), abs=1e-9)
    lon, lat = POINTS[0]
    assert Transformer.from_crs(8360, target).transform(lat, lon, h) == pytest.approx(
        (lat, lon, baltic_to(h, lon, lat, evrf)), abs=1e-9)


# ETRS89 + EVRF2019 height (EPSG:9422) to ETRS89 + EVRF2019 mean-tide height (EPSG:9423) by the
# mean-tide formula of EVRF2019 height to EVRF2019 mean-tide height (1), EPSG 9710, as between the two
# height CRSs alone: the guidance's example point, 100.154 m, is 100.147 m.
def test_the_mean_tide_height_of_a_compound_crs():
    lat, lon = 50 + 55 / 60 + 1.5 / 3600, 14 + 29 / 60 + 13.5 / 3600
    t = Transformer.from_crs(9422, 9423)
    want = evrf2019_mean_tide(100.154, lat)
    assert round(want, 3) == 100.147
    assert t.transform(lat, lon, 100.154) == pytest.approx((lat, lon, want), abs=1e-9)
    assert t.transform(lat, lon, want, direction="INVERSE")[2] == pytest.approx(100.154, abs=1e-9)
    lats, lons = np.array([0.0, 45.0, lat]), np.array([5.0, 10.0, lon])
    got = Transformer.from_crs(9423, 9422, always_xy=True).transform(lons, lats, np.full(3, 50.0))
    for value, la in zip(got[2], lats):
        assert evrf2019_mean_tide(value, la) == pytest.approx(50.0, abs=1e-9)


# A compound CRS whose height axis points down: ETRS89-NLD [AGRS2010] (EPSG:11036) to ETRS89-NLD
# [AGRS2010] + MSL-NLD depth (EPSG:9290) by nlgeo2018.gtx (EPSG 10466) gives the depth -(h - N), and
# + NAP height (EPSG:9286, EPSG 9283 on the same grid) the height h - N; back, h from either.
def test_a_compound_depth_is_the_geoid_height_turned_down(grid_search_path):
    grid = Grid(50.0, 3.0, 0.5, 9, 9)
    (grid_search_path / "nlgeo2018.gtx").write_bytes(grid.gtx())
    h = 20.0
    for lon, lat in [(5.5, 52.2), (4.9, 52.37), (6.56, 53.21)]:
        height = h - grid.height(lon, lat)
        for compound, value in ((9290, -height), (9286, height)):
            t = Transformer.from_crs(11036, compound, always_xy=True)
            assert t.transform(lon, lat, h, errcheck=True) == pytest.approx((lon, lat, value), abs=1e-9)
            back = Transformer.from_crs(compound, 11036, always_xy=True)
            assert back.transform(lon, lat, value, errcheck=True) == pytest.approx((lon, lat, h), abs=1e-9)


# BES2020 Saba and Sint Eustatius (EPSG:10638, 10738) to BES2020 + the island's height (EPSG:10644,
# 10742): the island height is the ellipsoidal height on the island's old datum (the full-matrix shift of
# EPSG 10646 and 10750 run backwards) less a geoid height of 0 m. The point's BES2020 latitude and
# longitude stay, although the shift moves it some 100 m on its way; back, the ellipsoidal height is the
# one whose island height is the one given, found here by iterating on the formula.
@pytest.mark.parametrize("source, target, t, r, ds, point", ISLANDS)
def test_an_island_height_in_a_compound_crs(source, target, t, r, ds, point):
    compound = {10642: 10644, 10740: 10742}[target]

    def island_height(h):
        return geodetic_with_height(full_matrix_reverse(geocentric(*point, GRS80, h), t, r, ds), INTL)[2]

    h = 25.0
    height = island_height(h)
    forward = Transformer.from_crs(source, compound, always_xy=True)
    assert forward.transform(*point, h) == pytest.approx((*point, height), abs=1e-6)
    given = 40.0
    ellipsoidal = given
    for _ in range(20):
        ellipsoidal += given - island_height(ellipsoidal)
    assert abs(ellipsoidal - given) > 1
    back = Transformer.from_crs(compound, source, always_xy=True)
    assert back.transform(*point, given) == pytest.approx((*point, ellipsoidal), abs=1e-5)
    assert forward.transform(*point, given, direction="INVERSE") == pytest.approx((*point, ellipsoidal), abs=1e-5)


# A compound CRS whose own datum has no ellipsoidal heights joined to its heights: RD + NAP height
# (EPSG:7415) on Amersfoort, whose NAP heights the dataset joins only to ETRS89-NLD [AGRS2010] (EPSG:11036)
# by nlgeo2018.gtx (EPSG 9283). From WGS 84 3D (EPSG:4979) the easting and northing are those of the direct
# route from WGS 84 to RD (Amersfoort to WGS 84 (4), run at the point's height), as RD alone gives them:
# the way through ETRS89-NLD, two other datum shifts, is there for the height alone. That height is h' - N,
# h' the ellipsoidal height carried to ETRS89-NLD (ETRS89-NLD [AGRS2010] to WGS 84 (1), EPSG 11040:
# geocentric translations of zero, so only the ellipsoid changes, GRS 1980 for WGS 84), N at the ETRS89-NLD
# latitude and longitude. Back, and to WGS 84 + EGM2008 height (EPSG:9518), the height h' = H + N at the
# ETRS89-NLD position of the RD point is carried to WGS 84 (less the EGM2008 geoid height there), and the
# latitude and longitude are those the direct route takes to the RD point at that height (toward WGS 84 3D)
# or those RD alone gives at that height (toward EGM2008's 2D CRS). Without the grid there is no
# transformer, rather than one that passes the height through.
NL_POINTS = [(5.5, 52.2), (4.9, 52.37), (6.56, 53.21)]


def test_heights_meet_through_the_ellipsoidal_heights_of_another_datum(grid_search_path):
    h = 45.0
    with pytest.raises(ProjError, match="the grid nlgeo2018.gtx it needs was not found"):
        Transformer.from_crs(4979, 7415, always_xy=True)
    grid = Grid(50.0, 3.0, 0.5, 9, 9)
    egm = Grid(50.0, 3.0, 0.5, 9, 9, lift=30.0)
    (grid_search_path / "nlgeo2018.gtx").write_bytes(grid.gtx())
    (grid_search_path / EGM_NAME).write_bytes(egm.gtx())
    forward = Transformer.from_crs(4979, 7415, always_xy=True)
    back = Transformer.from_crs(7415, 4979, always_xy=True)
    to_egm = Transformer.from_crs(7415, 9518, always_xy=True)
    wgs84_to_rd = Transformer.from_crs(4979, 28992, always_xy=True)
    rd_to_wgs84 = Transformer.from_crs(28992, 4326, always_xy=True)
    rd_to_etrs = Transformer.from_crs(28992, 11036, always_xy=True)
    for lon, lat in NL_POINTS:
        lon2, lat2, h2 = geodetic_with_height(geocentric(lon, lat, WGS84, h), GRS80)
        height = h2 - grid.height(lon2, lat2)
        assert abs(height - h) > 10
        e, n = wgs84_to_rd.transform(lon, lat, h)[:2]
        got = forward.transform(lon, lat, h, errcheck=True)
        assert got[:2] == pytest.approx((e, n), abs=1e-6)
        assert got[2] == pytest.approx(height, abs=1e-6)
        # Through ETRS89-NLD the point lands a millimetre or two away from the direct route's.
        through = Transformer.from_crs(11036, 28992, always_xy=True).transform(lon2, lat2, h)[:2]
        assert 1e-4 < math.dist(through, (e, n)) < 0.01
        lon_e, lat_e = rd_to_etrs.transform(e, n, 12.5)[:2]
        ellipsoidal = 12.5 + grid.height(lon_e, lat_e)
        h_w = geodetic_with_height(geocentric(lon_e, lat_e, GRS80, ellipsoidal), WGS84)[2]
        got = back.transform(e, n, 12.5, errcheck=True)
        # The way back is the exact inverse of the way there: the direct route takes that point to RD.
        assert wgs84_to_rd.transform(*got)[:2] == pytest.approx((e, n), abs=1e-6)
        assert got[2] == pytest.approx(h_w, abs=1e-6)
        got = to_egm.transform(e, n, 12.5, errcheck=True)
        assert got[:2] == pytest.approx(rd_to_wgs84.transform(e, n, got[2])[:2], abs=1e-10)
        assert got[2] == pytest.approx(h_w - egm.height(*got[:2]), abs=1e-6)


# NAVD88 height in metres, in feet and in US survey feet (EPSG:5703, 8228, 6360) are one vertical datum:
# EPSG records its geoid model for the heights in metres only, and joins the others by conversions of the
# unit. The heights in feet take that operation in their unit, alone and in the compound CRSs of the State
# Plane zones in feet (NAD83 / Arizona East (ft) + NAVD88 height (ft), EPSG:8700), where they once passed
# the ellipsoidal height through; two vertical CRSs of one datum differ by their unit or direction alone.
US_GRID = Grid(32.0, -113.0, 0.5, 9, 9)
US_NAME = "g2018u0.bin"  # NAD83(2011) to NAVD88 height (3), GEOID18 (read by its content, here GTX)
FOOT, US_FOOT = 0.3048, 1200.0 / 3937.0


def test_heights_in_feet_take_the_operations_of_their_vertical_datum(grid_search_path):
    (grid_search_path / US_NAME).write_bytes(US_GRID.gtx())
    lon, lat, h = -111.3, 33.7, 100.0
    n = US_GRID.height(lon, lat)
    assert Transformer.from_crs(5703, 6360, always_xy=True).transform(lon, lat, 100.0) == pytest.approx(
        (lon, lat, 100.0 / US_FOOT), abs=1e-9)
    assert Transformer.from_crs(8228, 6360).transform(1.0, 2.0, 100.0) == pytest.approx(
        (1.0, 2.0, 100.0 * FOOT / US_FOOT), abs=1e-9)
    assert Transformer.from_crs(5714, 5715).transform(1.0, 2.0, 100.0) == pytest.approx((1.0, 2.0, -100.0))
    for code, unit in ((5703, 1.0), (6360, US_FOOT), (8228, FOOT)):
        t = Transformer.from_crs(6319, code, always_xy=True)
        assert t.transform(lon, lat, h)[2] == pytest.approx((h - n) / unit, abs=1e-6)
        assert t.transform(lon, lat, (h - n) / unit, direction="INVERSE")[2] == pytest.approx(h, abs=1e-6)
    t = Transformer.from_crs(6319, 8700, always_xy=True)
    x, y, z = t.transform(lon, lat, h)
    assert z == pytest.approx((h - n) / FOOT, abs=1e-6)
    assert (x, y) == pytest.approx(Transformer.from_crs(6319, 2222, always_xy=True).transform(lon, lat), abs=1e-3)
    assert Transformer.from_crs(8700, 6319, always_xy=True).transform(x, y, z) == pytest.approx((lon, lat, h),
                                                                                               abs=1e-6)

"""Heights whose geoid model is recorded on another datum than the point's, or for a compound CRS only, or
served by several models: the height comes out as the record's formula on the record's own datum, and goes
back to the point given, through the transformer's inverse and through the transformer the other way. The
grids are written here under the names EPSG gives them (GTX content: a grid is read by its content); the
expected heights are H = h - N with N interpolated bilinearly here, and the point and its ellipsoidal
height on the record's datum come from the geocentric coordinates on the two ellipsoids (the datums meet by
translations of zero) or from the seven-parameter shift worked out here."""
import pytest

from meridra import CRS, ProjError, Transformer
from test_compound_heights import WGS84, Grid
from test_datum_shifts import BESSEL, GRS80, bursa_wolf_reverse, geocentric, geodetic_with_height

H = 100.0
WORLD = Grid(-90.0, -180.0, 2.0, 91, 181)


def on_grs80(lon, lat, h=H):
    """A WGS 84 point on a datum that WGS 84 meets by translations of zero, on the GRS 1980 ellipsoid."""
    return geodetic_with_height(geocentric(lon, lat, WGS84, h), GRS80)


def write(folder, names, grid=WORLD):
    for name in names:
        (folder / name).write_bytes(grid.gtx())


def round_trips(forward, reverse, point, result, xy=1e-9):
    """The transformer's inverse and the transformer the other way give the point back."""
    for got in (forward.transform(*result, direction="INVERSE", errcheck=True),
                reverse.transform(*result, errcheck=True)):
        assert got[:2] == pytest.approx(point[:2], abs=xy)
        assert got[2] == pytest.approx(point[2], abs=1e-6)


FRANCE = ["RAF09.mnt", "RAF18.mnt", "RAF18b.mnt", "RAF20.tac", "ggf97a.txt"]


# Projected compound CRSs whose heights several geoid models serve: RGF93 v1 / Lambert-93 + NGF-IGN69
# height (EPSG:5698, five French models on four datums), NZTM2000 + NZVD2016 height (EPSG:11460),
# TM35FIN(N,E) + N60 height (EPSG:3902), NTM zone 5 + NN2000 height (EPSG:5945). From WGS 84 3D the height
# is h - N on the model's datum (met from WGS 84 by translations of zero); the inverse and the transformer
# the other way bring back the WGS 84 point. They once ran the way back on projected coordinates as though
# they were longitude and latitude, or passed the height through.
@pytest.mark.parametrize("compound, files, lon, lat", [
    (5698, FRANCE, 1.68, 46.735),
    (11460, ["nzgeoid2016.gtx"], 174.7633, -41.2865),
    (3902, ["fi_nls_fin2000.tif"], 25.0, 62.0),
    (5945, ["HREF2018B_NN2000_EUREF89.bin"], 5.5, 61.0),
])
def test_the_way_back_from_a_projected_compound_crs(grid_search_path, compound, files, lon, lat):
    write(grid_search_path, files)
    forward = Transformer.from_crs(4979, compound, always_xy=True)
    reverse = Transformer.from_crs(compound, 4979, always_xy=True)
    lon2, lat2, h2 = on_grs80(lon, lat)
    result = forward.transform(lon, lat, H, errcheck=True)
    assert result[2] == pytest.approx(h2 - WORLD.height(lon2, lat2), abs=1e-6)
    round_trips(forward, reverse, (lon, lat, H), result)


# NAVD88 height (EPSG:5703) from NAD83(2011) (EPSG:6319) in Alaska, where the Alaskan model (GEOID12B)
# applies and the one of the conterminous states (GEOID18), more accurate and first in the list, does not;
# from NAD83(HARN) (EPSG:4957) in the north-west of the conterminous states, where the first of its list,
# the Alaskan GEOID06, does not apply and GEOID99's grid 1 does. The grids here cover their own areas only,
# 5 m apart. The way back picks its model by the point too, rather than taking the first one, which has
# no value there.
ALASKA = Grid(50.0, -180.0, 1.0, 23, 60, lift=5.0)
CONUS = Grid(24.0, -125.0, 1.0, 26, 60)


@pytest.mark.parametrize("geographic, grids, point, applies", [
    (6319, {"g2018u0.bin": CONUS, "g2012ba0.bin": ALASKA}, (-150.0, 61.2), ALASKA),
    (4957, {"g1999u01.bin": CONUS, "geoid06_ak.bin": ALASKA}, (-118.0, 45.0), CONUS),
])
def test_a_height_crs_picks_its_model_by_the_point_both_ways(grid_search_path, geographic, grids, point, applies):
    for name, grid in grids.items():
        write(grid_search_path, [name], grid)
    lon, lat = point
    t = Transformer.from_crs(geographic, 5703, always_xy=True)
    height = H - applies.height(lon, lat)
    assert t.transform(lon, lat, H, errcheck=True) == pytest.approx((lon, lat, height), abs=1e-9)
    assert t.transform(lon, lat, height, direction="INVERSE", errcheck=True) == pytest.approx((lon, lat, H), abs=1e-9)
    back = Transformer.from_crs(5703, geographic, always_xy=True)
    assert back.transform(lon, lat, height, errcheck=True) == pytest.approx((lon, lat, H), abs=1e-9)


# A height CRS whose models start from the geographic 3D CRS of another datum than WGS 84: NAVD88 height
# (EPSG:5703, GEOID18 on NAD83(2011)), NZVD2009 height (EPSG:4440, on NZGD2000), Martinique 1987 height
# (EPSG:5756, RAMART2016 on RGAF09). From WGS 84 3D the point goes to that datum (translations of zero),
# the height is h - N there, and the WGS 84 longitude and latitude stay; both ways. They once had no
# operation at all.
@pytest.mark.parametrize("vertical, files, lon, lat", [
    (5703, ["g2018u0.bin"], -100.0, 40.0),
    (4440, ["nzgeoid2009.gtx"], 174.0, -41.0),
    (5756, ["RAMART2016.mnt"], -61.0, 14.6),
])
def test_a_height_crs_from_another_datum(grid_search_path, vertical, files, lon, lat):
    write(grid_search_path, files)
    lon2, lat2, h2 = on_grs80(lon, lat)
    height = h2 - WORLD.height(lon2, lat2)
    assert abs(height - H) > 10
    forward = Transformer.from_crs(4979, vertical, always_xy=True)
    result = forward.transform(lon, lat, H, errcheck=True)
    assert result == pytest.approx((lon, lat, height), abs=1e-6)
    round_trips(forward, Transformer.from_crs(vertical, 4979, always_xy=True), (lon, lat, H), result)
    # Latitude first, as WGS 84 states its axes.
    assert Transformer.from_crs(4979, vertical).transform(lat, lon, H)[2] == pytest.approx(height, abs=1e-6)


# Two depths of the Netherlands that meet only as ellipsoidal heights of ETRS89-NLD (EPSG:11036): MSL-NLD
# depth (EPSG:9288) by the geoid nlgeo2018, LAT-NLD depth (EPSG:9287) by the tide surface nllat2018, written
# here 60 m below the geoid. D = zeta - h on each: a depth D at MSL is the depth D + zeta - N at LAT; a NAP
# height (EPSG:5709, the geoid too) H is the depth zeta - (H + N). The same between the compound CRSs of a
# depth and the other height CRS (EPSG:9290, 9289). Both ways; they once had no operation, or passed the
# depth through between a compound CRS and a height CRS.
@pytest.mark.parametrize("source, target, given, expected", [
    (9288, 9287, lambda n, z: 10.0, lambda n, z: 10.0 + z - n),
    (5709, 9287, lambda n, z: 10.0, lambda n, z: z - (10.0 + n)),
    (5709, 9288, lambda n, z: 10.0, lambda n, z: -10.0),
    (9290, 9287, lambda n, z: 10.0, lambda n, z: 10.0 + z - n),
    (9289, 9288, lambda n, z: 10.0, lambda n, z: 10.0 + n - z),
])
def test_heights_meet_as_ellipsoidal_heights(grid_search_path, source, target, given, expected):
    write(grid_search_path, ["nlgeo2018.gtx"])
    tide = Grid(-90.0, -180.0, 2.0, 91, 181, lift=-60.0)
    write(grid_search_path, ["nllat2018.gtx"], tide)
    lon, lat = 5.5, 52.2
    n, z = WORLD.height(lon, lat), tide.height(lon, lat)
    value, want = given(n, z), expected(n, z)
    assert abs(want - value) > 1 or source == 5709
    forward = Transformer.from_crs(source, target, always_xy=True)
    result = forward.transform(lon, lat, value, errcheck=True)
    assert result == pytest.approx((lon, lat, want), abs=1e-9)
    round_trips(forward, Transformer.from_crs(target, source, always_xy=True), (lon, lat, value), result)


SLOVAKIA = (21.4919, 49.2443)
SK_BALTIC, SK_EVRF = "Slovakia_ETRS89h_to_Baltic1957.gtx", "Slovakia_ETRS89h_to_EVRF2007.gtx"
CZECH = "CR2005_GTX.gtx"


# Slovakia's models are recorded only to compound CRSs of ETRS89-SVK [SKTRF09] (EPSG 8361 to ETRS89-SVK +
# Baltic 1957 height, EPSG:11312; 8362 to + EVRF2007 height, EPSG:11314): they give those heights wherever
# they are wanted, also in ETRS89 + Baltic 1957 height (EPSG:8360), in Baltic 1957 height alone
# (EPSG:8357), and from WGS 84 (translations of zero). The Czech model of the same Baltic heights (EPSG
# 10567, written here 30 m above) ends at 18.86 E: at 21.49 E it is not taken. So Ibiza's model (EPSG 9607,
# to ETRS89-ESP [REGENTE] + Ibiza height, EPSG:9507). They once passed the height through.
@pytest.mark.parametrize("source, target, files, point", [
    (11075, 11312, [SK_BALTIC], SLOVAKIA),
    (11075, 11314, [SK_EVRF], SLOVAKIA),
    (11075, 8360, [SK_BALTIC], SLOVAKIA),
    (11075, 8357, [SK_BALTIC], SLOVAKIA),
    (4979, 11312, [SK_BALTIC], SLOVAKIA),
    (11130, 9507, ["EGM08_REDNAP.txt"], (1.43, 38.98)),
])
def test_a_model_recorded_to_a_compound_crs_gives_its_heights(grid_search_path, source, target, files, point):
    write(grid_search_path, files)
    write(grid_search_path, [CZECH], Grid(-90.0, -180.0, 2.0, 91, 181, lift=30.0))
    lon, lat = point
    lon2, lat2, h2 = on_grs80(lon, lat) if source == 4979 else (lon, lat, H)
    forward = Transformer.from_crs(source, target, always_xy=True)
    result = forward.transform(lon, lat, H, errcheck=True)
    assert result == pytest.approx((lon2, lat2, h2 - WORLD.height(lon2, lat2)), abs=1e-6)
    round_trips(forward, Transformer.from_crs(target, source, always_xy=True), (lon, lat, H), result)


# Within its own area the Czech model gives the Baltic heights of ETRS89 + Baltic 1957 height (EPSG:8360)
# from ETRS89-CZE [2007] (EPSG:11069).
def test_the_model_of_the_area_gives_the_height(grid_search_path):
    czech = Grid(-90.0, -180.0, 2.0, 91, 181, lift=30.0)
    write(grid_search_path, [SK_BALTIC])
    write(grid_search_path, [CZECH], czech)
    lon, lat = 15.5, 49.8
    t = Transformer.from_crs(11069, 8360, always_xy=True)
    assert t.transform(lon, lat, H, errcheck=True) == pytest.approx((lon, lat, H - czech.height(lon, lat)), abs=1e-9)


# MGI + EVRF2000 Austria height (EPSG:9501) from WGS 84 3D: each Austrian model is taken off the
# ellipsoidal height of its own datum. With the model on ETRS89-AUT [2002] alone (EPSG 9276,
# GEOID_GRS80_Oesterreich.csv) the height is h - N on ETRS89-AUT (translations of zero from WGS 84); with
# the one on MGI (EPSG 9277, GEOID_BESSEL_Oesterreich.csv, written here 47 m below, as the Bessel ellipsoid
# lies there) it is h - N on MGI, the point carried there by MGI to WGS 84 (3) (EPSG 1618) backwards; with
# both, the one EVRF2000 Austria height alone (EPSG:9274) takes at the point, the compound CRS's own datum
# notwithstanding: ETRS89-AUT's, whose route (ETRS89-AUT to WGS 84 (1), 1 m, and the model, 0.05 m) is more
# accurate than MGI's (MGI to WGS 84 (3), 1.5 m; MGI to WGS 84 (8) does not hold the point). From
# ETRS89-AUT the ETRS89-AUT model, on its height.
MGI_TO_WGS84 = ((577.326, 90.129, 463.919), (5.137, 1.474, 5.297), 2.4232)


@pytest.mark.parametrize("files", [["grs80"], ["bessel"], ["grs80", "bessel"]])
def test_a_model_takes_the_height_of_its_own_datum(grid_search_path, files):
    grids = {"grs80": ("GEOID_GRS80_Oesterreich.csv", WORLD),
             "bessel": ("GEOID_BESSEL_Oesterreich.csv", Grid(-90.0, -180.0, 2.0, 91, 181, lift=-47.0))}
    for key in files:
        write(grid_search_path, [grids[key][0]], grids[key][1])
    lon, lat = 13.35, 47.71
    if files == ["bessel"]:
        on_mgi = geodetic_with_height(bursa_wolf_reverse(geocentric(lon, lat, WGS84, H), *MGI_TO_WGS84), BESSEL)
        want = on_mgi[2] - grids["bessel"][1].height(*on_mgi[:2])
        assert abs(on_mgi[2] - H) > 40
    else:
        lon2, lat2, h2 = on_grs80(lon, lat)
        want = h2 - WORLD.height(lon2, lat2)
    forward = Transformer.from_crs(4979, 9501, always_xy=True)
    result = forward.transform(lon, lat, H, errcheck=True)
    # The seven-parameter shift's way back is the engine's own, within a millimetre of the one iterated here.
    assert result[2] == pytest.approx(want, abs=1e-3)
    alone = Transformer.from_crs(4979, 9274, always_xy=True).transform(lon, lat, H, errcheck=True)
    assert alone[2] == pytest.approx(result[2], abs=1e-9)
    round_trips(forward, Transformer.from_crs(9501, 4979, always_xy=True), (lon, lat, H), result, xy=1e-7)
    if "grs80" in files:
        t = Transformer.from_crs(11056, 9501, always_xy=True)
        assert t.transform(lon, lat, H, errcheck=True)[2] == pytest.approx(H - WORLD.height(lon, lat), abs=1e-9)


# A compound CRS read back from its own WKT, whose components carry no identifier of their own, keeps the
# height operations of the compound CRS: ETRS89-NLD [AGRS2010] + MSL-NLD depth (EPSG:9290) from ETRS89-NLD
# gives the depth -(h - N), RD New + NAP height (EPSG:7415) from ETRS89-NLD the height h - N; the read-back
# CRS is the same CRS by == and to_epsg. They once passed the height through.
@pytest.mark.parametrize("compound, sign", [(9290, -1.0), (7415, 1.0)])
def test_a_compound_crs_read_back_from_its_wkt_keeps_its_heights(grid_search_path, compound, sign):
    write(grid_search_path, ["nlgeo2018.gtx"])
    own = CRS(compound)
    read = CRS(own.to_wkt())
    assert read == own and read.to_epsg() == compound
    lon, lat = 5.5, 52.2
    want = sign * (H - WORLD.height(lon, lat))
    expected = Transformer.from_crs(11036, own, always_xy=True).transform(lon, lat, H, errcheck=True)
    assert expected[2] == pytest.approx(want, abs=1e-9)
    assert Transformer.from_crs(11036, read, always_xy=True).transform(lon, lat, H, errcheck=True) == pytest.approx(
        expected, abs=1e-9)
    back = Transformer.from_crs(read, 11036, always_xy=True).transform(*expected, errcheck=True)
    assert back == pytest.approx((lon, lat, H), abs=1e-8)


# Where the dataset joins the heights but its model cannot run here (its grid is missing), there is no
# transformer, naming the grid, rather than one that passes the height through.
@pytest.mark.parametrize("source, target, grid", [
    (4979, 5698, "ggf97a.txt"),
    (4979, 5703, "g2018u0.bin"),
    (9288, 9287, "nllat2018.gtx"),
])
def test_a_missing_model_is_named(grid_search_path, source, target, grid):
    write(grid_search_path, ["nlgeo2018.gtx"])
    with pytest.raises(ProjError, match=f"{grid}"):
        Transformer.from_crs(source, target)


# A superseded model gives way to its successor where the successor's grid is there, and serves where it is
# not: NZGD2000 to NZVD2009 height (1) (EPSG 4459, nzgeoid09.sid) gave way to (2) (EPSG 9325,
# nzgeoid2009.gtx), the same model in another format, written here 2 m above.
@pytest.mark.parametrize("files, lift", [(["nzgeoid09.sid"], 0.0), (["nzgeoid09.sid", "nzgeoid2009.gtx"], 2.0)])
def test_a_superseded_model_serves_where_its_successor_cannot(grid_search_path, files, lift):
    write(grid_search_path, ["nzgeoid09.sid"])
    if "nzgeoid2009.gtx" in files:
        write(grid_search_path, ["nzgeoid2009.gtx"], Grid(-90.0, -180.0, 2.0, 91, 181, lift=lift))
    lon, lat = 174.0, -41.0
    t = Transformer.from_crs(4959, 4440, always_xy=True)
    assert t.transform(lon, lat, H, errcheck=True)[2] == pytest.approx(H - WORLD.height(lon, lat) - lift, abs=1e-9)

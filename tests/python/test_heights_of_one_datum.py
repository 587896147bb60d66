"""Heights between CRSs of one vertical datum, heights recorded on another datum than the point's, and models
used outside their areas. A compound CRS and its own vertical CRS, or vertical CRSs that differ in the unit
or direction of their axis alone (NAVD88 height in metres, feet and US feet; a height and its depth), are
one surface: the height changes by its unit and sign alone, and the horizontal values are those the
horizontal CRSs give. The grids are written here under the names EPSG gives them, each with its own lift so
that a height read from the wrong model, or from two, shows; the expected heights are H = h - N with N
interpolated here, on the record's datum (met by translations of zero here, so that only the ellipsoid
changes)."""
import math
import re

import pytest

from meridra import ProjError, Transformer
from test_compound_heights import Grid
from test_heights_across_datums import WORLD, on_grs80, write

FOOT, US_FOOT = 0.3048, 1200.0 / 3937.0


def lifted(lift):
    return Grid(-90.0, -180.0, 2.0, 91, 181, lift=lift)


def write_named_grids(folder, source, target):
    """Every grid the dataset's operations between the two CRSs name (read from the error of the pair without
    them), each lifted by its own multiple of 1/2 m: two models mixed up cannot give the same height."""
    with pytest.raises(ProjError) as refused:
        Transformer.from_crs(source, target)
    names = re.search(r"the grids? (.*?) (?:it needs|they need)", str(refused.value)).group(1).split(", ")
    for i, name in enumerate(names):
        write(folder, [name], lifted(0.5 * (i + 1)))
    return names


# A compound CRS to its own vertical CRS, and back: the height as given, the horizontal values as given. No
# model is needed for it, so none is written. (RD + NAP height to NAP height, OSGB36 / British National Grid
# + ODN height to ODN height, ETRS89 / UTM 32N + DHHN92 height, TM35FIN + N60 height, NAD83 + NAVD88 height,
# WGS 84 + EGM2008 height.) They were refused, some for want of grids they do not need.
@pytest.mark.parametrize("compound, vertical, point", [
    (7415, 5709, (155000.0, 463000.0, 12.5)),
    (7405, 5701, (400000.0, 300000.0, 12.5)),
    (5555, 5783, (500000.0, 5500000.0, 12.5)),
    (3902, 5717, (6900000.0, 400000.0, 12.5)),
    (5498, 5703, (-100.0, 40.0, 12.5)),
    (9518, 3855, (10.0, 50.0, 12.5)),
])
def test_a_compound_crs_to_its_own_vertical_crs(grid_search_path, compound, vertical, point):
    there = Transformer.from_crs(compound, vertical, always_xy=True)
    assert there.transform(*point, errcheck=True) == pytest.approx(point, abs=1e-12)
    assert there.transform(*point, direction="INVERSE", errcheck=True) == pytest.approx(point, abs=1e-12)
    back = Transformer.from_crs(vertical, compound, always_xy=True)
    assert back.transform(*point, errcheck=True) == pytest.approx(point, abs=1e-12)


# NAVD88 height (ft) (EPSG:8228) and (ftUS) (EPSG:6360) are NAVD88 height (EPSG:5703) in other units: the
# compound CRSs on them (NAD83 / Arizona East (ft) + NAVD88 height (ft), EPSG:8700; NAD83 / Arkansas South
# (ftUS) + NAVD88 height (ftUS), EPSG:8713; NAD83 / Georgia East (ftUS) + ..., EPSG:8728; NAD83 / Arizona
# Central (ft) + ..., EPSG:8701) meet the compound CRSs in metres (NAD83 + NAVD88 height, EPSG:5498; NAD83 /
# Alabama East + NAVD88 height, EPSG:8801) and each other by the unit alone, H / k, and the horizontal values
# the horizontal CRSs give on their own. They were refused for want of geoid grids.
@pytest.mark.parametrize("source, target, horizontal, point, k_source, k_target", [
    (5498, 8700, (4269, 2222), (-110.0, 34.0, 10.0), 1.0, FOOT),
    (8801, 8701, (26929, 2223), (200000.0, 300000.0, 10.0), 1.0, FOOT),
    (8728, 8701, (2239, 2223), (200000.0, 300000.0, 10.0), US_FOOT, FOOT),
    (8700, 8713, (2222, 3434), (700000.0, 1000000.0, 10.0), FOOT, US_FOOT),
    (8700, 5498, (2222, 4269), (700000.0, 1000000.0, 10.0), FOOT, 1.0),
])
def test_heights_in_feet_meet_the_heights_in_metres_by_their_unit(grid_search_path, source, target, horizontal,
                                                                   point, k_source, k_target):
    x, y = Transformer.from_crs(*horizontal, always_xy=True).transform(*point[:2])
    z = point[2] * k_source / k_target
    forward = Transformer.from_crs(source, target, always_xy=True)
    got = forward.transform(*point, errcheck=True)
    assert got == pytest.approx((x, y, z), abs=1e-6)
    back = Transformer.from_crs(target, source, always_xy=True).transform(*got, errcheck=True)
    assert back == pytest.approx(point, abs=1e-6)


# Between a vertical CRS and a compound CRS of one vertical datum the horizontal values are the compound
# CRS's and pass through: NAVD88 height to NAD83 / Arizona East (ft) + NAVD88 height (ft) and back, and the
# compound CRS to its own vertical CRS in feet.
@pytest.mark.parametrize("source, target, factor", [(5703, 8700, 1 / FOOT), (8700, 5703, FOOT), (8700, 8228, 1.0)])
def test_a_vertical_crs_and_a_compound_crs_of_its_datum(grid_search_path, source, target, factor):
    t = Transformer.from_crs(source, target, always_xy=True)
    assert t.transform(700000.0, 1000000.0, 10.0, errcheck=True) == pytest.approx(
        (700000.0, 1000000.0, 10.0 * factor), abs=1e-9)


# With the geoid models present (each its own field), NAD83(HARN) + NAVD88 height (EPSG:5499) to NAD83 /
# Arizona East (ft) + NAVD88 height (ft) keeps the NAVD88 height in feet: 41.5 m is 136.155 ft. It went
# through two geoid models on two datums.
def test_a_height_of_one_datum_takes_no_model(grid_search_path):
    write_named_grids(grid_search_path, 4979, 5703)
    x, y = Transformer.from_crs(4152, 2222, always_xy=True).transform(-110.0, 34.0, 41.5)[:2]
    got = Transformer.from_crs(5499, 8700, always_xy=True).transform(-110.0, 34.0, 41.5, errcheck=True)
    assert got == pytest.approx((x, y, 41.5 / FOOT), abs=1e-6)
    assert got[2] == pytest.approx(136.155, abs=1e-3)


# NAD83(CSRS) 3D (EPSG:4955) to NAD83(CSRS) + CGVD2013(CGG2013) height (EPSG:6649): the geoid is recorded
# on ITRF2008 (CGG2013i08.byn; the NAD83(CSRS) one, CGG2013n83.byn, serves CGVD2013 height, another CRS),
# which NAD83(CSRS) reaches by the ballpark: H = h - N at the point as given, as to the vertical CRS alone
# (EPSG:6647), and back. It passed the height through.
def test_a_compound_crs_from_its_own_datums_geographic_3d_crs(grid_search_path):
    write(grid_search_path, ["CGG2013i08.byn"], lifted(3.0))
    write(grid_search_path, ["CGG2013n83.byn"], lifted(7.0))
    forward = Transformer.from_crs(4955, 6649, always_xy=True)
    back = Transformer.from_crs(6649, 4955, always_xy=True)
    alone = Transformer.from_crs(4955, 6647, always_xy=True)
    for lon, lat in [(-75.0, 45.0), (-123.0, 49.5)]:
        height = 100.0 - lifted(3.0).height(lon, lat)
        assert forward.transform(lon, lat, 100.0, errcheck=True) == pytest.approx((lon, lat, height), abs=1e-9)
        assert alone.transform(lon, lat, 100.0, errcheck=True)[2] == pytest.approx(height, abs=1e-9)
        assert back.transform(lon, lat, height, errcheck=True) == pytest.approx((lon, lat, 100.0), abs=1e-9)


SLOVAKIA, CZECHIA, GERMANY = (19.7, 48.67), (15.5, 49.8), (10.0, 51.0)
SK_BALTIC, SK_EVRF = "Slovakia_ETRS89h_to_Baltic1957.gtx", "Slovakia_ETRS89h_to_EVRF2007.gtx"


# Models used outside their areas. EVRF2007 height (EPSG:5621) has Slovakia's model alone (EPSG 8362): from
# ETRS89 (EPSG:4937) it gives h - N in Slovakia and, at a German point, no height but the names of the area
# where it holds; ETRS89 + EVRF2007 height (EPSG:7423) to EVRF2007 height needs no model anywhere. ETRS89 +
# Baltic 1957 height (EPSG:8360) from WGS 84 takes Slovakia's model in Slovakia and the Czech one (EPSG
# 10567, here 30 m higher) in Czechia, and names both where neither holds. The Czech grid was taken in
# Slovakia, and the Slovak model outside Slovakia.
def test_a_model_serves_its_own_area_and_none_other(grid_search_path):
    write(grid_search_path, [SK_BALTIC, SK_EVRF])
    write(grid_search_path, ["CR2005_GTX.gtx"], lifted(30.0))
    evrf = Transformer.from_crs(4937, 5621, always_xy=True)
    lon, lat = SLOVAKIA
    assert evrf.transform(lon, lat, 100.0, errcheck=True)[2] == pytest.approx(100.0 - WORLD.height(lon, lat), abs=1e-9)
    assert evrf.transform(*GERMANY, 100.0)[2] == math.inf
    with pytest.raises(ProjError, match=r"outside the areas .*\(Slovakia\)"):
        evrf.transform(*GERMANY, 100.0, errcheck=True)
    assert Transformer.from_crs(7423, 5621, always_xy=True).transform(*GERMANY, 100.0, errcheck=True) == (
        pytest.approx((*GERMANY, 100.0), abs=1e-12))
    baltic = Transformer.from_crs(4979, 8360, always_xy=True)
    for (lon, lat), grid in [(SLOVAKIA, WORLD), (CZECHIA, lifted(30.0))]:
        lon2, lat2, h2 = on_grs80(lon, lat)
        got = baltic.transform(lon, lat, 100.0, errcheck=True)
        assert got == pytest.approx((lon2, lat2, h2 - grid.height(lon2, lat2)), abs=1e-6)
    with pytest.raises(ProjError, match=r"outside the areas .*(Slovakia; Czechia|Czechia; Slovakia)"):
        baltic.transform(*GERMANY, 100.0, errcheck=True)


AUS = {"AUSGeoid2020_20180201.gsb": 1.0, "AUSGeoid09_V1.01.gsb": 2.5, "AUSGeoid09_GDA94_V1.01_DOV_windows.gsb": 6.0}


# AHD height (EPSG:5711) and AHD (Tasmania) height (EPSG:5712) meet in Tasmania as ellipsoidal heights:
# AUSGeoid2020 on GDA2020 there, the Tasmanian model on GDA94: H' = H + N - N', the ellipsoidal height
# carried between the two datums by GDA2020 and GDA94's own transformer (EPSG:7843 to 4939; a metre and a
# half apart, which the smooth fields here do not tell). The same from GDA2020 + AHD height (EPSG:9463) and
# GDA94 + AHD height (EPSG:9464), and back. They were refused, or passed the height through.
@pytest.mark.parametrize("source, target", [(5711, 5712), (5712, 5711), (9463, 5712), (9464, 5712), (5712, 9463)])
def test_ahd_and_tasmanias_ahd_meet_in_tasmania(grid_search_path, source, target):
    for name, lift in AUS.items():
        write(grid_search_path, [name], lifted(lift))
    lon, lat, height = 146.5, -42.0, 64.0
    to_tasmania = target == 5712
    n_from, n_to = (1.0, 6.0) if to_tasmania else (6.0, 1.0)
    ellipsoidal = height + lifted(n_from).height(lon, lat)
    carried = Transformer.from_crs(7843, 4939) if to_tasmania else Transformer.from_crs(4939, 7843)
    lat2, lon2, h2 = carried.transform(lat, lon, ellipsoidal)
    want = h2 - lifted(n_to).height(lon2, lat2)
    assert abs(want - height) > 4
    got = Transformer.from_crs(source, target, always_xy=True).transform(lon, lat, height, errcheck=True)
    assert got[2] == pytest.approx(want, abs=1e-4)


# JGD2024 (vertical) height (EPSG:11317) from JGD2024 (EPSG:6667), alone and in the compound CRSs of the
# Japan Plane Rectangular zones (EPSG:11320), takes one record, the best: JGD2024 to JGD2024 (vertical)
# height (2) (EPSG 11441, 0.04 m: the JGD2011 geoid GSIGEO2011 then the PatchJGD height correction), not (1)
# (EPSG 11334, JPGEO2024, 0.05 m): H = h - N + A. The vertical CRS took (1), the compound CRSs (2); toward
# geocentric coordinates the same.
def test_one_point_takes_one_record(grid_search_path):
    geoid, correction, other = lifted(2.0), lifted(-19.0), lifted(9.0)
    write(grid_search_path, ["GSIGEO2011.isg"], geoid)
    write(grid_search_path, ["hyokorevBM_jgd2024_h.par"], correction)
    write(grid_search_path, ["JPGEO2024.isg"], other)
    lon, lat = 139.7, 35.7
    want = 100.0 - geoid.height(lon, lat) + correction.height(lon, lat)
    alone = Transformer.from_crs(6667, 11317, always_xy=True).transform(lon, lat, 100.0, errcheck=True)
    assert alone[2] == pytest.approx(want, abs=1e-9)
    compound = Transformer.from_crs(6667, 11320, always_xy=True).transform(lon, lat, 100.0, errcheck=True)
    assert compound[2] == pytest.approx(want, abs=1e-9)


# The way back of a compound pair through a seven-parameter shift between two-dimensional CRSs (Saba to
# BES2020 Saba, Bonaire 2004 to Bonaire DPnet) is the exact inverse of the way there, both by the inverse
# and by the transformer the other way, at any height: the shift moves heights by hundreds of metres, and
# the way back ran it at the height given back, millimetres off.
@pytest.mark.parametrize("source, target, point", [
    (10643, 10644, (-63.23, 17.63)),
    (10644, 10643, (-63.23, 17.63)),
    (10765, 10764, (-68.27, 12.2)),
])
@pytest.mark.parametrize("height", [0.0, 250.0])
def test_the_way_back_is_the_way_there(grid_search_path, source, target, point, height):
    forward = Transformer.from_crs(source, target, always_xy=True)
    back = Transformer.from_crs(target, source, always_xy=True)
    there = forward.transform(*point, height, errcheck=True)
    for got in (forward.transform(*there, direction="INVERSE", errcheck=True), back.transform(*there, errcheck=True)):
        # 1e-9 degree is a tenth of a millimetre.
        assert got == pytest.approx((*point, height), abs=1e-9)

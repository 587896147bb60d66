"""A vertical CRS's EPSG code (VERT_CS's AUTHORITY, VERTCRS's ID) counts only where the code's CRS is on
the vertical datum the text states and counts its height in the same unit and direction; a compound CRS's
code only where each part is the code's part. Elsewhere the text is what it states: NZVD2016 height stamped
with NZVD2009's code is NZVD2016 height, EPSG:7839, for to_epsg, `==`, repr, its area and its heights alike.
The texts are the module's own WKT of the codes with the stamp swapped; the geoid grids are written here
under the names EPSG gives them, and the expected heights are h - N interpolated here."""
import re

import pytest

from meridra import CRS, Transformer
from test_compound_heights import NZ_GRID, NZ_NAME, Grid
from test_heights_across_datums import WORLD, write

FORMS = ["WKT1_GDAL", "WKT2_2015", "WKT2_2019"]
US_FOOT = 0.3048006096012192
# NAVD88 height in metres, in US feet and NAVD88 depth: the metres, upward, of one unit of each.
NAVD88_UNITS = {5703: 1.0, 6360: US_FOOT, 6357: -1.0}


def restamped(text, code, foreign, last=True):
    """The text with the stamp of `code` (the CRS's own, the last one, or a part's) swapped for `foreign`."""
    pattern = rf'AUTHORITY\["EPSG","{code}"\]|ID\["EPSG",{code}\]'
    found = list(re.finditer(pattern, text))
    assert found, f"no stamp {code} in {text}"
    m = found[-1] if last else found[0]
    stamp = f'AUTHORITY["EPSG","{foreign}"]' if m.group(0).startswith("AUTHORITY") else f'ID["EPSG",{foreign}]'
    return text[:m.start()] + stamp + text[m.end():]


# (the code written, the foreign code stamped on it): another vertical datum (NZVD2009 on NZVD2016's text),
# another datum and direction (LAT-NLD depth on NAP height), another unit (NAVD88 height in US feet on the
# one in metres, and the other way), another direction (NAVD88 depth on NAVD88 height).
VERTICAL_RESTAMPS = [(7839, 4440), (5709, 9287), (5703, 6360), (6360, 5703), (5703, 6357)]


@pytest.mark.parametrize("form", FORMS)
@pytest.mark.parametrize("code, foreign", VERTICAL_RESTAMPS)
def test_a_vertical_crs_stamped_with_another_datum_unit_or_direction_is_what_it_states(code, foreign, form):
    crs = CRS(restamped(CRS(code).to_wkt(form), code, foreign))
    assert crs.to_epsg() == code
    assert crs.to_epsg(min_confidence=0) == code
    assert crs == CRS(code) and crs != CRS(foreign)
    assert str(crs) != f"EPSG:{foreign}" and repr(crs) != f'CRS("EPSG:{foreign}")'
    assert crs.area_of_use != CRS(foreign).area_of_use or CRS(code).area_of_use == CRS(foreign).area_of_use
    # Its own stamp counts.
    own = CRS(CRS(code).to_wkt(form))
    assert own.to_epsg() == code and repr(own) == f'CRS("EPSG:{code}")'
    # Heights of one datum in another unit or direction need no grid: NAVD88 height in metres stamped with the
    # code of its US feet or its depth gives metres upward, as its text says, and the other way.
    if code in NAVD88_UNITS:
        for target, unit in NAVD88_UNITS.items():
            t = Transformer.from_crs(crs, target, always_xy=True)
            want = 100.0 * NAVD88_UNITS[code] / unit
            assert t.transform(-100.0, 40.0, 100.0, errcheck=True) == pytest.approx((-100.0, 40.0, want), abs=1e-9)
            assert t.transform(-100.0, 40.0, want, errcheck=True, direction="INVERSE")[2] == pytest.approx(100.0,
                                                                                                          abs=1e-9)


NZ_2009 = "nzgeoid2009.gtx"  # NZVD2009 height's geoid, as EPSG names it
NZ_POINTS = [(174.7633, -41.2865), (170.5028, -45.8788)]


@pytest.fixture
def nz_geoids(grid_search_path):
    """NZVD2016's geoid and NZVD2009's, 5.75 m apart, so that a height tells which one it came from."""
    (grid_search_path / NZ_NAME).write_bytes(NZ_GRID.gtx())
    (grid_search_path / NZ_2009).write_bytes(Grid(NZ_GRID.south, NZ_GRID.west, NZ_GRID.step, NZ_GRID.rows,
                                                  NZ_GRID.cols, lift=5.75).gtx())
    return grid_search_path


def assert_nzvd2016_heights(target):
    """From NZGD2000 3D (EPSG:4959) the height is h - N of NZVD2016's geoid, both ways."""
    forward = Transformer.from_crs(4959, target, always_xy=True)
    back = Transformer.from_crs(target, 4959, always_xy=True)
    for lon, lat in NZ_POINTS:
        height = 250.0 - NZ_GRID.height(lon, lat)
        assert forward.transform(lon, lat, 250.0, errcheck=True)[2] == pytest.approx(height, abs=1e-9)
        assert back.transform(lon, lat, height, errcheck=True)[2] == pytest.approx(250.0, abs=1e-9)


def nz_compound_wkt1_with_vertical_part_stamped(foreign):
    text = CRS(9528).to_wkt("WKT1_GDAL")
    assert 'AUTHORITY["EPSG","7839"]' in text
    return text.replace('AUTHORITY["EPSG","7839"]', f'AUTHORITY["EPSG","{foreign}"]')


@pytest.mark.parametrize("form", FORMS)
def test_nzvd2016_height_stamped_nzvd2009_takes_nzvd2016s_geoid(nz_geoids, form):
    crs = CRS(restamped(CRS(7839).to_wkt(form), 7839, 4440))
    assert_nzvd2016_heights(crs)


# NZGD2000 + NZVD2016 height (EPSG:9528) written as WKT1 with its VERT_CS stamped 4440 (NZVD2009 height) is
# still 9528, its height NZVD2016's; stamped 9527 (NZGD2000 + NZVD2009 height) at its head it is 9528 by its
# definition, not 9527.
def test_a_compound_crs_with_its_height_part_stamped_with_another_datum(nz_geoids):
    crs = CRS(nz_compound_wkt1_with_vertical_part_stamped(4440))
    assert crs.to_epsg() == 9528 and crs == CRS(9528) and crs != CRS(9527)
    assert_nzvd2016_heights(crs)


@pytest.mark.parametrize("form", FORMS)
def test_a_compound_crs_stamped_with_the_code_of_another_height_datum(nz_geoids, form):
    crs = CRS(restamped(CRS(9528).to_wkt(form), 9528, 9527))
    assert crs.to_epsg() == 9528 and crs == CRS(9528) and crs != CRS(9527)
    assert repr(crs) != 'CRS("EPSG:9527")' and str(crs) != "EPSG:9527"
    assert_nzvd2016_heights(crs)
    both = CRS(restamped(nz_compound_wkt1_with_vertical_part_stamped(4440), 9528, 9527))
    assert both.to_epsg() == 9528 and both == CRS(9528)
    assert_nzvd2016_heights(both)


# Without NZVD2016's geoid the restamped texts are refused or answered from another route, never from
# NZVD2009's geoid, which is there.
def test_a_restamped_height_never_takes_the_stamped_datums_geoid(grid_search_path):
    (grid_search_path / NZ_2009).write_bytes(NZ_GRID.gtx())
    texts = [restamped(CRS(7839).to_wkt("WKT1_GDAL"), 7839, 4440), nz_compound_wkt1_with_vertical_part_stamped(4440),
             restamped(CRS(9528).to_wkt("WKT1_GDAL"), 9528, 9527)]
    lon, lat = NZ_POINTS[0]
    for text in texts:
        try:
            got = Transformer.from_crs(4959, CRS(text), always_xy=True).transform(lon, lat, 250.0, errcheck=True)
        except Exception as e:  # noqa: BLE001 -- a refusal is an answer here
            assert "nzgeoid2016" in str(e), str(e)
            continue
        assert got[2] != pytest.approx(250.0 - NZ_GRID.height(lon, lat), abs=1e-3)


# NAP height (EPSG:5709) stamped with LAT-NLD depth's code (9287): a height on NAP, h - N of the geoid
# nlgeo2018, not a depth below the tide surface nllat2018 (written here 60 m below the geoid).
@pytest.mark.parametrize("form", FORMS)
def test_nap_height_stamped_as_a_lat_depth_is_a_nap_height(grid_search_path, form):
    write(grid_search_path, ["nlgeo2018.gtx"])
    write(grid_search_path, ["nllat2018.gtx"], Grid(-90.0, -180.0, 2.0, 91, 181, lift=-60.0))
    crs = CRS(restamped(CRS(5709).to_wkt(form), 5709, 9287))
    lon, lat = 5.5, 52.2
    got = Transformer.from_crs(11036, crs, always_xy=True).transform(lon, lat, 100.0, errcheck=True)
    assert got == pytest.approx((lon, lat, 100.0 - WORLD.height(lon, lat)), abs=1e-9)

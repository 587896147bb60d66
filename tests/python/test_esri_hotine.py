"""ESRI's Hotine oblique Mercator .prj files state no rectified grid angle: the grid is turned by the azimuth,
as the dataset's CRSs of the same projection state it. CH1903+_LV95 computed as EPSG:2056 but was neither
identified nor equal to it, and its WKT named the variant B with the parameters of the methods with a natural
origin ("False easting", "Latitude of natural origin"), which no other reader looks for under that method.
The expected grid coordinates come from the variant B formulas of the guidance note written out in
test_epsg_methods."""

import re

import pytest
from test_epsg_methods import BESSEL1841, dms, hotine_variant_b_forward

from meridra import CRS, Transformer

CH1903_PLUS_LV95 = (
    'PROJCS["CH1903+_LV95",GEOGCS["GCS_CH1903+",DATUM["D_CH1903+",SPHEROID["Bessel_1841",6377397.155,299.1528128]],'
    'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Hotine_Oblique_Mercator_Azimuth_Center"],'
    'PARAMETER["False_Easting",2600000.0],PARAMETER["False_Northing",1200000.0],PARAMETER["Scale_Factor",1.0],'
    'PARAMETER["Azimuth",90.0],PARAMETER["Longitude_Of_Center",7.439583333333333],'
    'PARAMETER["Latitude_Of_Center",46.95240555555556],UNIT["Meter",1.0]]')
LV95 = dict(lat_centre=dms(46, 57, 8.66), lon_centre=dms(7, 26, 22.5), azimuth=90.0, rectified=90.0, k_centre=1.0,
            easting=2600000.0, northing=1200000.0)
# (longitude, latitude) on CH1903+ across Switzerland.
SWITZERLAND = [(7.439583333, 46.952405556), (6.1, 46.2), (10.4, 46.6), (8.5, 47.6), (9.0, 45.9)]

# Each method's parameters as the dataset names them: (name, EPSG code).
VARIANT_B = [("Latitude of projection centre", 8811), ("Longitude of projection centre", 8812),
             ("Azimuth at projection centre", 8813), ("Angle from Rectified to Skew Grid", 8814),
             ("Scale factor at projection centre", 8815), ("Easting at projection centre", 8816),
             ("Northing at projection centre", 8817)]


def conversion_parameters(wkt):
    conversion = wkt[wkt.index("CONVERSION["):]
    return [(name, int(code)) for name, code in
            re.findall(r'PARAMETER\["([^"]+)",[^\[\]]*(?:\[[^\[\]]*\][^\[\]]*)*?ID\["EPSG",(\d+)\]\]', conversion)]


def test_esri_hotine_azimuth_center_is_the_code_it_computes_as():
    crs = CRS(CH1903_PLUS_LV95)
    assert crs.to_epsg() == 2056
    assert crs == CRS(2056)
    from_text = Transformer.from_crs(4150, crs, always_xy=True)
    from_code = Transformer.from_crs(4150, 2056, always_xy=True)
    for lon, lat in SWITZERLAND:
        expected = hotine_variant_b_forward(lat, lon, BESSEL1841, **LV95)
        assert from_text.transform(lon, lat) == pytest.approx(expected, abs=1e-3), (lon, lat)
        assert from_text.transform(lon, lat) == pytest.approx(from_code.transform(lon, lat), abs=1e-6)


def test_esri_hotine_is_written_with_the_parameters_of_its_method():
    wkt = CRS(CH1903_PLUS_LV95).to_wkt()
    assert 'METHOD["Hotine Oblique Mercator (variant B)",' in wkt
    assert sorted(conversion_parameters(wkt), key=lambda p: p[1]) == VARIANT_B
    # The text written reads back as the same CRS, and as the code.
    back = CRS(wkt)
    assert back == CRS(CH1903_PLUS_LV95)
    assert back.to_epsg() == 2056
    assert sorted(conversion_parameters(CRS(2056).to_wkt()), key=lambda p: p[1]) == VARIANT_B


def test_a_hotine_proj_string_without_a_rectified_grid_angle_states_the_azimuth():
    text = ("+proj=omerc +lat_0=46.95240555555556 +lonc=7.439583333333333 +alpha=90 +k=1 +x_0=2600000 "
            "+y_0=1200000 +ellps=bessel +units=m")
    wkt = CRS(text).to_wkt()
    assert sorted(conversion_parameters(wkt), key=lambda p: p[1]) == VARIANT_B
    assert re.search(r'"Angle from Rectified to Skew Grid",90,', wkt)
    assert CRS(wkt) == CRS(text)
    assert CRS(text) == CRS(text + " +gamma=90")

"""WKT1 as other programs write it: the .prj texts of ESRI (US State Plane and others) and the WKT1 of GDAL-like
writers, written here from the EPSG parameters of each grid. Each reads as the method it names and places
points as the EPSG code does, checked against the method's formula written out here (EPSG Guidance Note 7-2)."""

import math

import pytest
from test_epsg_methods import CLARKE1866, GRS80, dms, lcc_forward

from meridra import CRS, CRSError, Transformer

US_FOOT = 0.3048006096012192
WGS84_FIGURE = (6378137.0, 298.257223563)

ESRI_NAD83 = ('GEOGCS["GCS_North_American_1983",DATUM["D_North_American_1983",'
              'SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],'
              'UNIT["Degree",0.0174532925199433]]')
ESRI_WGS84 = ('GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],'
              'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')
ESRI_JAD69 = ('GEOGCS["GCS_Jamaica_1969",DATUM["D_Jamaica_1969",SPHEROID["Clarke_1866",6378206.4,294.9786982]],'
              'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')
ESRI_RGF93 = ('GEOGCS["GCS_RGF_1993",DATUM["D_RGF_1993",SPHEROID["GRS_1980",6378137.0,298.257222101]],'
              'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')


def projcs(name, geogcs, projection, parameters, unit='UNIT["Meter",1.0]'):
    body = ",".join(f'PARAMETER["{key}",{value!r}]' for key, value in parameters)
    return f'PROJCS["{name}",{geogcs},PROJECTION["{projection}"],{body},{unit}]'


def check_against(text, geogcs, code, base, points, formula, factor=1.0, tolerance=0.001):
    """The text places each point where the formula does (metres turned into the text's unit) and where the
    EPSG code does, and takes it back."""
    crs = CRS(text)
    assert crs.is_projected
    mine = Transformer.from_crs(geogcs, crs, always_xy=True)
    theirs = Transformer.from_crs(base, code, always_xy=True)
    for lon, lat in points:
        expected = tuple(v / factor for v in formula(lat, lon))
        assert mine.transform(lon, lat) == pytest.approx(expected, abs=tolerance)
        assert theirs.transform(lon, lat) == pytest.approx(expected, abs=tolerance)
        assert mine.transform(*expected, direction="INVERSE") == pytest.approx((lon, lat), abs=1e-9)


# NAD83 / California zone 3 (ftUS), EPSG:2227: two standard parallels, false origin 36 30 N 120 30 W at
# 2000000 m, 500000 m, stated in US survey feet. It failed with "other error".
CALIFORNIA_3 = dict(ellipsoid=GRS80, lat_origin=36.5, lon_origin=-120.5, easting=2000000, northing=500000,
                    parallels=(dms(38, 26), dms(37, 4)))
# JAD69 / Jamaica National Grid, EPSG:24200: one standard parallel at the origin (the guidance's example).
JAMAICA = dict(ellipsoid=CLARKE1866, lat_origin=18, lon_origin=-77, easting=250000, northing=150000, k0=1.0)
# RGF93 v1 / CC46, EPSG:3946: two parallels about a false origin at 46 N 3 E.
CC46 = dict(ellipsoid=GRS80, lat_origin=46, lon_origin=3, easting=1700000, northing=5200000, parallels=(45.25, 46.75))

LAMBERT_TEXTS = [
    pytest.param(projcs("NAD_1983_StatePlane_California_III_FIPS_0403_Feet", ESRI_NAD83, "Lambert_Conformal_Conic", [
        ("False_Easting", 6561666.666666666), ("False_Northing", 1640416.666666667), ("Central_Meridian", -120.5),
        ("Standard_Parallel_1", 37.06666666666667), ("Standard_Parallel_2", 38.43333333333333),
        ("Latitude_Of_Origin", 36.5)], 'UNIT["Foot_US",0.3048006096012192]'),
        ESRI_NAD83, 2227, 4269, CALIFORNIA_3, US_FOOT, [(-122.4194, 37.7749), (-119.0, 38.5), (-121.9, 36.6)],
        id="2SP-ftUS-2227"),
    # The scale factor of 1 ESRI writes beside two parallels changes nothing.
    pytest.param(projcs("RGF93_CC46", ESRI_RGF93, "Lambert_Conformal_Conic", [
        ("False_Easting", 1700000.0), ("False_Northing", 5200000.0), ("Central_Meridian", 3.0),
        ("Standard_Parallel_1", 45.25), ("Standard_Parallel_2", 46.75), ("Scale_Factor", 1.0),
        ("Latitude_Of_Origin", 46.0)]),
        ESRI_RGF93, 3946, 4171, CC46, 1.0, [(4.8357, 45.764), (2.0, 46.5)], id="2SP-3946"),
    pytest.param(projcs("JAD_1969_Jamaica_National_Grid", ESRI_JAD69, "Lambert_Conformal_Conic", [
        ("False_Easting", 250000.0), ("False_Northing", 150000.0), ("Central_Meridian", -77.0),
        ("Standard_Parallel_1", 18.0), ("Scale_Factor", 1.0), ("Latitude_Of_Origin", 18.0)]),
        ESRI_JAD69, 24200, 4242, JAMAICA, 1.0, [(dms(-76, -56, -37.26), dms(17, 55, 55.80)), (-78.2, 18.4)],
        id="1SP-24200"),
]


@pytest.mark.parametrize("text, geogcs, code, base, grid, factor, points", LAMBERT_TEXTS)
def test_esri_lambert_conformal_conic(text, geogcs, code, base, grid, factor, points):
    check_against(text, geogcs, code, base, points, lambda lat, lon: lcc_forward(lat, lon, **grid), factor)


def test_esri_lambert_names_the_epsg_method_of_its_parallels():
    two, _, one = (case.values[0] for case in LAMBERT_TEXTS)
    assert 'METHOD["Lambert Conic Conformal (2SP)"' in CRS(two).to_wkt()
    assert 'METHOD["Lambert Conic Conformal (1SP)"' in CRS(one).to_wkt()
    # One standard parallel away from the latitude of origin: the natural origin lies on the parallel, the
    # false origin at the latitude of origin (the 1SP variant B), a scale factor on the parallel.
    grid = dict(ellipsoid=GRS80, natural_latitude=46.5, lat_origin=45.0, lon_origin=3.0, easting=700000,
                northing=6600000, k0=0.9998)
    text = projcs("one_parallel_elsewhere", ESRI_RGF93, "Lambert_Conformal_Conic", [
        ("False_Easting", 700000.0), ("False_Northing", 6600000.0), ("Central_Meridian", 3.0),
        ("Standard_Parallel_1", 46.5), ("Scale_Factor", 0.9998), ("Latitude_Of_Origin", 45.0)])
    crs = CRS(text)
    assert 'METHOD["Lambert Conic Conformal (1SP variant B)"' in crs.to_wkt()
    t = Transformer.from_crs(ESRI_RGF93, crs, always_xy=True)
    for lon, lat in ((3.0, 45.0), (4.2, 46.9), (1.0, 44.1)):
        assert t.transform(lon, lat) == pytest.approx(lcc_forward(lat, lon, **grid), abs=0.001)
    # Its WKT2 reads back as the same grid.
    again = Transformer.from_crs(ESRI_RGF93, CRS(crs.to_wkt()), always_xy=True)
    assert again.transform(4.2, 46.9) == pytest.approx(lcc_forward(46.9, 4.2, **grid), abs=0.001)


def polar_stereographic_forward(lat, lon, ellipsoid, *, lon_origin, parallel=None, k0=None, easting=0.0,
                                northing=0.0, south=False):
    """Polar Stereographic, guidance note 7-2: variant A by its scale at the pole, variant B by its standard
    parallel, where the scale is true: rho = a m_F t / t_F about the pole on that side."""
    a, rf = ellipsoid
    f = 1 / rf
    e = math.sqrt(f * (2 - f))

    def t(phi):
        s = math.sin(phi)
        if south:
            return math.tan(math.pi / 4 + phi / 2) / ((1 + e * s) / (1 - e * s)) ** (e / 2)
        return math.tan(math.pi / 4 - phi / 2) / ((1 - e * s) / (1 + e * s)) ** (e / 2)

    if parallel is None:
        rho = 2 * a * k0 * t(math.radians(lat)) / math.sqrt((1 + e) ** (1 + e) * (1 - e) ** (1 - e))
    else:
        phi_f = math.radians(parallel)
        m_f = math.cos(phi_f) / math.sqrt(1 - (e * math.sin(phi_f)) ** 2)
        rho = a * m_f * t(math.radians(lat)) / t(phi_f)
    dlon = math.radians(lon - lon_origin)
    if south:
        return easting + rho * math.sin(dlon), northing + rho * math.cos(dlon)
    return easting + rho * math.sin(dlon), northing - rho * math.cos(dlon)


def test_the_polar_stereographic_formula_reproduces_the_published_examples():
    # Guidance note 7-2: WGS 84 / UPS North (variant A) and WGS 84 / Australian Antarctic Polar Stereographic
    # (variant B).
    assert polar_stereographic_forward(73, 44, WGS84_FIGURE, lon_origin=0, k0=0.994, easting=2000000,
                                       northing=2000000) == pytest.approx((3320416.75, 632668.43), abs=0.005)
    assert polar_stereographic_forward(-75, 120, WGS84_FIGURE, lon_origin=70, parallel=-71, easting=6000000,
                                       northing=6000000, south=True) == pytest.approx((7255380.79, 7053389.56),
                                                                                      abs=0.005)


NSIDC_NORTH = dict(lon_origin=-45, parallel=70)  # WGS 84 / NSIDC Sea Ice Polar Stereographic North, EPSG:3413
ANTARCTIC = dict(lon_origin=0, parallel=-71, south=True)  # WGS 84 / Antarctic Polar Stereographic, EPSG:3031


@pytest.mark.parametrize("text, code, grid, points", [
    # The latitude of true scale in latitude_of_origin, as GDAL writes the variant B: it was read as a
    # stereographic centred at 70 N (2192 km off) and at 71 S (2124 km off).
    (projcs("NSIDC north", ESRI_WGS84, "Polar_Stereographic", [
        ("latitude_of_origin", 70), ("central_meridian", -45), ("scale_factor", 1), ("false_easting", 0),
        ("false_northing", 0)]), 3413, NSIDC_NORTH, [(-45.0, 75.0), (-40.0, 65.0), (100.0, 80.0)]),
    (projcs("Antarctic", ESRI_WGS84, "Polar_Stereographic", [
        ("latitude_of_origin", -71), ("central_meridian", 0), ("scale_factor", 1), ("false_easting", 0),
        ("false_northing", 0)]), 3031, ANTARCTIC, [(0.0, -75.0), (166.67, -77.85), (-60.0, -64.0)]),
    # ESRI writes the variant B as a stereographic about the pole with its standard parallel.
    (projcs("NSIDC north", ESRI_WGS84, "Stereographic_North_Pole", [
        ("False_Easting", 0.0), ("False_Northing", 0.0), ("Central_Meridian", -45.0),
        ("Standard_Parallel_1", 70.0)]), 3413, NSIDC_NORTH, [(-45.0, 75.0), (100.0, 80.0)]),
    (projcs("Antarctic", ESRI_WGS84, "Stereographic_South_Pole", [
        ("False_Easting", 0.0), ("False_Northing", 0.0), ("Central_Meridian", 0.0),
        ("Standard_Parallel_1", -71.0)]), 3031, ANTARCTIC, [(0.0, -75.0), (-60.0, -64.0)]),
    # On the pole latitude_of_origin is the centre of the variant A, with its scale there: UPS North.
    (projcs("UPS north", ESRI_WGS84, "Polar_Stereographic", [
        ("latitude_of_origin", 90), ("central_meridian", 0), ("scale_factor", 0.994),
        ("false_easting", 2000000), ("false_northing", 2000000)]), 5041,
     dict(lon_origin=0, k0=0.994, easting=2000000, northing=2000000), [(44.0, 73.0), (-100.0, 85.0)]),
])
def test_polar_stereographic_texts(text, code, grid, points):
    check_against(text, ESRI_WGS84, code, 4326, points,
                  lambda lat, lon: polar_stereographic_forward(lat, lon, WGS84_FIGURE, **grid))


def test_a_polar_stereographic_off_the_pole_with_a_scale_is_refused():
    # Neither variant: a latitude of true scale has no scale factor of its own.
    text = projcs("neither", ESRI_WGS84, "Polar_Stereographic", [
        ("latitude_of_origin", 70), ("central_meridian", -45), ("scale_factor", 0.994), ("false_easting", 0),
        ("false_northing", 0)])
    with pytest.raises(CRSError, match="Polar_Stereographic"):
        CRS(text)


ESRI_AMERSFOORT = ('GEOGCS["GCS_Amersfoort",DATUM["D_Amersfoort",SPHEROID["Bessel_1841",6377397.155,299.1528128]],'
                   'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')
ESRI_SJTSK = ('GEOGCS["GCS_S_JTSK",DATUM["D_S_JTSK",SPHEROID["Bessel_1841",6377397.155,299.1528128]],'
              'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')
ESRI_ETRS89 = ('GEOGCS["GCS_ETRS_1989",DATUM["D_ETRS_1989",SPHEROID["GRS_1980",6378137.0,298.257222101]],'
               'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')
ESRI_SIRGAS = ('GEOGCS["GCS_SIRGAS_2000",DATUM["D_SIRGAS_2000",SPHEROID["GRS_1980",6378137.0,298.257222101]],'
               'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')
KROVAK = [("Pseudo_Standard_Parallel_1", 78.5), ("Scale_Factor", 0.9999), ("Azimuth", 30.28813975277778),
          ("Longitude_Of_Center", 24.83333333333333), ("Latitude_Of_Center", 49.5)]
KROVAK_GDAL = [("latitude_of_center", 49.5), ("longitude_of_center", 24.83333333333333),
               ("azimuth", 30.28813975277778), ("pseudo_standard_parallel_1", 78.5), ("scale_factor", 0.9999),
               ("false_easting", 0), ("false_northing", 0)]


def with_axes(text, first, second):
    return text[:-1] + f',AXIS["X",{first}],AXIS["Y",{second}]]'


@pytest.mark.parametrize("text, geogcs, code, base, points", [
    # NAD83 / Florida East (ftUS): a transverse Mercator in US survey feet.
    (projcs("NAD_1983_StatePlane_Florida_East_FIPS_0901_Feet", ESRI_NAD83, "Transverse_Mercator", [
        ("False_Easting", 656166.6666666665), ("False_Northing", 0.0), ("Central_Meridian", -81.0),
        ("Scale_Factor", 0.999941177), ("Latitude_Of_Origin", 24.33333333333333)],
        'UNIT["Foot_US",0.3048006096012192]'), ESRI_NAD83, 2236, 4269, [(-80.19, 25.77), (-81.6, 28.5)]),
    # NAD83 / Conus Albers.
    (projcs("USA_Contiguous_Albers_Equal_Area_Conic_USGS_version", ESRI_NAD83, "Albers", [
        ("False_Easting", 0.0), ("False_Northing", 0.0), ("Central_Meridian", -96.0),
        ("Standard_Parallel_1", 29.5), ("Standard_Parallel_2", 45.5), ("Latitude_Of_Origin", 23.0)]),
     ESRI_NAD83, 5070, 4269, [(-122.4, 37.8), (-75.0, 44.0)]),
    # WGS 84 / Mercator 41: ESRI's Mercator states its latitude of true scale, which was dropped (lat_1).
    (projcs("WGS_1984_Mercator_41", ESRI_WGS84, "Mercator", [
        ("False_Easting", 0.0), ("False_Northing", 0.0), ("Central_Meridian", 100.0),
        ("Standard_Parallel_1", 41.0)]), ESRI_WGS84, 3994, 4326, [(110.0, -30.0), (150.0, 10.0)]),
    # ETRS89-extended / LAEA Europe.
    (projcs("ETRS_1989_LAEA", ESRI_ETRS89, "Lambert_Azimuthal_Equal_Area", [
        ("False_Easting", 4321000.0), ("False_Northing", 3210000.0), ("Central_Meridian", 10.0),
        ("Latitude_Of_Origin", 52.0)]), ESRI_ETRS89, 3035, 4258, [(5.0, 50.0), (25.0, 62.0)]),
    # Amersfoort / RD New: ESRI's Double_Stereographic is the oblique stereographic.
    (projcs("RD_New", ESRI_AMERSFOORT, "Double_Stereographic", [
        ("False_Easting", 155000.0), ("False_Northing", 463000.0), ("Central_Meridian", 5.38763888888889),
        ("Scale_Factor", 0.9999079), ("Latitude_Of_Origin", 52.15616055555555)]),
     ESRI_AMERSFOORT, 28992, 4289, [(6.0, 53.0), (4.9, 52.37)]),
    # WGS 84 / NSIDC EASE-Grid 2.0 Global: the equal-area cylindrical true to scale at 30 degrees.
    (projcs("NSIDC_EASE_Grid_2_Global", ESRI_WGS84, "Cylindrical_Equal_Area", [
        ("False_Easting", 0.0), ("False_Northing", 0.0), ("Central_Meridian", 0.0),
        ("Standard_Parallel_1", 30.0)]), ESRI_WGS84, 6933, 4326, [(10.0, 45.0), (-120.0, -60.0)]),
    # SIRGAS 2000 / Brazil Polyconic.
    (projcs("SIRGAS_2000_Brazil_Polyconic", ESRI_SIRGAS, "Polyconic", [
        ("False_Easting", 5000000.0), ("False_Northing", 10000000.0), ("Central_Meridian", -54.0),
        ("Latitude_Of_Origin", 0.0)]), ESRI_SIRGAS, 5880, 4674, [(-47.9, -15.8), (-60.0, 2.0)]),
    # S-JTSK / Krovak East North: ESRI turns the south-west grid by X_Scale -1 and a plane rotation of 90; GDAL
    # states the axes. Both were read as the grid counted south and west.
    (projcs("S-JTSK_Krovak_East_North", ESRI_SJTSK, "Krovak", [
        ("False_Easting", 0.0), ("False_Northing", 0.0)] + KROVAK + [
        ("X_Scale", -1.0), ("Y_Scale", 1.0), ("XY_Plane_Rotation", 90.0)]),
     ESRI_SJTSK, 5514, 4156, [(dms(16, 50, 59.179), dms(50, 12, 32.442)), (14.42, 50.09)]),
    (with_axes(projcs("S-JTSK / Krovak East North", ESRI_SJTSK, "Krovak", KROVAK_GDAL), "EAST", "NORTH"),
     ESRI_SJTSK, 5514, 4156, [(dms(16, 50, 59.179), dms(50, 12, 32.442)), (14.42, 50.09)]),
    (with_axes(projcs("S-JTSK / Krovak", ESRI_SJTSK, "Krovak", KROVAK_GDAL), "SOUTH", "WEST"),
     ESRI_SJTSK, 5513, 4156, [(dms(16, 50, 59.179), dms(50, 12, 32.442)), (14.42, 50.09)]),
])
def test_other_esri_and_gdal_names_place_points_as_their_codes(text, geogcs, code, base, points):
    crs = CRS(text)
    assert [a.direction for a in crs.axis_info] == [a.direction for a in CRS(code).axis_info]
    mine = Transformer.from_crs(geogcs, crs, always_xy=True)
    theirs = Transformer.from_crs(base, code, always_xy=True)
    unit = crs.axis_info[0].unit_conversion_factor
    for lon, lat in points:
        got = mine.transform(lon, lat)
        assert got == pytest.approx(theirs.transform(lon, lat), abs=0.001 / unit)
        assert mine.transform(*got, direction="INVERSE") == pytest.approx((lon, lat), abs=1e-9)


def test_krovak_texts_reproduce_the_published_example():
    # Guidance note 7-2, Krovak: 50 12 32.442 N 16 50 59.179 E is southing 1050538.63, westing 568991.00.
    point = (dms(16, 50, 59.179), dms(50, 12, 32.442))
    east_north = projcs("S-JTSK_Krovak_East_North", ESRI_SJTSK, "Krovak", [
        ("False_Easting", 0.0), ("False_Northing", 0.0)] + KROVAK + [
        ("X_Scale", -1.0), ("Y_Scale", 1.0), ("XY_Plane_Rotation", 90.0)])
    t = Transformer.from_crs(ESRI_SJTSK, east_north, always_xy=True)
    assert t.transform(*point) == pytest.approx((-568991.00, -1050538.63), abs=0.005)
    south_west = with_axes(projcs("S-JTSK / Krovak", ESRI_SJTSK, "Krovak", KROVAK_GDAL), "SOUTH", "WEST")
    assert [a.direction for a in CRS(south_west).axis_info] == ["south", "west"]
    t = Transformer.from_crs(ESRI_SJTSK, south_west)
    assert t.transform(point[1], point[0]) == pytest.approx((1050538.63, 568991.00), abs=0.005)


def utm_32n(central_meridian_name):
    return projcs("WGS_1984_UTM_Zone_32N", ESRI_WGS84, "Transverse_Mercator", [
        ("False_Easting", 500000.0), ("False_Northing", 0.0), (central_meridian_name, 9.0), ("Scale_Factor", 0.9996),
        ("Latitude_Of_Origin", 0.0)])


# A parameter's name is matched in any case, with blanks or underscores between its words or neither: each
# spelling puts the central meridian at 9 E, where UTM zone 32 has its easting 500000 and its scale
# 0.9996. A name no table knows was dropped and its default taken (the central meridian 0, 665 km west);
# it is refused with its name.
@pytest.mark.parametrize("name", ["Central Meridian", "centralMeridian", "CENTRAL MERIDIAN"])
def test_parameter_names_in_any_spelling(name):
    t = Transformer.from_crs(4326, CRS(utm_32n(name)), always_xy=True)
    easting, northing = t.transform(9.0, 48.0)
    assert easting == pytest.approx(500000.0, abs=1e-6)
    assert t.transform(9.0, 0.0) == pytest.approx((500000.0, 0.0), abs=1e-6)


def test_a_parameter_no_table_knows_is_refused_by_name():
    with pytest.raises(CRSError) as exc:
        CRS(utm_32n("central_meridan"))
    assert str(exc.value) == ('Invalid CRS definition: the parameter "central_meridan" of the projection '
                              '"Transverse_Mercator" is not known: its value would be left out')


# NTF (Paris) / Lambert zone II as ESRI's .prj states it: its PRIMEM in degrees (2.337229166666667) beside
# its angles in grads, a value that only ever means the Paris meridian in degrees (2.5969213 grads). Read in
# grads it put every point 17.8 km east of EPSG:27572. From NTF (Paris) geographic in grads (EPSG:4807), 52
# grads on the Paris meridian is the natural origin (600000, 2200000), and a point away from it lands where
# the Lambert formula puts it, as EPSG:27572 does.
def test_the_paris_meridian_of_an_esri_prj_in_grads():
    prj = projcs("NTF_Paris_Lambert_Zone_II", 'GEOGCS["GCS_NTF_Paris",DATUM["D_NTF",SPHEROID["Clarke_1880_IGN",'
                 '6378249.2,293.4660212936269]],PRIMEM["Paris",2.337229166666667],UNIT["Grad",0.01570796326794897]]',
                 "Lambert_Conformal_Conic", [
                     ("False_Easting", 600000.0), ("False_Northing", 2200000.0), ("Central_Meridian", 0.0),
                     ("Standard_Parallel_1", 52.0), ("Scale_Factor", 0.99987742), ("Latitude_Of_Origin", 52.0)])
    expected = lcc_forward(49.5 * 0.9, 1.25 * 0.9, (6378249.2, 293.4660212936265), lat_origin=46.8, lon_origin=0,
                           easting=600000, northing=2200000, k0=0.99987742)
    for target in (CRS(prj), CRS(27572)):
        t = Transformer.from_crs(4807, target, always_xy=True)
        assert t.transform(0, 52) == pytest.approx((600000.0, 2200000.0), abs=1e-6)
        assert t.transform(1.25, 49.5) == pytest.approx(expected, abs=1e-4)
    assert Transformer.from_crs(prj, 27572, always_xy=True).transform(*expected) == pytest.approx(expected, abs=1e-6)


# The Paris meridian as the dataset states it (2.5969213 grads) and as other writers round it in degrees
# (2.33722917), 0.4 mm from the 2d20'14.025" the dataset's CRSs on it compute with: a meridian is the same
# within the tolerance identification gives parameters, so each text is EPSG:4807 (or, projected, 27572)
# and equal to it, where none was identified or equal.
GRAD = 'UNIT["grad",0.01570796326794897]'
CLARKE_IGN = 'SPHEROID["Clarke 1880 (IGN)",6378249.2,293.4660212936269]'
PARIS_GEOGCS = {
    "ESRI in degrees": f'GEOGCS["GCS_NTF_Paris",DATUM["D_NTF",{CLARKE_IGN}],PRIMEM["Paris",2.33722917],{GRAD}]',
    "GDAL in grads": (f'GEOGCS["NTF (Paris)",DATUM["Nouvelle_Triangulation_Francaise_Paris",{CLARKE_IGN}],'
                      f'PRIMEM["Paris",2.5969213],{GRAD},AXIS["Latitude",NORTH],AXIS["Longitude",EAST]]'),
    "WKT2 in grads": ('GEOGCRS["NTF (Paris)",DATUM["Nouvelle Triangulation Francaise (Paris)",ELLIPSOID["Clarke 1880 '
                      '(IGN)",6378249.2,293.4660212936269]],PRIMEM["Paris",2.5969213,ANGLEUNIT["grad",'
                      '0.01570796326794897]],CS[ellipsoidal,2],AXIS["latitude",north,ANGLEUNIT["grad",'
                      '0.01570796326794897]],AXIS["longitude",east,ANGLEUNIT["grad",0.01570796326794897]]]'),
}


@pytest.mark.parametrize("form", sorted(PARIS_GEOGCS))
def test_the_paris_meridian_as_the_dataset_states_it_is_paris(form):
    geogcs = PARIS_GEOGCS[form]
    assert CRS(geogcs).to_epsg() == 4807
    assert CRS(geogcs) == CRS(4807)
    if form == "WKT2 in grads":
        return
    lambert_ii = projcs("NTF_Paris_Lambert_Zone_II", geogcs.replace(',AXIS["Latitude",NORTH],AXIS["Longitude",EAST]',
                                                                    ''), "Lambert_Conformal_Conic", [
        ("False_Easting", 600000.0), ("False_Northing", 2200000.0), ("Central_Meridian", 0.0),
        ("Standard_Parallel_1", 52.0), ("Scale_Factor", 0.99987742), ("Latitude_Of_Origin", 52.0)])
    assert CRS(lambert_ii).to_epsg() == 27572
    assert CRS(lambert_ii) == CRS(27572)
    expected = lcc_forward(49.5 * 0.9, 1.25 * 0.9, (6378249.2, 293.4660212936265), lat_origin=46.8, lon_origin=0,
                           easting=600000, northing=2200000, k0=0.99987742)
    t = Transformer.from_crs(4807, lambert_ii, always_xy=True)
    assert t.transform(1.25, 49.5) == pytest.approx(expected, abs=1e-3)


# A GEOCCS states its PRIMEM in degrees (its UNIT is a length): the Paris meridian at 2.33722917 degrees,
# which was read in radians (133.9 degrees).
def test_the_prime_meridian_of_a_geoccs_is_in_degrees():
    geoccs = ('GEOCCS["NTF (Paris) geocentric",DATUM["Nouvelle_Triangulation_Francaise_Paris",SPHEROID['
              '"Clarke 1880 (IGN)",6378249.2,293.4660212936269]],PRIMEM["Paris",2.33722917],UNIT["metre",1]]')
    assert 'PRIMEM["Paris",2.33722917,' in CRS(geoccs).to_wkt()

"""A bound CRS (WKT2 BOUNDCRS) is its source CRS with the shift of its abridged transformation to WGS 84:
it transforms as the source written with "+towgs84=" does, and it shows its source's kind, axes, datum and
ellipsoid. The expected points are computed here with the guidance's formulas: geographic to geocentric on
the source ellipsoid, the geocentric translation (or the Bursa-Wolf formula in the position-vector sense),
back to geographic on WGS 84 by iteration, and the transverse Mercator series for a projected source. A
bound CRS used to be transformed as its bare source (the shift, about 50 m here, was never applied), and
one over a projected or geocentric CRS gave radians for metres or metres for degrees, without an error."""

import pytest

from meridra import CRS, CRSError, ProjError, Transformer
from test_datum_shifts import BESSEL, GRS80, WGS84, bursa_wolf, bursa_wolf_reverse, geocentric, geodetic
from test_epsg_database import tm_forward

DHDN_SHIFT = (598.1, 73.7, 418.2)
# DHDN to WGS 84 (1), position vector: translations (m), rotations (arc-seconds), scale difference (ppm).
DHDN_SEVEN = ((582.0, 105.0, 414.0), (1.04, 0.35, -3.08), 8.3)
# Gauss-Kruger zone 3 on the Bessel ellipsoid.
GK3 = dict(lat0=0.0, lon0=9.0, k0=1.0, fe=3500000.0, fn=0.0)
UTM32N = dict(lat0=0.0, lon0=9.0, k0=0.9996, fe=500000.0, fn=0.0)
POINT = (10.0, 50.0)

BESSEL_DATUM = 'DATUM["Deutsches Hauptdreiecksnetz",ELLIPSOID["Bessel 1841",6377397.155,299.1528128]]'
DHDN = f'GEOGCRS["DHDN",{BESSEL_DATUM},CS[ellipsoidal,2],AXIS["lat",north],AXIS["lon",east],' \
       'ANGLEUNIT["degree",0.0174532925199433]]'
DHDN_GK3 = (
    f'PROJCRS["DHDN / 3-degree Gauss-Kruger zone 3",BASEGEOGCRS["DHDN",{BESSEL_DATUM}],'
    'CONVERSION["3-degree Gauss-Kruger zone 3",METHOD["Transverse Mercator"],'
    'PARAMETER["Latitude of natural origin",0],PARAMETER["Longitude of natural origin",9],'
    'PARAMETER["Scale factor at natural origin",1],PARAMETER["False easting",3500000],'
    'PARAMETER["False northing",0]],CS[Cartesian,2],AXIS["easting",east],AXIS["northing",north],'
    'LENGTHUNIT["metre",1]]'
)
DHDN_GEOCENTRIC = (
    f'GEODCRS["DHDN geocentric",{BESSEL_DATUM},CS[Cartesian,3],AXIS["(X)",geocentricX],'
    'AXIS["(Y)",geocentricY],AXIS["(Z)",geocentricZ],LENGTHUNIT["metre",1]]'
)
WGS84_TARGET = 'GEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,298.257223563]]]'


def translations(t):
    names = ("X-axis translation", "Y-axis translation", "Z-axis translation")
    return "".join(f',PARAMETER["{n}",{v!r}]' for n, v in zip(names, t))


def rotations(r, ds):
    names = ("X-axis rotation", "Y-axis rotation", "Z-axis rotation")
    return "".join(f',PARAMETER["{n}",{v!r}]' for n, v in zip(names, r)) + \
        f',PARAMETER["Scale difference",{1 + ds * 1e-6!r}]'


def bound(source, method, parameters, target=WGS84_TARGET):
    return (f"BOUNDCRS[SOURCECRS[{source}],TARGETCRS[{target}],"
            f'ABRIDGEDTRANSFORMATION["t",METHOD["{method}"]{parameters}]]')


def translated(lon, lat, h=0.0):
    """The geocentric translations method: DHDN geographic to WGS 84 geographic."""
    x, y, z = geocentric(lon, lat, BESSEL, h)
    return geodetic([x + DHDN_SHIFT[0], y + DHDN_SHIFT[1], z + DHDN_SHIFT[2]], WGS84)


def untranslated(lon, lat):
    x, y, z = geocentric(lon, lat, WGS84)
    return geodetic([x - DHDN_SHIFT[0], y - DHDN_SHIFT[1], z - DHDN_SHIFT[2]], BESSEL)


GEOCENTRIC_TRANSLATIONS = bound(DHDN, "Geocentric translations", translations(DHDN_SHIFT))


def test_the_shift_of_a_bound_geographic_crs_is_applied_both_ways():
    want = translated(*POINT)
    # The shift moves the point some 50 m: a bound CRS without it would stay at (10, 50).
    assert abs(want[0] - POINT[0]) > 4e-4 and abs(want[1] - POINT[1]) > 1e-3
    forward = Transformer.from_crs(GEOCENTRIC_TRANSLATIONS, 4326, always_xy=True)
    assert forward.transform(*POINT, errcheck=True) == pytest.approx(want, abs=1e-9)
    reverse = Transformer.from_crs(4326, GEOCENTRIC_TRANSLATIONS, always_xy=True)
    assert reverse.transform(*want, errcheck=True) == pytest.approx(untranslated(*want), abs=1e-9)
    # The same CRS written as a PROJ string gives the same points.
    proj = Transformer.from_crs("+proj=longlat +ellps=bessel +towgs84=598.1,73.7,418.2", 4326, always_xy=True)
    assert proj.transform(*POINT, errcheck=True) == pytest.approx(want, abs=1e-9)


# The rotations of a seven-parameter shift in either convention the method names: the coordinate-frame
# method turns the other way, so its rotations are the position-vector ones with their signs changed.
@pytest.mark.parametrize("method, sign", [
    ("Position Vector transformation (geog2D domain)", 1),
    ("Coordinate Frame rotation (geog2D domain)", -1),
])
def test_seven_parameter_bound_crs_keeps_the_sense_of_its_rotations(method, sign):
    t, r, ds = DHDN_SEVEN
    text = bound(DHDN, method, translations(t) + rotations([sign * v for v in r], ds))
    want = geodetic(bursa_wolf(geocentric(*POINT, BESSEL), t, r, ds), WGS84)
    forward = Transformer.from_crs(text, 4326, always_xy=True)
    assert forward.transform(*POINT, errcheck=True) == pytest.approx(want, abs=1e-9)
    back = geodetic(bursa_wolf_reverse(geocentric(*want, WGS84), t, r, ds), BESSEL)
    reverse = Transformer.from_crs(4326, text, always_xy=True)
    assert reverse.transform(*want, errcheck=True) == pytest.approx(back, abs=1e-9)
    # Written back (in the position-vector sense) and read again, the CRS is the same.
    again = CRS(CRS(text).to_wkt())
    assert again == CRS(text)
    forward = Transformer.from_crs(again, 4326, always_xy=True)
    assert forward.transform(*POINT, errcheck=True) == pytest.approx(want, abs=1e-9)


def test_a_bound_projected_crs_is_its_projection_with_the_shift():
    text = bound(DHDN_GK3, "Geocentric translations", translations(DHDN_SHIFT))
    crs = CRS(text)
    assert crs.is_projected and not crs.is_geographic
    assert [(a.name, a.direction, a.unit_name) for a in crs.axis_info] == [
        (a.name, a.direction, a.unit_name) for a in CRS(DHDN_GK3).axis_info]
    assert crs.datum_name == "Deutsches Hauptdreiecksnetz"
    assert crs.ellipsoid.semi_major_metre == 6377397.155
    wgs84 = translated(*POINT)
    grid = tm_forward(POINT[1], POINT[0], BESSEL, **GK3)
    to_grid = Transformer.from_crs(4326, crs, always_xy=True)
    on_bessel = untranslated(*wgs84)
    assert to_grid.transform(*wgs84, errcheck=True) == pytest.approx(
        tm_forward(on_bessel[1], on_bessel[0], BESSEL, **GK3), abs=1e-3)
    from_grid = Transformer.from_crs(crs, 4326, always_xy=True)
    assert from_grid.transform(*grid, errcheck=True) == pytest.approx(wgs84, abs=1e-8)


def test_a_bound_geocentric_crs_shifts_its_x_y_z():
    text = bound(DHDN_GEOCENTRIC, "Geocentric translations", translations(DHDN_SHIFT))
    crs = CRS(text)
    assert crs.is_geocentric
    assert [a.direction for a in crs.axis_info] == ["geocentricX", "geocentricY", "geocentricZ"]
    xyz = geocentric(*POINT, BESSEL, 250.0)
    want = geodetic([v + s for v, s in zip(xyz, DHDN_SHIFT)], WGS84)
    forward = Transformer.from_crs(crs, 4326, always_xy=True)
    assert forward.transform(*xyz, errcheck=True)[:2] == pytest.approx(want, abs=1e-9)


def test_a_bound_crs_is_its_source_with_the_shift():
    crs = CRS(GEOCENTRIC_TRANSLATIONS)
    assert crs.is_geographic
    assert [(a.name, a.direction) for a in crs.axis_info] == [(a.name, a.direction) for a in CRS(DHDN).axis_info]
    assert crs.name == "DHDN"
    assert crs == CRS("+proj=longlat +ellps=bessel +towgs84=598.1,73.7,418.2")
    assert crs != CRS(DHDN)
    assert "+towgs84=598.1,73.7,418.2" in crs.to_proj4()


def test_a_shift_to_another_datum_than_wgs_84_is_refused():
    etrs89 = 'GEOGCRS["ETRS89",DATUM["European Terrestrial Reference System 1989",ELLIPSOID["GRS 1980",6378137,' \
             '298.257222101]]]'
    with pytest.raises(CRSError, match='only a shift to WGS 84 is supported'):
        CRS(bound(DHDN, "Geocentric translations", translations(DHDN_SHIFT), target=etrs89))


def test_a_shift_by_a_grid_file_is_refused_not_dropped():
    # No towgs84 stands for a grid: read as the bare source, the points would not move.
    grid = 'METHOD["NTv2",ID["EPSG",9615]],PARAMETERFILE["Latitude and longitude difference file","BETA2007.gsb"]'
    text = f'BOUNDCRS[SOURCECRS[{DHDN}],TARGETCRS[{WGS84_TARGET}],ABRIDGEDTRANSFORMATION["t",{grid}]]'
    with pytest.raises(CRSError, match='the bound CRS "DHDN" shifts its datum by the method "NTv2"'):
        CRS(text)


def test_a_bound_compound_crs_shifts_its_horizontal_part():
    height = ('VERTCRS["DHHN92 height",VDATUM["Deutsches Haupthoehennetz 1992"],CS[vertical,1],'
              'AXIS["gravity-related height (H)",up,LENGTHUNIT["metre",1]]]')
    text = bound(f'COMPOUNDCRS["DHDN + DHHN92 height",{DHDN},{height}]', "Geocentric translations",
                 translations(DHDN_SHIFT))
    crs = CRS(text)
    assert crs.is_compound
    assert [a.direction for a in crs.axis_info] == ["north", "east", "up"]
    # Toward ETRS89 / UTM zone 32N + DHHN92 height (EPSG:5555) the point is shifted at its height (ETRS89
    # meets WGS 84 by translations of zero) and projected; the height, of one datum, passes through.
    e, n, h = Transformer.from_crs(crs, 5555, always_xy=True).transform(10.0, 50.0, 100.0, errcheck=True)
    lon, lat = translated(10.0, 50.0, 100.0)
    assert (e, n) == pytest.approx(tm_forward(lat, lon, GRS80, **UTM32N), abs=1e-3)
    assert h == 100.0
    # DHHN92 heights are no ellipsoidal heights: toward WGS 84 3D the compound CRS is refused, as DHHN92
    # height alone is (the dataset joins it to EVRF heights only), saying so.
    for source, target in ((crs, 4979), (4979, crs), (4979, 5783)):
        with pytest.raises(ProjError, match="^no coordinate operation from .*: the dataset joins DHHN92 height to "
                                            "other heights only by operations between vertical datums"):
            Transformer.from_crs(source, target)
    assert CRS(crs.to_wkt()) == crs


# A shift by a method no towgs84 is is refused whatever its name begins with: France's geocentric
# translations interpolated in a grid (EPSG 9655) were once taken with no shift at all (2.35 E, 48.85 N
# stayed put), a Molodensky-Badekas one as a coordinate-frame rotation without its evaluation point.
@pytest.mark.parametrize("method", [
    'METHOD["Geocentric translation by Grid Interpolation (IGN)",ID["EPSG",9655]]',
    'METHOD["Geocentric translations (geog2D domain) by grid (IGN)"]',
])
def test_a_shift_by_geocentric_translations_in_a_grid_is_refused(method):
    ntf = 'GEOGCRS["NTF",DATUM["Nouvelle Triangulation Francaise",ELLIPSOID["Clarke 1880 (IGN)",6378249.2,' \
          '293.466021293627]]]'
    text = (f'BOUNDCRS[SOURCECRS[{ntf}],TARGETCRS[{WGS84_TARGET}],ABRIDGEDTRANSFORMATION["NTF to WGS 84",{method},'
            'PARAMETERFILE["Geocentric translation file","gr3df97a.txt"]]]')
    with pytest.raises(CRSError, match='the bound CRS "NTF" shifts its datum by the method .* which is not supported'):
        Transformer.from_crs(text, 4326, always_xy=True)


LA_CANOA = ('GEODCRS["La Canoa geocentric",DATUM["La Canoa",ELLIPSOID["International 1924",6378388,297]],'
            'CS[Cartesian,3],AXIS["(X)",geocentricX],AXIS["(Y)",geocentricY],AXIS["(Z)",geocentricZ],'
            'LENGTHUNIT["metre",1]]')


def la_canoa_to_wgs84(method, sign):
    metre, arc_second = 'LENGTHUNIT["metre",1]', 'ANGLEUNIT["arc-second",4.84813681109536E-06]'
    values = [("X-axis translation", -270.933, metre), ("Y-axis translation", 115.599, metre),
              ("Z-axis translation", -360.226, metre), ("X-axis rotation", sign * -5.266, arc_second),
              ("Y-axis rotation", sign * -1.238, arc_second), ("Z-axis rotation", sign * 2.381, arc_second),
              ("Scale difference", -5.109, 'SCALEUNIT["parts per million",1E-06]'),
              ("Ordinate 1 of evaluation point", 2464351.59, metre),
              ("Ordinate 2 of evaluation point", -5783466.61, metre),
              ("Ordinate 3 of evaluation point", 974809.81, metre)]
    parameters = "".join(f',PARAMETER["{n}",{v!r},{u}]' for n, v, u in values)
    return (f'BOUNDCRS[SOURCECRS[{LA_CANOA}],TARGETCRS[{WGS84_TARGET}],'
            f'ABRIDGEDTRANSFORMATION["La Canoa to WGS 84",{method}{parameters}]]')


# IOGP Guidance Note 7-2's Molodensky-Badekas example (La Canoa to REGVEN, whose values EPSG 1772 takes to
# WGS 84): the geocentric point, rotated and scaled about the evaluation point, lands on the published
# digits, in the coordinate-frame sense (EPSG 9636) and in the position-vector one (EPSG 1063, rotations
# turned round); written back and read again the CRS lands there too.
@pytest.mark.parametrize("method, sign", [
    ('METHOD["Molodensky-Badekas (CF geog2D domain)",ID["EPSG",9636]]', 1),
    ('METHOD["Molodensky-Badekas (PV geog2D domain)",ID["EPSG",1063]]', -1),
])
def test_a_molodensky_badekas_bound_crs_turns_about_its_evaluation_point(method, sign):
    la_canoa, regven = (2550408.96, -5749912.26, 1054891.11), (2550138.46, -5749799.87, 1054530.82)
    crs = CRS(la_canoa_to_wgs84(method, sign))
    assert Transformer.from_crs(crs, 4978).transform(*la_canoa) == pytest.approx(regven, abs=0.01)
    assert Transformer.from_crs(CRS(crs.to_wkt()), 4978).transform(*la_canoa) == pytest.approx(regven, abs=0.01)
    assert Transformer.from_crs(4978, crs).transform(*regven) == pytest.approx(la_canoa, abs=0.01)


# EPSG states a scale difference as the difference (6.7E-06 in unity, 6.7 in parts per million); a text may
# also give the factor 1.0000067. All three are the same shift; a value in unity that is neither (5.109, a
# difference in parts per million written without its unit) is refused.
def test_a_scale_difference_in_unity_is_the_difference_or_the_factor():
    t, r, _ = DHDN_SEVEN
    want = geodetic(bursa_wolf(geocentric(*POINT, BESSEL), t, r, 6.7), WGS84)
    seven = translations(t) + "".join(f',PARAMETER["{n}",{v!r}]' for n, v in
                                      zip(("X-axis rotation", "Y-axis rotation", "Z-axis rotation"), r))
    method = "Position Vector transformation (geog2D domain)"
    for scale in ('6.7E-06,SCALEUNIT["unity",1]', '1.0000067,SCALEUNIT["unity",1]',
                  '6.7,SCALEUNIT["parts per million",1E-06]'):
        text = bound(DHDN, method, seven + f',PARAMETER["Scale difference",{scale}]')
        got = Transformer.from_crs(text, 4326, always_xy=True).transform(*POINT, errcheck=True)
        assert got == pytest.approx(want, abs=1e-9), scale
    with pytest.raises(CRSError, match="has the scale difference 5.109 in unity, which is neither a difference"):
        CRS(bound(DHDN, method, seven + ',PARAMETER["Scale difference",5.109,SCALEUNIT["unity",1]]'))

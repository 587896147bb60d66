"""A CRS text computes with what it states, and what a CRS writes reads back as the same CRS. A figure named
like a built-in one computed with the built-in numbers rather than the stated ones, a datum named WGS 84 on
another figure was written "+datum=WGS84", an operation taken as a projection lost its parameters in WKT, a
key with an empty value took the next key as its value, a number followed by other characters was read as
its leading number, a WKT1 GEOGCS in metres took its values for radians, and an unknown datum beside a
figure of numbers wrote a text that did not read. The projections are checked against the guidance note's
formulas written out in the tests."""

import math

import pytest
from test_datum_shifts import BESSEL
from test_epsg_database import tm_forward

from meridra import CRS, CRSError, Transformer

DEGREE = 'ANGLEUNIT["degree",0.0174532925199433]'
METRE = 'LENGTHUNIT["metre",1]'


def tm_wkt2(datum, ellipsoid, lon0):
    """A Transverse Mercator about `lon0` (latitude of origin 0, scale 1, no false origin) on a figure."""
    name, a, rf = ellipsoid
    return (f'PROJCRS["t",BASEGEOGCRS["b",DATUM["{datum}",ELLIPSOID["{name}",{a},{rf},{METRE}]],'
            f'PRIMEM["Greenwich",0,{DEGREE}]],CONVERSION["c",METHOD["Transverse Mercator",ID["EPSG",9807]],'
            f'PARAMETER["Latitude of natural origin",0,{DEGREE}],'
            f'PARAMETER["Longitude of natural origin",{lon0},{DEGREE}],'
            f'PARAMETER["Scale factor at natural origin",1,SCALEUNIT["unity",1]],'
            f'PARAMETER["False easting",0,{METRE}],PARAMETER["False northing",0,{METRE}]],'
            f'CS[Cartesian,2],AXIS["(E)",east,ORDER[1],{METRE}],AXIS["(N)",north,ORDER[2],{METRE}]]')


def tm_wkt1(datum, ellipsoid, lon0):
    name, a, rf = ellipsoid
    return (f'PROJCS["t",GEOGCS["b",DATUM["{datum}",SPHEROID["{name}",{a},{rf}]],PRIMEM["Greenwich",0],'
            f'UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],'
            f'PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",{lon0}],PARAMETER["scale_factor",1],'
            f'PARAMETER["false_easting",0],PARAMETER["false_northing",0],UNIT["metre",1]]')


def spherical_tm(lat, lon, radius, lon0):
    """The Transverse Mercator of the sphere (Snyder 1987, eqs. 8-1 and 8-3) with scale 1 and origin 0."""
    phi, dl = math.radians(lat), math.radians(lon - lon0)
    return radius * math.atanh(math.cos(phi) * math.sin(dl)), radius * math.atan2(math.tan(phi), math.cos(dl))


def figure_text(a, rf):
    return f"+proj=longlat +a={a} +rf={rf}" if rf else f"+proj=longlat +R={a}"


def projected_point(crs, lon, lat, figure):
    t = Transformer.from_crs(CRS(figure), crs, always_xy=True)
    return t.transform(lon, lat, errcheck=True)


def and_its_texts(crs):
    return [crs, CRS(crs.to_wkt()), CRS(crs.to_proj4())]


# A figure whose name is that of a built-in one, with other numbers; the sphere named WGS 84; and a datum
# named WGS 84 on another figure. Each CRS and the CRSs read back from its WKT and PROJ string project as
# the figure the text states.
@pytest.mark.parametrize("write", [tm_wkt2, tm_wkt1], ids=["WKT2", "WKT1"])
@pytest.mark.parametrize("datum, ellipsoid, expected", [
    ("d", ("Bessel 1841", 6000000, 250), tm_forward(50.0, 16.0, (6000000.0, 250.0), 0.0, 15.0, 1.0, 0.0, 0.0)),
    ("d", ("WGS 84", 6378137, 0), spherical_tm(50.0, 16.0, 6378137.0, 15.0)),
    ("World Geodetic System 1984", ("WGS 84", 6378137, 0), spherical_tm(50.0, 16.0, 6378137.0, 15.0)),
    ("World Geodetic System 1984", ("Bessel 1841", *BESSEL),
     tm_forward(50.0, 16.0, BESSEL, 0.0, 15.0, 1.0, 0.0, 0.0)),
], ids=["Bessel-named", "WGS84-named sphere", "WGS84 datum sphere", "WGS84 datum on Bessel"])
def test_the_stated_figure_is_the_one_computed_with(write, datum, ellipsoid, expected):
    _, a, rf = ellipsoid
    crs = CRS(write(datum, ellipsoid, 15))
    proj = crs.to_proj4()
    if (a, rf) != BESSEL:
        assert "+ellps=" not in proj and "+datum=" not in proj, proj
    else:
        assert "+datum=WGS84" not in proj and "+ellps=bessel" in proj, proj
    for each in and_its_texts(crs):
        got = projected_point(each, 16.0, 50.0, figure_text(a, rf))
        assert got == pytest.approx(expected, abs=1e-3)


def test_the_figures_of_a_named_ellipsoid_within_rounding_keep_its_keyword():
    # Texts round the defining numbers; such a figure is the built-in one and keeps its PROJ name.
    crs = CRS(tm_wkt2("d", ("Bessel 1841", 6377397.155, 299.15281285), 15))
    assert "+ellps=bessel" in crs.to_proj4()


# An operation step as a CRS's projection computes with parameters no WKT method has: its WKT, which read
# back without them (METHOD["affine"] alone put (10 E, 50 N) 1 km from where the CRS put it), is refused
# by name; its PROJ string keeps them.
@pytest.mark.parametrize("text", [
    "+proj=affine +xoff=1000 +yoff=-500 +ellps=GRS80",
    "+proj=geogoffset +dlat=10 +dlon=-5 +ellps=GRS80",
    "+proj=set +v_1=7 +ellps=GRS80",
    "+proj=helmert +x=10 +y=20 +z=30 +ellps=GRS80",
])
def test_an_operation_as_a_projection_is_refused_by_wkt(text):
    crs = CRS(text)
    with pytest.raises(CRSError) as exc:
        crs.to_wkt()
    keyword = text.split()[0]
    assert str(exc.value).startswith(f'WKT cannot state the operation "{keyword}'), str(exc.value)
    back = CRS(crs.to_proj4())
    figure = CRS("+proj=longlat +ellps=GRS80")
    for lon, lat in ((10.0, 50.0), (-3.0, 40.0)):
        want = Transformer.from_crs(figure, crs, always_xy=True).transform(lon, lat)
        assert Transformer.from_crs(figure, back, always_xy=True).transform(lon, lat) == pytest.approx(want)


BESSEL_TM_AT_10_50 = tm_forward(50.0, 10.0, BESSEL, 0.0, 9.0, 1.0, 0.0, 0.0)


def test_a_key_with_an_empty_value_takes_nothing_from_the_next():
    # "+foo=" was kept and written before "+ellps=bessel", which then read as foo's value: the CRS computed
    # on GRS80, 568 m off, and so did its PROJ string read back (on WGS 84).
    crs = CRS("+proj=tmerc +lon_0=9 +ellps=bessel +foo=")
    assert "foo" not in crs.to_proj4()
    for each in and_its_texts(crs):
        got = projected_point(each, 10.0, 50.0, "+proj=longlat +ellps=bessel")
        assert got == pytest.approx(BESSEL_TM_AT_10_50, abs=1e-3)


# Whatever a CRS keeps of a text, written back it reads as the same CRS and writes the same text again:
# keys the projection does not read are dropped, an empty value is the bare key, and a value that would
# take in the next key (an empty grid name, a trailing "," or "=") is refused.
@pytest.mark.parametrize("extra", ["+foo=", "+south=", "+approx=", "+lonc=", "+title=a,", "+foo=a=",
                                   "+wktext", "+nadgrids=a.gsb,", "+nadgrids=@", "+datum=nosuch,",
                                   "+algo=", "+axis=enu,", "+units=m,"])
@pytest.mark.parametrize("head", ["+proj=tmerc +lon_0=9 +k=1", "+proj=utm +zone=32"])
def test_what_a_crs_writes_reads_back_as_that_crs(head, extra):
    text = f"{head} +ellps=bessel +towgs84=598.1,73.7,418.2 {extra}"
    try:
        crs = CRS(text)
    except CRSError:
        return
    written = crs.to_proj4()
    back = CRS(written)
    assert back == crs, (text, written)
    assert CRS(back.to_proj4()).to_proj4() == back.to_proj4()
    source = CRS("+proj=longlat +ellps=bessel +towgs84=598.1,73.7,418.2")
    want = Transformer.from_crs(source, crs, always_xy=True).transform(10.0, 50.0)
    assert Transformer.from_crs(source, back, always_xy=True).transform(10.0, 50.0) == pytest.approx(want, abs=1e-6)


@pytest.mark.parametrize("text, written, reason", [
    ("+proj=somerc +lat_0=46.95x +lon_0=7.44 +ellps=bessel", "+lat_0=46.95x", "is not a finite number"),
    ("+proj=somerc +lat_0=46.9524055/555556 +lon_0=7.44 +ellps=bessel", "+lat_0=46.9524055/555556",
     "is not a finite number"),
    ("+proj=tmerc +k_0=0.9996abc +ellps=GRS80", "+k_0=0.9996abc", "is not a finite number"),
    ("+proj=lcc +lat_1=20x +lat_2=50 +ellps=GRS80", "+lat_1=20x", "is not a finite number"),
    ("+proj=longlat +R=6371000m", "+R=6371000m", "is not a finite number"),
    ("+proj=longlat +ellps=GRS80 +pm=2.33x", "+pm=2.33x", "is neither a prime meridian's name nor a finite angle"),
    ("+proj=tmerc +to_meter=0.3048x +ellps=GRS80", "+to_meter=0.3048x", "is not a size in metres"),
])
def test_a_number_followed_by_other_characters_is_refused(text, written, reason):
    # Read as its leading number, the text was kept and written back as given.
    with pytest.raises(CRSError) as exc:
        CRS(text)
    assert str(exc.value).startswith(f'PROJ string: "{written}" {reason}'), str(exc.value)


SWISS_ORIGIN = 46 + 57 / 60 + 8.66 / 3600


@pytest.mark.parametrize("value", ["46d57'8.66\"N", "46d57'8.66N", "46d57.14433333333333'",
                                   f"{math.radians(SWISS_ORIGIN)!r}r"])
def test_the_angle_forms_the_reader_documents_stay(value):
    # The guidance note's Swiss origin, 46 deg 57' 8.66" N, in each form. The seconds mark '"', which a PROJ
    # text takes for a quote, is kept as the bare seconds it reads as, so that the CRS is usable.
    degrees = SWISS_ORIGIN
    for crs in (CRS(f"+proj=somerc +lon_0=7.439583333333333 +ellps=bessel +lat_0={value}"),):
        decimal = CRS(f"+proj=somerc +lat_0={degrees!r} +lon_0=7.439583333333333 +ellps=bessel")
        source = CRS("+proj=longlat +ellps=bessel")
        for back in and_its_texts(crs):
            got = Transformer.from_crs(source, back, always_xy=True).transform(8.0, 47.5)
            want = Transformer.from_crs(source, decimal, always_xy=True).transform(8.0, 47.5)
            assert got == pytest.approx(want, abs=2e-3)


GEOGCS_IN = ('GEOGCS["g",DATUM["d",SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],'
             'UNIT["{name}",{size}]]')


@pytest.mark.parametrize("name, size", [("metre", 1), ("Meter", 1), ("US survey foot", 0.304800609601219),
                                        ("kilometre", 1000)])
def test_a_wkt1_geogcs_in_a_length_is_refused_naming_the_unit(name, size):
    geogcs = GEOGCS_IN.format(name=name, size=size)
    projcs = (f'PROJCS["p",{geogcs},PROJECTION["Transverse_Mercator"],PARAMETER["central_meridian",9],'
              'UNIT["metre",1]]')
    for text in (geogcs, projcs):
        with pytest.raises(CRSError) as exc:
            CRS(text)
        assert f'has the unit "{name}", a length' in str(exc.value), str(exc.value)


@pytest.mark.parametrize("name, size, lon", [("degree", 0.0174532925199433, 10.0), ("grad", 0.015707963267948967,
                                                                                    10.0 / 0.9)])
def test_a_wkt1_geogcs_in_an_angle_unit_reads(name, size, lon):
    crs = CRS(GEOGCS_IN.format(name=name, size=size))
    got = Transformer.from_crs(CRS("+proj=longlat +ellps=GRS80"), crs, always_xy=True).transform(10.0, 50.0)
    assert got[0] == pytest.approx(lon, abs=1e-9)


# Every keyword that holds a latitude and a longitude refuses a length for them, stated for the whole CRS or
# for one of the two axes, as the GEOGCS does: a GEOGCRS with UNIT["metre",1] read it as an angle unit of size
# 1, and (0.1, 0.8) to EPSG:4326 gave (5.73, 45.84).
GRS80_DATUM = 'DATUM["D",ELLIPSOID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0]'
AXES = 'CS[ellipsoidal,2],AXIS["latitude",north{axis}],AXIS["longitude",east{axis}]'
BASE_OF = ('PROJCRS["P",{base},CONVERSION["C",METHOD["Transverse Mercator"],PARAMETER["Longitude of natural '
           'origin",9,' + DEGREE + ']],CS[Cartesian,2],AXIS["easting",east,' + METRE + '],AXIS["northing",north,' +
           METRE + ']]')
# keyword: the text of a CRS named "A" whose latitude and longitude have the unit {unit} (at the CRS's level)
# or {axis} (of each axis), and whether its axes can state one.
GEOGRAPHIC_KEYWORDS = {
    "GEOGCRS": ('GEOGCRS["A",' + GRS80_DATUM + ',' + AXES + '{unit}]', True),
    "GEOGRAPHICCRS": ('GEOGRAPHICCRS["A",' + GRS80_DATUM + ',' + AXES + '{unit}]', True),
    "GEODCRS": ('GEODCRS["A",' + GRS80_DATUM + ',' + AXES + '{unit}]', True),
    "GEODETICCRS": ('GEODETICCRS["A",' + GRS80_DATUM + ',' + AXES + '{unit}]', True),
    "GEOGCRS of three axes": ('GEOGCRS["A",' + GRS80_DATUM + ',CS[ellipsoidal,3],AXIS["latitude",north{axis}],'
                              'AXIS["longitude",east{axis}],AXIS["height",up,' + METRE + ']{unit}]', True),
    "BASEGEOGCRS": (BASE_OF.format(base='BASEGEOGCRS["A",' + GRS80_DATUM + '{unit}]'), False),
    "BASEGEODCRS": (BASE_OF.format(base='BASEGEODCRS["A",' + GRS80_DATUM + '{unit}]'), False),
    "GEOGCS": ('GEOGCS["A",DATUM["D",SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0]{unit}]',
               False),
}
LENGTHS = ['UNIT["metre",1]', 'UNIT["US survey foot",0.304800609601219]', 'LENGTHUNIT["metre",1]',
           'LENGTHUNIT["kilometre",1000]']


@pytest.mark.parametrize("keyword, unit", [
    (keyword, where + unit) for keyword, (_, axes_state_units) in sorted(GEOGRAPHIC_KEYWORDS.items())
    for where in ("", "axis ")[:2 if axes_state_units else 1] for unit in LENGTHS])
def test_a_length_for_latitude_and_longitude_is_refused_in_every_geographic_keyword(keyword, unit):
    template, _ = GEOGRAPHIC_KEYWORDS[keyword]
    on_axis = unit.startswith("axis ")
    stated = unit.removeprefix("axis ")
    text = template.format(unit="" if on_axis else "," + stated, axis="," + stated if on_axis else "")
    name = stated.split('"')[1]
    written = "UNIT" if keyword == "GEOGCS" else "ANGLEUNIT"
    expected = (f'WKT: the {keyword.split()[0]} "A" has the unit "{name}", a length'
                + (', for its axis "latitude"' if on_axis else "")
                + f': its latitude and longitude take an angle unit ({written}["degree",...])')
    for read in (CRS, lambda t: Transformer.from_crs(t, 4326)):
        with pytest.raises(CRSError) as exc:
            read(text)
        assert str(exc.value) == "Invalid CRS definition: " + expected


def test_the_height_axis_unit_is_not_the_angles_unit():
    # The latitude and longitude state no unit of their own and the CRS an angle unit; the height its metre,
    # which was taken for the angles' unit: a size of 1, radians.
    text = ('GEOGCRS["A",' + GRS80_DATUM + ',CS[ellipsoidal,3],AXIS["latitude",north],AXIS["longitude",east],'
            'AXIS["height",up,UNIT["metre",1]],' + DEGREE + ']')
    crs = CRS(text)
    assert [(a.unit_name, a.unit_conversion_factor) for a in crs.axis_info][:2] == [
        ("degree", pytest.approx(math.pi / 180, rel=1e-15))] * 2
    got = Transformer.from_crs(crs, 4979).transform(50.0, 10.0, 100.0)
    assert got == pytest.approx((50.0, 10.0, 100.0), abs=1e-9)


def test_an_unknown_datum_stands_only_beside_a_named_figure():
    # Beside "+R=7" it wrote "+datum=nosuch +a=7 +b=7", which the reader refuses: refused as the others are.
    for text in ("+proj=longlat +datum=nosuch +towgs84=1,2,3 +R=7", "+proj=longlat +datum=nosuch +R=7",
                 "+proj=longlat +datum=nosuch +towgs84=1,2,3", "+proj=longlat +datum=nosuch +a=6378137 +rf=300"):
        with pytest.raises(CRSError, match='^PROJ string: "\\+datum=nosuch" names no datum the reader knows$'):
            CRS(text)
    crs = CRS("+proj=longlat +datum=nosuch +towgs84=1,2,3 +ellps=GRS80")
    assert CRS(crs.to_proj4()) == crs

import pytest

import meridra
from meridra import CRS, CRSError, ProjError, Transformer

LONLAT = "+proj=longlat +datum=WGS84 +no_defs +type=crs"
UTM32 = "+proj=utm +zone=32 +datum=WGS84"
GEOG_WKT = (
    'GEOGCRS["My geographic",DATUM["D",ELLIPSOID["GRS 1980",6378137,298.257222101]],'
    'CS[ellipsoidal,2],AXIS["lat",north],AXIS["lon",east],ANGLEUNIT["degree",0.0174532925199433]]'
)
EPSG_WKT1 = (
    'GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],'
    'UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4326"]]'
)
VERT_WKT = 'VERTCRS["h",VDATUM["v"],CS[vertical,1],AXIS["gravity-related height (H)",up,LENGTHUNIT["metre",1]]]'
COMPOUND_WKT = f'COMPOUNDCRS["c",{GEOG_WKT},{VERT_WKT}]'
BOUND_WKT = (
    f"BOUNDCRS[SOURCECRS[{GEOG_WKT}],"
    'TARGETCRS[GEOGCRS["t",DATUM["WGS 84",ELLIPSOID["s",6378137,298.257223563]]]],'
    'ABRIDGEDTRANSFORMATION["x",PARAMETER["X-axis translation",1],PARAMETER["Y-axis translation",2],'
    'PARAMETER["Z-axis translation",3]]]'
)
BASE_PROJ = (
    'BASEPROJCRS["bp",BASEGEOGCRS["b",DATUM["World Geodetic System 1984",'
    'ELLIPSOID["WGS 84",6378137,298.257223563]]],CONVERSION["c",METHOD["Transverse Mercator"]]]'
)
DERIVED_WKT = f'DERIVEDPROJCRS["dp",{BASE_PROJ},DERIVINGCONVERSION["dc",METHOD["Affine"]]]'
NOT_A_CRS = "expected a CRS, an EPSG integer code, or a CRS string (EPSG:NNNN / PROJ / WKT)"


def crs_error(fn, *args):
    with pytest.raises(CRSError) as exc:
        fn(*args)
    assert len(exc.value.args) == 1
    return str(exc.value)


def database_available():
    try:
        CRS.from_epsg(4326)
        return True
    except CRSError as e:
        assert str(e) == "other error"  # the failure of an unopenable database
        return False


HAVE_DATABASE = database_available()


def assert_epsg_lookup(fn, value, code):
    """With the CRS database the value resolves to the code; without it the lookup fails as the open does."""
    if HAVE_DATABASE:
        assert str(fn(value)) == f"EPSG:{code}"
    else:
        assert crs_error(fn, value) == "other error"


@pytest.mark.parametrize("value, code", [(4326, 4326), ("EPSG:4326", 4326), ("epsg:4326", 4326),
                                         ("  EPSG: 4326 ", 4326), ("EPSG:+4326", 4326)])
def test_epsg_forms_reach_the_database_lookup(value, code):
    if code == 1 and HAVE_DATABASE:
        pytest.skip("EPSG code 1 is no CRS")
    assert_epsg_lookup(CRS, value, code)
    assert_epsg_lookup(CRS.from_user_input, value, code)


def test_from_epsg_and_integer_index_objects():
    class Code:
        def __index__(self):
            return 4326

    assert_epsg_lookup(CRS.from_epsg, 4326, 4326)
    assert_epsg_lookup(CRS, Code(), 4326)
    with pytest.raises(OverflowError) as exc:
        CRS.from_epsg(-1)
    assert exc.value.__notes__ == ["while processing 'code'"]
    with pytest.raises(OverflowError):
        CRS.from_epsg(2**32)
    with pytest.raises(TypeError) as exc:
        CRS.from_epsg("4326")
    assert exc.value.__notes__ == ["while processing 'code'"]
    # A bool is an int to Python, but True is no code anyone means.
    with pytest.raises(TypeError) as exc:
        CRS.from_epsg(True)
    assert str(exc.value) == "expected an integer, not bool"
    assert exc.value.__notes__ == ["while processing 'code'"]


@pytest.mark.parametrize(
    "text",
    ["EPSG:", "EPSG:-4326", "EPSG:43 26", "EPSG:4294967296", "EPSG:4326a", "EPSG:+", " EPSG:x\n\"\\"],
)
def test_invalid_epsg_code_quotes_the_whole_argument(text):
    quoted = '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'
    assert crs_error(CRS, text) == f"invalid EPSG code: {quoted}"


@pytest.mark.parametrize("value, kind", [(4326.0, "float"), (b"EPSG:4326", "bytes"), (None, "NoneType"),
                                         ([4326], "list"), (True, "bool"), (False, "bool")])
def test_values_that_are_no_crs(value, kind):
    # A value of a type no CRS is given as names its type.
    assert crs_error(CRS, value) == NOT_A_CRS + ", not " + kind
    assert crs_error(CRS.from_user_input, value) == NOT_A_CRS + ", not " + kind


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


# An integer or a str is of a type a CRS is given as: the refusal says what is wrong with the value itself,
# where it said only what a CRS may be given as.
@pytest.mark.parametrize("value, message", [
    (-4326, "invalid EPSG code -4326: an EPSG code is not negative"),
    (-1, "invalid EPSG code -1: an EPSG code is not negative"),
    (-2**80, "invalid EPSG code -1208925819614629174706176: an EPSG code is not negative"),
    (Index(-5), "invalid EPSG code -5: an EPSG code is not negative"),
    (2**32, "invalid EPSG code 4294967296: out of range (an EPSG code is below 4294967296)"),
    (2**80, "invalid EPSG code 1208925819614629174706176: out of range (an EPSG code is below 4294967296)"),
    (10**50, "invalid EPSG code 1000000000000000000000000000000000000000... (51 characters): out of range (an "
             "EPSG code is below 4294967296)"),
    ("\ud800", "the CRS string is not valid UTF-8: a lone surrogate (U+D800) at position 0"),
    ("EPSG:4326\udfff", "the CRS string is not valid UTF-8: a lone surrogate (U+DFFF) at position 9"),
    ('GEOGCRS["\u00e9t\u00e9 \ud83d",DATUM["d",ELLIPSOID["e",6378137,300]]]',
     "the CRS string is not valid UTF-8: a lone surrogate (U+D83D) at position 13"),
])
def test_integers_and_texts_that_are_no_crs_say_what_is_wrong(value, message):
    assert crs_error(CRS, value) == message
    assert crs_error(CRS.from_user_input, value) == message
    with pytest.raises(CRSError) as exc:
        Transformer.from_crs(4326, value)
    assert str(exc.value) == message


@pytest.mark.parametrize("text", ["", "   ", "\u2003\t\n"])
def test_empty_text(text):
    assert crs_error(CRS, text) == "empty CRS string"
    assert crs_error(CRS.from_string, text) == "empty CRS string"


def test_dispatch_to_readers():
    # WKT keywords in any case go to the WKT reader; anything else to the PROJ-string reader.
    assert CRS("  " + GEOG_WKT + "\n").name == "My geographic"
    assert CRS(GEOG_WKT.replace("GEOGCRS", "geogcrs")).is_geographic
    assert CRS(EPSG_WKT1).is_geographic
    # DERIVEDPROJCRS goes to the WKT reader too (a northing-first CRS's own WKT is one).
    assert not CRS(DERIVED_WKT).is_projected
    assert not CRS.from_wkt(DERIVED_WKT).is_projected
    # "EPSG :4326" is not a code; short texts go to the PROJ-string reader.
    assert crs_error(CRS, "EPSG :4326") == (
        '"EPSG :4326" is read as a PROJ string and has no "+proj=": write "EPSG:4326"')
    assert crs_error(CRS, "abc").startswith('"abc" is read as a PROJ string and has no "+proj=": a CRS is given')
    assert CRS(LONLAT) == CRS.from_string("  " + LONLAT)


# WKT1's LOCAL_CS, among the keywords a WKT text begins with, is read as the engineering CRS it is (WKT2's
# ENGCRS), where it was refused as no CRS keyword the reader knew.
def test_a_local_cs_is_an_engineering_crs():
    local = CRS('LOCAL_CS["site grid",LOCAL_DATUM["site",32767],UNIT["metre",1],AXIS["X",EAST],AXIS["Y",NORTH]]')
    assert local.name == "site grid"
    assert not (local.is_geographic or local.is_projected or local.is_geocentric or local.is_vertical)
    assert local == CRS('ENGCRS["site grid",EDATUM["site"]]')
    assert crs_error(local.to_proj4) == 'an engineering CRS ("site grid") has no PROJ string'


def test_typed_constructors_take_text_as_is():
    assert crs_error(CRS.from_proj4, "EPSG:4326") == (
        '"EPSG:4326" is read as a PROJ string and has no "+proj=": it is an EPSG code, not a PROJ string '
        "(CRS() and CRS.from_epsg() read it)")
    assert crs_error(CRS.from_proj4, " " + GEOG_WKT).endswith(
        'has no "+proj=": it is WKT, not a PROJ string (CRS() and CRS.from_wkt() read it)')
    assert crs_error(CRS.from_wkt, LONLAT) == (
        'WKT: the text begins with "+", as a PROJ string does, not with a CRS keyword')
    assert CRS.from_proj4(LONLAT).is_geographic
    with pytest.raises(TypeError) as exc:
        CRS.from_string(4326)
    assert exc.value.__notes__ == ["while processing 'value'"]
    with pytest.raises(TypeError):
        CRS.from_wkt(None)


def test_crs_argument_is_copied():
    a = CRS(UTM32)
    b = CRS(a)
    assert a is not b
    assert str(a) == str(b) and a.to_wkt() == b.to_wkt()


@pytest.mark.parametrize(
    "definition, kinds, datum, ellipsoid, axes",
    [
        (LONLAT, "geographic", "WGS84", "WGS84", 2),
        ("+proj=geocent +datum=WGS84", "geocentric", "WGS84", "WGS84", 3),
        (UTM32, "projected", "WGS84", "WGS84", 2),
        (DERIVED_WKT, "", "World Geodetic System 1984", "WGS84", None),
        (VERT_WKT, "vertical", None, None, 1),
        (COMPOUND_WKT, "compound", None, None, 3),
        # A bound CRS is its source (with the shift): its kind, datum and axes are the source's.
        (BOUND_WKT, "geographic", "D", "GRS80", 2),
    ],
)
def test_kind_getters(definition, kinds, datum, ellipsoid, axes):
    crs = CRS.from_wkt(definition) if definition.startswith("DERIVED") else CRS(definition)
    for kind in ("geographic", "geocentric", "projected", "vertical", "compound"):
        assert getattr(crs, f"is_{kind}") is (kind == kinds)
    assert crs.datum_name == datum
    if ellipsoid is None:
        assert crs.ellipsoid is None
    else:
        assert crs.ellipsoid.name == ellipsoid
    if axes is not None:
        assert len(crs.axis_info) == axes


def test_names_and_display_text():
    plain = CRS("+proj=longlat +ellps=GRS80")
    assert plain.name is None
    assert str(plain) == "+proj=longlat +ellps=GRS80 +no_defs +type=crs"
    assert repr(plain) == 'CRS("+proj=longlat +ellps=GRS80 +no_defs +type=crs")'
    named = CRS(GEOG_WKT)
    assert named.name == "My geographic"
    assert str(named) == "My geographic"
    assert repr(CRS(GEOG_WKT.replace("My geographic", 'a ""q""\\'))) == 'CRS("a \\"q\\"\\\\")'
    stamped = CRS(EPSG_WKT1)
    assert str(stamped) == "EPSG:4326"
    assert repr(stamped) == 'CRS("EPSG:4326")'


# A geocentric CRS's shift to WGS 84 is written with it: read back from its text, it shifts X, Y and Z as
# the CRS does (the translations alone here).
def test_a_geocentric_crs_writes_its_shift():
    crs = CRS("+proj=geocent +ellps=intl +towgs84=100,200,300")
    assert crs.to_proj4() == "+proj=geocent +ellps=intl +towgs84=100,200,300 +units=m +no_defs +type=crs"
    for c in (crs, CRS(crs.to_proj4())):
        assert Transformer.from_crs(c, 4978).transform(4e6, 1e6, 4e6) == (4000100.0, 1000200.0, 4000300.0)


def test_writers():
    crs = CRS(LONLAT)
    assert crs.to_proj4() == LONLAT
    wkt = crs.to_wkt()
    assert wkt.startswith("GEOGCRS[")
    assert crs.to_wkt(version=None, pretty=True) == wkt
    assert crs.to_wkt("WKT2_2019") == crs.to_wkt("wkt2_2018") == wkt
    np = pytest.importorskip("numpy")
    assert crs.to_wkt(pretty=np.bool_(True)) == wkt
    for kw in ({"pretty": 1}, {"pretty": None}, {"version": 2}):
        with pytest.raises(TypeError) as exc:
            crs.to_wkt(**kw)
        assert exc.value.__notes__ == [f"while processing '{next(iter(kw))}'"]
    # A compound CRS has none: a PROJ string's heights are ellipsoidal.
    with pytest.raises(CRSError, match='the compound CRS "c" has no PROJ string'):
        CRS(COMPOUND_WKT).to_proj4()
    assert CRS(CRS(LONLAT).to_wkt()) == crs


# to_wkt writes the version it is asked for, or refuses it: it wrote WKT2:2019 whatever version was named,
# which a program that reads only the version it asked for takes as something else, or not at all.
WKT_ROOTS = {  # code: (WKT2:2019, WKT2:2015, WKT1)
    4326: ("GEOGCRS[", "GEODCRS[", "GEOGCS["),
    4978: ("GEODCRS[", "GEODCRS[", "GEOCCS["),
    32632: ("PROJCRS[", "PROJCRS[", "PROJCS["),
    5703: ("VERTCRS[", "VERTCRS[", "VERT_CS["),
    7405: ("COMPOUNDCRS[", "COMPOUNDCRS[", "COMPD_CS["),
}


@pytest.mark.parametrize("code", sorted(WKT_ROOTS))
def test_to_wkt_writes_the_version_asked_for(code):
    crs = CRS.from_epsg(code)
    for version, root in zip(("WKT2_2019", "WKT2_2015", "WKT1_GDAL"), WKT_ROOTS[code]):
        for name in (version, version.lower()):
            text = crs.to_wkt(name)
            assert text.startswith(root), (name, text[:40])
            assert CRS(text) == crs
    assert crs.to_wkt("WKT2_2018") == crs.to_wkt() == crs.to_wkt(None)
    for unknown in ("WKT1_ESRI", "WKT2", "WKT2_2019_SIMPLIFIED", "", "WKT3"):
        with pytest.raises(CRSError, match="unknown WKT version"):
            crs.to_wkt(unknown)


def test_wkt1_refuses_what_it_has_no_element_for():
    time = CRS('TIMECRS["GPS time",TDATUM["Time origin",TIMEORIGIN["1980-01-06"]],CS[TemporalCount,1],'
               'AXIS["time (T)",future,TIMEUNIT["day",86400]]]')
    assert time.to_wkt().startswith("TIMECRS[")
    with pytest.raises(CRSError, match="WKT1 has no element for a temporal CRS"):
        time.to_wkt("WKT1_GDAL")


# A TIMECRS states its unit inside its AXIS in WKT2:2019 and beside it in WKT2:2015: both are read, where
# the unit inside the AXIS was passed over for the year.
@pytest.mark.parametrize("unit", ['AXIS["time (T)",future,TIMEUNIT["day",86400]]',
                                  'AXIS["time (T)",future],TIMEUNIT["day",86400]'])
def test_a_time_crs_reads_its_unit_where_it_stands(unit):
    text = f'TIMECRS["GPS time",TDATUM["Time origin",TIMEORIGIN["1980-01-06"]],CS[TemporalCount,1],{unit}]'
    crs = CRS(text)
    assert 'TIMEUNIT["day"' in crs.to_wkt()
    years = CRS(text.replace('TIMEUNIT["day",86400]', 'TIMEUNIT["year",31556925.445]'))
    assert crs != years and crs == CRS(crs.to_wkt())


def test_to_epsg():
    stamped = CRS(EPSG_WKT1)
    assert stamped.to_epsg() == 4326
    assert stamped.to_epsg(min_confidence=101) == 4326
    # Identification needs the database: the datum the string names makes it WGS 84 with 80.
    assert CRS(LONLAT).to_epsg() == (4326 if HAVE_DATABASE else None)
    assert CRS(LONLAT).to_epsg(80) == (4326 if HAVE_DATABASE else None)
    assert CRS(LONLAT).to_epsg(81) is None
    with pytest.raises(OverflowError) as exc:
        stamped.to_epsg(2**31)
    assert exc.value.__notes__ == ["while processing 'min_confidence'"]
    with pytest.raises(TypeError):
        stamped.to_epsg(None)
    with pytest.raises(TypeError):
        stamped.to_epsg(70.0)


def test_area_of_use_needs_a_stamped_code_and_the_database():
    assert CRS(GEOG_WKT).area_of_use is None
    area = CRS(EPSG_WKT1).area_of_use
    if HAVE_DATABASE:
        assert len(area) == 4 and all(type(v) is float for v in area)
    else:
        assert area is None


def test_equality():
    a = CRS(UTM32)
    b = CRS("+proj=utm +zone=32 +datum=WGS84 +units=m")
    assert a == b and not (a != b)
    assert a == CRS(a.to_wkt()) == CRS(a.to_wkt("WKT1_GDAL"))
    assert CRS(LONLAT) != a
    # Projected CRSs compare their conversion parameters and linear units too.
    assert CRS("+proj=utm +zone=31 +datum=WGS84") != CRS("+proj=utm +zone=32 +datum=WGS84")
    for other in ("+proj=utm +zone=32 +south +datum=WGS84", "+proj=utm +zone=32 +datum=WGS84 +units=ft",
                  "+proj=utm +zone=32 +datum=WGS84 +units=us-ft"):
        assert a != CRS(other) and not (a == CRS(other))
    tm = CRS("+proj=tmerc +lon_0=9.5 +k=0.9996 +x_0=500000 +ellps=GRS80")
    assert tm == CRS("+proj=tmerc +lat_0=0 +lon_0=9d30' +k_0=0.9996 +x_0=500000.000001 +ellps=GRS80")
    assert tm != CRS("+proj=tmerc +lon_0=9.5 +k=0.9996 +x_0=500000.001 +ellps=GRS80")
    assert CRS("+proj=longlat +ellps=WGS84") == CRS("+proj=longlat +a=6378137.0004 +rf=298.257223563")
    assert CRS("+proj=longlat +ellps=GRS80") != CRS(LONLAT)  # eccentricities differ by more than 1e-11
    assert CRS("+proj=longlat +ellps=intl") != CRS(LONLAT)
    assert CRS(COMPOUND_WKT) == CRS(COMPOUND_WKT.replace('"c"', '"other"'))
    derived = CRS.from_wkt(DERIVED_WKT)
    assert derived == CRS.from_wkt(DERIVED_WKT)
    assert derived != CRS.from_wkt(DERIVED_WKT.replace('"Affine"', '"axisswap"'))
    # Its deriving conversion is no operation: transformed as its base, its points came out in radians.
    with pytest.raises(ProjError, match='"dp" derives its coordinates by the method "Affine", which no operation'):
        Transformer.from_crs(4326, derived)
    assert (a == "x") is False and (a != 4326) is True
    with pytest.raises(TypeError):
        a < b
    with pytest.raises(TypeError):
        hash(a)


@pytest.mark.parametrize("text", [
    "+proj=utm +zone=59 +south +ellps=GRS80 +units=us-ft",
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy",
    "+proj=lcc +lat_1=49 +lat_2=44 +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 +ellps=GRS80",
    "+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +k=1 +x_0=0 +y_0=0 +datum=WGS84",
    "+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=37.5 +lon_0=-96 +ellps=GRS80 +units=ft",
    "+proj=omerc +lat_0=4 +lonc=102.25 +alpha=323.0257905 +k=0.99984 +x_0=804670.24 +ellps=evrstSS",
    "+proj=tmerc +lon_0=3 +ellps=GRS80 +pm=paris +to_meter=0.201166195164",
])
def test_projected_crs_equals_itself_written_and_read_back(text):
    # Equality compares parameters and units, so the writers must keep them and the readers restore them.
    crs = CRS(text)
    for written in (crs.to_wkt(), crs.to_wkt("WKT1_GDAL"), crs.to_proj4()):
        assert CRS(written) == crs, written


def test_argument_errors():
    with pytest.raises(TypeError) as exc:
        CRS()
    assert str(exc.value) == "CRS.__new__() missing 1 required positional argument: 'definition'"
    with pytest.raises(TypeError) as exc:
        CRS.from_epsg(code=1, other=2)
    assert str(exc.value) == "CRS.from_epsg() got an unexpected keyword argument 'other'"
    with pytest.raises(TypeError) as exc:
        CRS(LONLAT).to_wkt(None, False, 3)
    assert str(exc.value) == "CRS.to_wkt() takes from 0 to 2 positional arguments but 3 were given"


def test_docstrings():
    assert CRS.__text_signature__ == "(definition)"
    assert CRS.from_epsg.__doc__ == "Looks up a CRS by EPSG code."
    assert CRS.to_wkt.__text_signature__ == "($self, version=None, pretty=False)"
    assert CRS.to_epsg.__text_signature__ == "($self, min_confidence=70)"
    assert CRS.name.__doc__ == "The CRS name, or `None` if unnamed."
    assert meridra.CRS.area_of_use.__doc__ == (
        "The CRS area of use as `(west, south, east, north)` degrees, if known."
    )


@pytest.mark.parametrize("text, shown", [
    ("EPSG:x\u0301", '"EPSG:x\\u{301}"'),  # a combining mark would fuse with the quote
    ("EPSG:\x07\x00\t\r", '"EPSG:\\u{7}\\0\\t\\r"'),
    ("EPSG:\u200b\u00e9\U0001f30d", '"EPSG:\\u{200b}\u00e9\U0001f30d"'),
])
def test_quoted_form_in_messages(text, shown):
    assert crs_error(CRS, text) == f"invalid EPSG code: {shown}"

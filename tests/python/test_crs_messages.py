"""A CRS text that is refused says what it was taken for, what is wrong with it, and what to write instead."""
import pytest

from meridra import CRS, CRSError, Transformer

WKT1 = (
    'GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],'
    'UNIT["degree",0.0174532925199433]]'
)
BOM = "\ufeff"
NO_PROJ = ' is read as a PROJ string and has no "+proj=": '
GENERAL = ('a CRS is given as "EPSG:NNNN", as WKT (beginning with a keyword such as GEOGCRS, PROJCRS, GEOGCS or '
           'PROJCS) or as a PROJ string ("+proj=...")')


def message(*args, fn=CRS):
    with pytest.raises(CRSError) as exc:
        fn(*args)
    return str(exc.value)


@pytest.mark.parametrize("text, expected", [
    ("4326", '"4326"' + NO_PROJ + 'an EPSG code is written "EPSG:4326" or given as the integer 4326'),
    (" 27700 ", '"27700"' + NO_PROJ + 'an EPSG code is written "EPSG:27700" or given as the integer 27700'),
    ("urn:ogc:def:crs:EPSG::4326", '"urn:ogc:def:crs:EPSG::4326"' + NO_PROJ + 'URNs are not read: write "EPSG:4326"'),
    ("urn:ogc:def:crs:EPSG:9.8.15:2056",
     '"urn:ogc:def:crs:EPSG:9.8.15:2056"' + NO_PROJ + 'URNs are not read: write "EPSG:2056"'),
    ("urn:ogc:def:crs:OGC:1.3:CRS84", '"urn:ogc:def:crs:OGC:1.3:CRS84"' + NO_PROJ +
     'URNs are not read; OGC:CRS84 is WGS 84 with longitude first: "EPSG:4326" with always_xy=True gives that order'),
    # OGC's CRS URLs (and GML's older one) are told what to write, where "http" was taken for an authority.
    ("http://www.opengis.net/def/crs/EPSG/0/4326",
     '"http://www.opengis.net/def/crs/EPSG/0/4326"' + NO_PROJ + 'URLs are not read: write "EPSG:4326"'),
    ("https://www.opengis.net/def/crs/EPSG/9.9.1/2056",
     '"https://www.opengis.net/def/crs/EPSG/9.9.1/2056"' + NO_PROJ + 'URLs are not read: write "EPSG:2056"'),
    ("http://www.opengis.net/def/crs/OGC/1.3/CRS84", '"http://www.opengis.net/def/crs/OGC/1.3/CRS84"' + NO_PROJ +
     'URLs are not read; OGC:CRS84 is WGS 84 with longitude first: "EPSG:4326" with always_xy=True gives that order'),
    ("http://www.opengis.net/gml/srs/epsg.xml#27700",
     '"http://www.opengis.net/gml/srs/epsg.xml#27700"' + NO_PROJ + 'URLs are not read: write "EPSG:27700"'),
    ("http://example.com/crs/wgs84", '"http://example.com/crs/wgs84"' + NO_PROJ +
     'URLs are not read; only EPSG codes are known, written "EPSG:NNNN"'),
    ("OGC:CRS84", '"OGC:CRS84"' + NO_PROJ +
     'OGC:CRS84 is WGS 84 with longitude first: "EPSG:4326" with always_xy=True gives that order'),
    ("ESRI:102100", '"ESRI:102100"' + NO_PROJ +
     'the authority "ESRI" is not known: only EPSG codes are read, written "EPSG:NNNN"'),
    ("EPSG :4326", '"EPSG :4326"' + NO_PROJ + 'write "EPSG:4326"'),
    ("WGS84", '"WGS84"' + NO_PROJ + GENERAL + "; CRS names are not looked up"),
    ("ETRS89 / UTM zone 32N", '"ETRS89 / UTM zone 32N"' + NO_PROJ + GENERAL + "; CRS names are not looked up"),
    ("+init=epsg:4326", '"+init=epsg:4326"' + NO_PROJ + '"+init=" files are not read: write "EPSG:4326"'),
    ("+init=IGNF:LAMB93", '"+init=IGNF:LAMB93"' + NO_PROJ + '"+init=" files are not read'),
    ('{"type": "GeographicCRS", "name": "WGS 84"}', '"{\\"type\\": \\"GeographicCRS\\", \\"name\\": \\"WGS 84\\"}"'
     + NO_PROJ + 'PROJJSON (a JSON text) is not read: give the CRS as "EPSG:NNNN", WKT or a PROJ string'),
    ("+ellps=GRS80 +units=m", '"+ellps=GRS80 +units=m"' + NO_PROJ + GENERAL),
    # Long texts are cut short.
    ("x" * 70, '"' + "x" * 60 + '"...' + NO_PROJ + GENERAL + "; CRS names are not looked up"),
    # A blank after "=" makes the next parameter the method's name.
    ("+proj= +ellps=GRS80", '"+proj= +ellps=GRS80" is read as a PROJ string, and its "+proj=" names no method '
                            '("+ellps=GRS80" is the next parameter)'),
    ("+ellps=GRS80 +proj=", '"+ellps=GRS80 +proj=" is read as a PROJ string, and its "+proj=" names no method'),
])
def test_texts_that_are_no_crs_say_what_they_were_taken_for(text, expected):
    assert message(text) == expected
    # The same text in a transformer fails the same way.
    assert message(text, 4326, fn=Transformer.from_crs) == expected


@pytest.mark.parametrize("text, expected", [
    # Truncated: the open bracket is named with the place it was opened at (characters from the start).
    (WKT1[:60], f'WKT: the text ends inside SPHEROID[ (opened at character {WKT1.index("SPHEROID")}), before its "]"'),
    (WKT1[:-1], 'WKT: the text ends inside GEOGCS[ (opened at character 0), before its "]"'),
    (WKT1.replace("6378137,", "6378137 "), 'WKT: expected "," or "]" in SPHEROID[ (opened at character 33), '
                                            f"found a number at character {WKT1.index('298.257')}"),
    (WKT1.replace('PRIMEM["Greenwich",0],', 'PRIMEM["Greenwich",0];'),
     f'WKT: unexpected character ";" at character {WKT1.index(",UNIT")}'),
    (WKT1.replace("SPHEROID", "SPHERE"), 'WKT: DATUM "WGS_1984" has no SPHEROID'),
    ('PROJCS["x",GEOGCS' + WKT1[6:] + "]", "WKT: PROJCS has no PROJECTION"),
    ('COMPOUNDCRS["c",' + WKT1 + ',VERTICALCRS["h"]]', "WKT: COMPOUNDCRS holds VERTICALCRS[, which is no CRS the "
                                                       "reader knows"),
])
def test_wkt_that_does_not_read_names_the_keyword_and_the_place(text, expected):
    assert message(text) == expected
    assert message(text, fn=CRS.from_wkt) == expected


def test_the_places_count_characters_as_python_does():
    bad = WKT1.replace('"WGS 84"', '"WGS 84 \u00e9\u00e9"', 1).replace("6378137,", "6378137 ")
    place = bad.index("298.257223563")
    assert message(bad).endswith(f"found a number at character {place}")


def test_a_leading_byte_order_mark_is_skipped():
    plain = CRS(WKT1)
    for text in (BOM + WKT1, BOM + "\n" + WKT1 + "\r\n", "  " + BOM + WKT1):
        assert CRS(text) == plain
        assert CRS.from_user_input(text) == plain
    assert CRS.from_wkt(BOM + WKT1) == plain
    lonlat = "+proj=longlat +datum=WGS84 +type=crs"
    assert CRS(BOM + lonlat) == CRS(lonlat) == CRS.from_proj4(BOM + lonlat)
    assert CRS(BOM + "EPSG:4326") == CRS(4326)
    # A mark inside the text is no mark to skip.
    assert message("EPSG:" + BOM + "4326") == 'invalid EPSG code: "EPSG:\\u{feff}4326"'


@pytest.mark.parametrize("text", ["EPSG:4326", "epsg:4326", "  EPSG: 4326 ", "EPSG:+4326", BOM + "EPSG:4326"])
def test_epsg_code_forms_that_are_read(text):
    assert CRS(text).to_epsg() == 4326


def test_texts_given_to_the_wrong_reader():
    assert message(WKT1, fn=CRS.from_proj4).endswith(
        NO_PROJ + "it is WKT, not a PROJ string (CRS() and CRS.from_wkt() read it)")
    assert message("EPSG:4326", fn=CRS.from_proj4) == (
        '"EPSG:4326"' + NO_PROJ + "it is an EPSG code, not a PROJ string (CRS() and CRS.from_epsg() read it)")
    assert message("+proj=longlat +datum=WGS84", fn=CRS.from_wkt) == (
        'WKT: the text begins with "+", as a PROJ string does, not with a CRS keyword')
    # WKT under a keyword that does not start a WKT text goes to the PROJ-string reader, which says so.
    derived = message('PROJECTEDCRS["p"]')
    assert derived.startswith('"PROJECTEDCRS[\\"p\\"]"' + NO_PROJ + "a text is read as WKT when it begins with "
                              "one of GEOGCRS, GEODCRS, PROJCRS,")
    assert derived.endswith("; PROJECTEDCRS is not among them (CRS.from_wkt() reads it as WKT)")


def test_crs_kinds_without_a_proj_string_say_so():
    assert message(fn=CRS(5701).to_proj4) == (
        'a vertical CRS ("ODN height") has no PROJ string: a PROJ string\'s heights are ellipsoidal; write its WKT '
        "or its EPSG code")
    engineering = CRS('ENGCRS["site grid",EDATUM["d"]]')
    assert message(fn=engineering.to_proj4) == 'an engineering CRS ("site grid") has no PROJ string'


@pytest.mark.parametrize("text, expected", [
    ("+proj=longlat +ellps=foo", 'PROJ string: "+ellps=foo" names no ellipsoid the reader knows'),
    ("+proj=longlat +datum=foo", 'PROJ string: "+datum=foo" names no datum the reader knows'),
    ("+proj=longlat +ellps=GRS80 +datum=foo", 'PROJ string: "+datum=foo" names no datum the reader knows'),
    ("+proj=longlat +R=-1", 'PROJ string: "+R=-1" is no sphere\'s radius: it must be a finite number greater than 0'),
    ("+proj=longlat +a=6378137 +b=7000000", 'PROJ string: "+b=7000000" is no semi-minor axis: it must be greater '
                                            "than 0 and at most the semi-major axis, 6378137"),
    ("+proj=utm +zone=32 +units=furlong", 'Invalid CRS definition: "+units=furlong" names no built-in linear unit'),
])
def test_proj_string_parameters_that_cannot_be_used_are_named(text, expected):
    assert message(text) == expected


PAIR = " is read as an EPSG code, and a code names one CRS: "
JOINS = "a compound CRS joins a horizontal CRS and a vertical one, and "


@pytest.mark.parametrize("text, expected", [
    # The dataset's own compound CRS of the two (EPSG:9707 and 7405 are made of exactly these).
    ("EPSG:4326+5773", "the compound CRS of EPSG:4326 and EPSG:5773 is EPSG:9707 (WGS 84 + EGM96 height): "
                       'write "EPSG:9707"'),
    (" epsg: 27700 + 5701", "the compound CRS of EPSG:27700 and EPSG:5701 is EPSG:7405 (OSGB36 / British National "
                            'Grid + ODN height): write "EPSG:7405"'),
    # None in the dataset: a compound WKT text of the two is read.
    ("EPSG:6428+6360", "the EPSG dataset has no compound CRS of EPSG:6428 (NAD83(2011) / Colorado Central (ftUS)) "
                       "and EPSG:6360 (NAVD88 height (ftUS)); write one COMPOUNDCRS (WKT2) or COMPD_CS (WKT1) text "
                       "that holds the WKT of each, as to_wkt() writes it"),
    # Two codes that make no compound CRS say why.
    ("EPSG:4326+4326", JOINS + "EPSG:4326 (WGS 84) is no vertical CRS"),
    ("EPSG:5701+27700", JOINS + "EPSG:5701 (ODN height) is no horizontal CRS"),
    ("EPSG:27700+7405", JOINS + "EPSG:7405 (OSGB36 / British National Grid + ODN height) is no vertical CRS"),
    ("EPSG:99999+5701", "EPSG:99999 is not in the EPSG dataset"),
])
def test_a_horizontal_and_a_vertical_code_joined_by_plus_name_what_is_read(text, expected):
    for fn in (CRS, lambda t: Transformer.from_crs(t, 4979)):
        got = message(text, fn=fn)
        assert got.startswith(f'"{text}"' + PAIR + expected), got


def test_what_the_code_pair_message_asks_for_is_read():
    assert CRS("EPSG:9707").name == "WGS 84 + EGM96 height"
    assert CRS("EPSG:9707").is_compound
    horizontal, vertical = CRS("EPSG:6428"), CRS("EPSG:6360")
    both = CRS(f'COMPOUNDCRS["NAD83(2011) / Colorado Central (ftUS) + NAVD88 height (ftUS)",'
               f"{horizontal.to_wkt()},{vertical.to_wkt()}]")
    assert both.is_compound
    # A US state plane grid states easting first (EPSG coordinate system 4497).
    assert [a.direction for a in both.axis_info] == ["east", "north", "up"]
    assert [a.unit_name for a in both.axis_info] == ["US survey foot"] * 3

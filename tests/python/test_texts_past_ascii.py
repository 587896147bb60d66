"""Texts with characters past ASCII (the degree signs of an area of use, the accents of a name, characters
of three and four bytes), which the module hands to its reader in UTF-8 of its own making: each reads as
the same text with the characters replaced by ASCII ones does, keeps the characters as they were given,
and is identified as its code by a transformer's build toward it, given for the first time in the process
or again, placing points where the code's transformer places them."""
import itertools
import random
import re

import pytest

from meridra import CRS, Transformer

# Codes whose WKT2 holds characters past ASCII: degree signs in the area of use (the UTM zones, the Gauss-
# Krüger and Lambert zones), accents in names and areas (France's, the LAEA Europe's "Türkiye").
CODES = [25832, 2154, 32633, 3035, 27700, 31467, 25833, 32631, 32733, 2056, 3067, 4326, 4258, 5514, 21781]
POINTS = [(47.0, 8.0), (50.5, 3.0), (45.0, 15.0)]

_fresh = itertools.count(1)


def first_time(text):
    """The text in a form the process has not been given: spaces after its first comma outside a quoted
    text (a name such as "ETRS89 / TM35FIN(E,N)" holds one)."""
    at = next(m.end() for m in re.finditer(r'"(?:[^"]|"")*"|,', text) if m.group() == ",")
    return text[:at] + " " * next(_fresh) + text[at:]


def ascii_twin(text):
    return "".join(c if ord(c) < 128 else "?" for c in text)


def without_identifiers(text):
    return re.sub(r",\s*ID\[[^\]]*\]", "", text)


@pytest.mark.parametrize("code", CODES)
def test_a_text_past_ascii_reads_as_its_ascii_twin_and_keeps_its_characters(code):
    wkt2 = CRS.from_epsg(code).to_wkt()
    for text in (wkt2, without_identifiers(wkt2)):
        twin = ascii_twin(text)
        read, read_twin = CRS(first_time(text)), CRS(twin)
        assert read.to_epsg() == read_twin.to_epsg() == code
        assert read.to_proj4() == read_twin.to_proj4()
        assert read == read_twin == CRS.from_epsg(code)
        # The characters come back as they were given, the twin's where the twin has them.
        written = read.to_wkt()
        assert ascii_twin(written) == read_twin.to_wkt()
        assert set(c for c in written if ord(c) >= 128) == set(c for c in text if ord(c) >= 128)


@pytest.mark.parametrize("code", [c for c in CODES if c not in (4326, 4258)])
def test_a_transformer_toward_a_text_past_ascii_is_the_codes(code):
    text = without_identifiers(CRS.from_epsg(code).to_wkt())
    by_code = Transformer.from_crs(4326, code, always_xy=True)
    expected = [by_code.transform(lon, lat) for lat, lon in POINTS]
    # The first build toward the text, a second toward the same (kept then) and one toward a text the
    # process has not seen: each identifies the text as the code and places the points as its transformer.
    fresh = first_time(text)
    for given in (fresh, fresh, fresh, first_time(text)):
        t = Transformer.from_crs(4326, given, always_xy=True)
        assert t.target_crs.to_epsg() == code
        assert [t.transform(lon, lat) for lat, lon in POINTS] == expected


@pytest.mark.parametrize("name", ["Zone \u00e9t\u00e9", "\u6771\u4eac \u30be\u30fc\u30f3", "Zone \U0001f600 x",
                                  "\u00b0\u0800\uffff\U00010000\U0010ffff"])
def test_names_of_two_three_and_four_bytes_come_back_as_given(name):
    text = CRS.from_epsg(32633).to_wkt().replace('"WGS 84 / UTM zone 33N"', '"' + name + '"', 1)
    crs = CRS(first_time(text))
    assert crs.name == name
    assert '"' + name + '"' in crs.to_wkt()
    t = Transformer.from_crs(4326, first_time(text), always_xy=True)
    assert t.target_crs.name == name


def test_a_lone_surrogate_is_refused_as_before():
    text = CRS.from_epsg(32633).to_wkt().replace("WGS 84 / UTM zone 33N", "Zone \ud800", 1)
    with pytest.raises(Exception) as crs_error:
        CRS(text)
    with pytest.raises(Exception) as build_error:
        Transformer.from_crs(4326, text, always_xy=True)
    assert type(crs_error.value).__name__ == type(build_error.value).__name__ == "CRSError"


# Code points of each width of UTF-8, and of each width Python keeps a str in: ASCII, the rest of Latin-1
# (a str of one byte a character), two-byte ones past it, three-byte ones outside the surrogates, four-byte
# ones.
RANGES = [(0x20, 0x7E), (0x80, 0xFF), (0x100, 0x7FF), (0x800, 0xD7FF), (0xE000, 0xFFFF), (0x10000, 0x10FFFF)]


def random_names():
    rng = random.Random(20261216)
    for widest in range(len(RANGES)):
        for length in (1, 15, 16, 17, 40, 300):
            chars = [chr(rng.randint(*RANGES[rng.randrange(widest + 1)])) for _ in range(length)]
            chars[rng.randrange(length)] = chr(rng.randint(*RANGES[widest]))  # one of the widest at least
            yield pytest.param("".join(chars).replace('"', "q"), id=f"{RANGES[widest][1]:x}-{length}")


@pytest.mark.parametrize("name", list(random_names()))
def test_random_names_of_each_width_read_as_python_encodes_them(name):
    wkt = CRS.from_epsg(32633).to_wkt()
    text = wkt.replace('"WGS 84 / UTM zone 33N"', '"' + name + '"', 1)
    crs = CRS(first_time(text))
    assert crs.name.encode("utf-8") == name.encode("utf-8")
    # The name, and a scope after it that starts with Latin-1 characters, at every place of a run of sixteen.
    for pad in range(17):
        scope = "\u00e9" * pad + "Navigation"
        read = CRS(first_time(text.replace('"Navigation', '"' + scope, 1)))
        assert read.name == name
        assert '"' + scope in read.to_wkt()

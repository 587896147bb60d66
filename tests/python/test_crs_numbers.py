"""Numbers that do not read never become other numbers, and every CRS that reads writes text that reads."""
import random

import pytest

from meridra import CRS, CRSError, ProjError, Transformer

GEOGCS = ('GEOGCS["g",DATUM["d",SPHEROID["s",6378137,{rf}]],PRIMEM["Greenwich",{pm}],'
          'UNIT["degree",0.0174532925199433]]')


@pytest.mark.parametrize("wkt, found", [
    (GEOGCS.format(rf="abc", pm=0), "SPHEROID, found abc"),  # was a sphere
    (GEOGCS.format(rf=300, pm="inf"), "PRIMEM, found inf"),  # was Greenwich
    (GEOGCS.format(rf=300, pm='"2.5"'), 'PRIMEM, found "2.5"'),
    (GEOGCS.format(rf="1e999", pm=0), None),
])
def test_wkt_numbers_that_are_not_numbers(wkt, found):
    with pytest.raises(CRSError) as err:
        CRS(wkt)
    message = str(err.value)
    assert message.startswith("Invalid CRS definition: WKT number ")
    assert message.endswith(found if found else "out of range: 1e999")


PROJCS_UTM31 = ('PROJCS["p",' + GEOGCS.format(rf=298.257223563, pm=0) + ',PROJECTION["Transverse_Mercator"],'
                'PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],'
                'PARAMETER["false_easting",500000],UNIT["metre",{size}]]')


@pytest.mark.parametrize("wkt, found", [
    (PROJCS_UTM31.format(size=0), "UNIT, found 0"),  # the false easting became 0 m and +to_meter=0
    (PROJCS_UTM31.format(size=-1), "UNIT, found -1"),
    (GEOGCS.format(rf=300, pm=0).replace("0.0174532925199433", "0"), "UNIT, found 0"),
])
def test_wkt_unit_sizes_must_be_above_zero(wkt, found):
    with pytest.raises(CRSError, match="WKT unit size must be a finite number above 0 in " + found):
        CRS(wkt)


@pytest.mark.parametrize("text, crs_message, step_message", [
    ("+proj=tmerc +lon_0=abc +ellps=GRS80", 'PROJ string: "+lon_0=abc" is not a finite number',
     '"+lon_0=abc" does not read as a finite number'),
    ("+proj=tmerc +lat_0=-1e999 +ellps=GRS80", 'PROJ string: "+lat_0=-1e999" is not a finite number',
     '"+lat_0=-1e999" does not read as a finite number'),
    ("+proj=longlat +ellps=GRS80 +pm=3e333w",
     'PROJ string: "+pm=3e333w" is neither a prime meridian\'s name nor a finite angle',
     '"+pm=3e333w" is neither a prime meridian\'s name nor a finite angle'),
    ("+proj=longlat +ellps=GRS80 +pm=Paris",
     'PROJ string: "+pm=Paris" is neither a prime meridian\'s name nor a finite angle',
     '"+pm=Paris" is neither a prime meridian\'s name nor a finite angle'),
    ("+proj=longlat +a=6378137 +rf=abc", 'PROJ string: "+rf=abc" is not a finite number',
     '"+rf=abc" does not read as a finite number'),
    ("+proj=tmerc +ellps=GRS80 +towgs84=1,2,3e999",
     'PROJ string: "+towgs84=1,2,3e999" is not a list of 3 or 7 finite numbers',
     "one of the operation parameters has an illegal value"),
])
def test_operation_parameters_that_do_not_read(text, crs_message, step_message):
    # Refused by the CRS reader and by the operation compiler (kind 3) alike, each naming the parameter.
    with pytest.raises(CRSError) as exc:
        CRS(text)
    assert str(exc.value) == crs_message
    with pytest.raises(ProjError) as exc:
        Transformer.from_pipeline(text)
    assert str(exc.value) == step_message


# An operation that is no projection, taken as a CRS, holds its numbers as written: one that is not finite
# (alone or in a list) made a CRS that placed every point nowhere and was not equal to itself, where a
# projection's "+k=inf" was refused. Each is refused by name; the same text as an operation is not a CRS.
@pytest.mark.parametrize("text, written", [
    ("+proj=affine +xoff=inf", "+xoff=inf"),
    ("+proj=affine +xoff=1 +s11=-inf", "+s11=-inf"),
    ("+proj=helmert +x=1 +y=2 +z=3 +s=NaN", "+s=NaN"),
    ("+proj=affine +yoff=1e999", "+yoff=1e999"),
    ("+proj=horner +ellps=intl +fwd_c=1,inf", "+fwd_c=1,inf"),
])
def test_a_crs_of_an_operation_refuses_numbers_that_are_not_finite(text, written):
    with pytest.raises(CRSError) as exc:
        CRS(text)
    assert str(exc.value) == f'PROJ string: "{written}" is not a finite number'


def test_a_crs_of_an_operation_with_finite_numbers_is_itself():
    crs = CRS("+proj=affine +xoff=1 +s11=2")
    assert crs == CRS("+proj=affine +xoff=1 +s11=2")


def test_leading_number_followed_by_text_keeps_its_reading_in_a_step_only():
    # An operation's step takes the leading number, as operation texts always have; a CRS keeps its text
    # and would write "9abc" back, so it refuses it by name (it took the 9, as it took 46.95 of "46.95x").
    t = Transformer.from_pipeline("+proj=tmerc +lon_0=9abc +ellps=GRS80")
    x, y = t.transform(9.0, 45.0)
    assert abs(x) < 1e-9
    with pytest.raises(CRSError, match=r'^PROJ string: "\+lon_0=9abc" is not a finite number: characters follow'):
        CRS("+proj=tmerc +lon_0=9abc +ellps=GRS80")


def _random_proj_strings(count):
    rng = random.Random(19)
    methods = ["longlat", "utm", "tmerc", "merc", "lcc", "stere", "laea", "omerc", "geocent", "robin"]
    keys = ["lat_0", "lon_0", "k", "k_0", "x_0", "y_0", "lat_1", "lat_2", "lat_ts", "alpha", "gamma", "zone",
            "south", "pm", "a", "b", "rf", "f", "R", "es", "ellps", "datum", "towgs84", "units", "to_meter"]
    values = ["0", "-1", "45", "9d30'E", "1e999", "-1e999", "inf", "nan", "abc", "", "5abc", "1e308",
              "1e-320", "0.5", "300", "6378137", "GRS80", "WGS84", "paris", "ft", "1,2,3", "1e308,0,0", "3e333w"]
    for _ in range(count):
        parts = ["+proj=" + rng.choice(methods)]
        for _ in range(rng.randint(0, 5)):
            key = rng.choice(keys)
            parts.append("+" + key if rng.random() < 0.1 else f"+{key}={rng.choice(values)}")
        yield " ".join(parts)


def test_every_crs_that_reads_writes_text_that_reads_back():
    accepted = 0
    for text in _random_proj_strings(3000):
        try:
            crs = CRS(text)
        except CRSError:
            continue
        accepted += 1
        for written in (crs.to_wkt(), crs.to_wkt("WKT1_GDAL"), crs.to_proj4()):
            CRS(written)  # raises, naming the text, if it does not read
    assert accepted > 500

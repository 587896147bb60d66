"""WKT names each datum and prime meridian as the dataset does, so that a text read back without its ID is
the same CRS. Every realization of WGS 84 was written as "World Geodetic System 1984" and read back as the
ensemble, which the dataset joins to other datums otherwise (from TM75 at Dublin some 70 m from the code),
and any datum whose name holds "WGS84" was written so whatever its figure. Prime meridians were written by
the engine's keyword ("paris") or as a number (Madrid), and a name that is a keyword stood for the keyword's
meridian whatever longitude the text gave it."""

import re

import pytest

from meridra import CRS, Transformer

DEGREE = "0.0174532925199433"
DUBLIN = (-6.26, 53.35)


def without_ids(text):
    return re.sub(r',\s*ID\["EPSG",\d+\]', "", text)


def datum_name(text):
    return re.search(r'(?:DATUM|ENSEMBLE)\["([^"]*)"', text).group(1)


# WGS 84 (G1762), (G2139), (Transit) and its geocentric and 3D CRSs: the dataset joins none of them to TM75,
# which then takes the ballpark, the point unmoved, where the ensemble takes TM75's shift to WGS 84.
@pytest.mark.parametrize("code", [9057, 9755, 8888, 7664, 7665])
def test_a_wgs84_realization_reads_back_as_itself(code):
    text = CRS(code).to_wkt()
    assert datum_name(text).startswith("World Geodetic System 1984 (")
    back = CRS(without_ids(text))
    assert back == CRS(code)
    assert back != CRS(4326 if CRS(code).is_geographic else 4978)
    assert back.to_epsg() == code
    if CRS(code).is_geographic:
        want = Transformer.from_crs(4300, code, always_xy=True).transform(*DUBLIN)
        assert want == pytest.approx(DUBLIN, abs=1e-12)
        assert Transformer.from_crs(4300, back, always_xy=True).transform(*DUBLIN) == pytest.approx(want, abs=1e-12)
        ensemble = Transformer.from_crs(4300, 4326, always_xy=True).transform(*DUBLIN)
        assert abs(ensemble[0] - DUBLIN[0]) > 5e-4


def test_a_datum_named_after_wgs84_on_another_figure_keeps_its_name():
    text = ('GEOGCRS["x",DATUM["WGS84 shifted",ELLIPSOID["International 1924",6378388,297]],CS[ellipsoidal,2],'
            f'AXIS["lat",north,ANGLEUNIT["degree",{DEGREE}]],AXIS["lon",east,ANGLEUNIT["degree",{DEGREE}]]]')
    written = CRS(text).to_wkt()
    assert datum_name(written) == "WGS84 shifted"
    assert 'ELLIPSOID["International 1924"' in written
    assert CRS(written) == CRS(text)
    assert CRS(written) != CRS(4326)


@pytest.mark.parametrize("code, meridian, degrees", [
    (4807, "Paris", 2.3372291666666665),   # the engine's keyword "paris"
    (4903, "Madrid", -3.687375),           # the dataset's Madrid, not the engine's
    (4901, "Paris RGS", 2.337208333333333),
    (4805, "Ferro", -17.666666666666668),
])
def test_a_prime_meridian_is_written_under_the_datasets_name(code, meridian, degrees):
    text = CRS(code).to_wkt()
    name, value = re.search(r'PRIMEM\["([^"]*)",([^,]*),', text).groups()
    assert name == meridian
    assert float(value) == pytest.approx(degrees, abs=1e-12)
    back = CRS(without_ids(text))
    assert back == CRS(code)
    assert back.to_epsg() == code


def test_a_proj_keyword_meridian_round_trips_through_wkt():
    crs = CRS("+proj=longlat +ellps=intl +pm=paris")
    assert 'PRIMEM["Paris",2.3372291666666665,' in crs.to_wkt()
    assert CRS(crs.to_wkt()).to_proj4() == "+proj=longlat +ellps=intl +pm=paris +no_defs +type=crs"


# A keyword's name with a longitude of its own is that longitude: PRIMEM["paris",2.5] computed at Paris's
# 2.337 degrees, 18 km west of where the text puts its meridian.
@pytest.mark.parametrize("name", ["paris", "Paris"])
def test_a_meridian_named_as_a_keyword_keeps_its_longitude(name):
    def geogcs(meridian, longitude):
        return (f'GEOGCS["x",DATUM["d",SPHEROID["s",6378137,298.257223563]],PRIMEM["{meridian}",{longitude}],'
                f'UNIT["degree",{DEGREE}]]')
    t = Transformer.from_crs(geogcs(name, 2.5), geogcs("Greenwich", 0), always_xy=True)
    assert t.transform(1.0, 45.0) == pytest.approx((3.5, 45.0), abs=1e-12)

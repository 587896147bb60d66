"""A conic with two standard parallels is symmetric in them: two texts that differ only in which parallel
they name first are one projection, equal with == and identified as the same EPSG code. The points of both
are checked against the guidance's Lambert conic conformal (2SP) formula."""

import pytest

from meridra import CRS, Transformer
from test_epsg_methods import GRS80, lcc_forward

LAMBERT_93 = dict(lat_origin=46.5, lon_origin=3.0, easting=700000.0, northing=6600000.0)


def lcc_text(first, second):
    return (f"+proj=lcc +lat_1={first} +lat_2={second} +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 "
            "+ellps=GRS80 +units=m")


def lcc_wkt(first, second):
    return (
        'PROJCRS["Lambert-93",BASEGEOGCRS["RGF93",DATUM["Reseau Geodesique Francais 1993",'
        'ELLIPSOID["GRS 1980",6378137,298.257222101]]],CONVERSION["Lambert-93",'
        'METHOD["Lambert Conic Conformal (2SP)"],PARAMETER["Latitude of false origin",46.5],'
        f'PARAMETER["Longitude of false origin",3],PARAMETER["Latitude of 1st standard parallel",{first}],'
        f'PARAMETER["Latitude of 2nd standard parallel",{second}],PARAMETER["Easting at false origin",700000],'
        'PARAMETER["Northing at false origin",6600000]],CS[Cartesian,2],AXIS["easting",east],'
        'AXIS["northing",north],LENGTHUNIT["metre",1]]'
    )


@pytest.mark.parametrize("text", [lcc_text, lcc_wkt], ids=["proj", "wkt"])
def test_the_order_of_the_standard_parallels_makes_no_other_projection(text):
    north_first, south_first = CRS(text(49, 44)), CRS(text(44, 49))
    assert north_first == south_first
    # The WKT names its datum (RGF93); the PROJ string does not, and several datums share the figure: there
    # the code is a guess, below the default confidence.
    named = text is lcc_wkt
    assert north_first.to_epsg(min_confidence=60) == south_first.to_epsg(min_confidence=60) == 2154
    assert north_first.to_epsg() == south_first.to_epsg() == (2154 if named else None)
    want = lcc_forward(48.85, 2.35, GRS80, parallels=(49.0, 44.0), **LAMBERT_93)
    swapped = lcc_forward(48.85, 2.35, GRS80, parallels=(44.0, 49.0), **LAMBERT_93)
    assert swapped == pytest.approx(want, abs=1e-6)
    for crs in (north_first, south_first):
        # From RGF93 (EPSG:4171), the datum of both.
        got = Transformer.from_crs(4171, crs, always_xy=True).transform(2.35, 48.85, errcheck=True)
        assert got == pytest.approx(want, abs=1e-3)


@pytest.mark.parametrize("method", ["aea", "eqdc"])
def test_the_other_two_parallel_conics_are_symmetric_too(method):
    texts = [f"+proj={method} +lat_1={p} +lat_2={q} +lat_0=40 +lon_0=-96 +ellps=GRS80"
             for p, q in ((29.5, 45.5), (45.5, 29.5))]
    a, b = CRS(texts[0]), CRS(texts[1])
    assert a == b
    pa = Transformer.from_crs("+proj=longlat +ellps=GRS80", a, always_xy=True).transform(-100, 38)
    pb = Transformer.from_crs("+proj=longlat +ellps=GRS80", b, always_xy=True).transform(-100, 38)
    assert pa == pytest.approx(pb, abs=1e-6)
    assert a != CRS(texts[0].replace("+lat_2=45.5", "+lat_2=45"))

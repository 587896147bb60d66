import math
from fractions import Fraction

import pytest

from meridra import CRS, AxisInfo, Ellipsoid

LONLAT_WKT = (
    'GEOGCRS["g",DATUM["d",ELLIPSOID["e",6378137,300]],CS[ellipsoidal,2],'
    'AXIS["longitude",east,ORDER[1],ANGLEUNIT["grad",0.015707963267949]],'
    'AXIS["latitude",north,ORDER[2],ANGLEUNIT["grad",0.015707963267949]]]'
)


def test_axis_info_of_geographic_and_projected():
    lat, lon = CRS("+proj=longlat +datum=WGS84").axis_info
    assert isinstance(lat, AxisInfo)
    assert (lat.name, lat.abbrev, lat.direction, lat.unit_name) == ("Latitude", "Lat", "north", "degree")
    assert lon.direction == "east"
    assert lat.unit_conversion_factor == lat.unit_conversion_factor == pytest.approx(math.pi / 180)
    assert repr(lat) == 'AxisInfo(name="Latitude", abbrev="Lat", direction="north", unit_name="degree")'
    assert str(lat) == repr(lat)
    east, north = CRS("+proj=utm +zone=32 +datum=WGS84").axis_info
    assert (east.direction, north.direction, east.unit_name, east.unit_conversion_factor) == (
        "east", "north", "metre", 1.0)
    directions = [a.direction for a in CRS("+proj=geocent +datum=WGS84").axis_info]
    assert directions == ["geocentricX", "geocentricY", "geocentricZ"]


def test_axis_info_keeps_order_and_units_as_read():
    lon, lat = CRS(LONLAT_WKT).axis_info
    assert (lon.direction, lat.direction) == ("east", "north")
    assert lon.unit_name == "grad"
    assert lon.unit_conversion_factor == 0.015707963267949


def test_axis_info_list_is_fresh():
    crs = CRS("+proj=longlat +datum=WGS84")
    axes = crs.axis_info
    axes.clear()
    assert len(crs.axis_info) == 2
    assert crs.axis_info[0] is not crs.axis_info[0]
    assert crs.axis_info[0] != crs.axis_info[0]  # identity comparison only


def test_ellipsoid():
    e = CRS("+proj=longlat +ellps=intl").ellipsoid
    assert isinstance(e, Ellipsoid)
    assert (e.name, e.semi_major_metre) == ("intl", 6378388.0)
    assert e.inverse_flattening == pytest.approx(297.0, rel=1e-14)
    assert e.semi_minor_metre == pytest.approx(6356911.946, abs=1e-3)
    assert repr(e).startswith('Ellipsoid(name="intl", semi_major_metre=6378388, inverse_flattening=297')
    sphere = CRS("+proj=longlat +a=6370997 +b=6370997").ellipsoid
    assert sphere.name == "unknown"
    assert repr(sphere) == 'Ellipsoid(name="unknown", semi_major_metre=6370997, inverse_flattening=inf)'
    assert CRS("+proj=longlat +a=6378137.5 +rf=298.25").ellipsoid.semi_major_metre == 6378137.5
    assert repr(CRS("+proj=longlat +a=6378137.5 +rf=298.25").ellipsoid) == (
        'Ellipsoid(name="unknown", semi_major_metre=6378137.5, inverse_flattening=298.25)')
    # A stated reciprocal flattening is reported as stated, not re-derived.
    assert CRS("+proj=longlat +datum=WGS84 +type=crs").ellipsoid.inverse_flattening == 298.257223563


def wkt_inverse_flattening(crs):
    line = next(line for line in crs.to_wkt().splitlines() if "ELLIPSOID[" in line)
    return line.strip().rstrip(",").split(",")[-1]


# A figure defined by a and one shape value (the inverse flattening, the semi-minor axis or the
# flattening) is written back with that value as stated, and reported with the inverse flattening and the
# semi-minor axis the definition gives, computed here exactly with fractions. Derived from the eccentricity
# instead, 300 came out as 300.00000000000307. Palestine 1923 (EPSG:4281) is on Clarke 1880 (Benoit), which
# EPSG defines by a = 6378300.789 m and b = 6356566.435 m. NTF (EPSG:4275) is on Clarke 1880 (IGN), which
# EPSG defines by a = 6378249.2 m and b = 6356515 m: the figure of the built-in "clrk80ign", named so.
@pytest.mark.parametrize("definition, written, a, rf, b", [
    ("+proj=longlat +a=6378137 +rf=300", "+a=6378137 +rf=300", 6378137, Fraction(300), None),
    ("+proj=longlat +a=6378137 +b=6356752.314245", "+a=6378137 +b=6356752.314245", 6378137,
     Fraction(6378137) / (Fraction(6378137) - Fraction(6356752.314245)), Fraction(6356752.314245)),
    ("+proj=longlat +a=6378137 +f=0.0033528106647474805", "+a=6378137 +f=0.0033528106647474805", 6378137,
     1 / Fraction(0.0033528106647474805), None),
    (4281, "+a=6378300.789 +b=6356566.435", 6378300.789,
     Fraction(6378300.789) / (Fraction(6378300.789) - Fraction(6356566.435)), Fraction(6356566.435)),
    (4275, "+ellps=clrk80ign", 6378249.2,
     Fraction(6378249.2) / (Fraction(6378249.2) - Fraction(6356515)), Fraction(6356515)),
    (4326, "+datum=WGS84", 6378137, Fraction(298.257223563), None),
])
def test_a_figure_is_given_back_as_defined(definition, written, a, rf, b):
    crs = CRS(definition)
    assert f" {written} " in crs.to_proj4()
    e = crs.ellipsoid
    assert e.semi_major_metre == a
    assert e.inverse_flattening == float(rf)
    assert float(wkt_inverse_flattening(crs)) == float(rf)
    assert float(repr(e).split("inverse_flattening=")[1].rstrip(")")) == float(rf)
    if b is not None:
        assert e.semi_minor_metre == float(b)
    else:
        # b = a (1 - 1/rf)
        assert e.semi_minor_metre == pytest.approx(float(a * (1 - 1 / rf)), rel=1e-15)
    if isinstance(definition, str):
        assert repr(crs) == f'CRS("{crs.to_proj4()}")'
        assert CRS(crs.to_proj4()).to_proj4() == crs.to_proj4()


@pytest.mark.parametrize("cls, attrs", [
    (AxisInfo, ["name", "abbrev", "direction", "unit_name", "unit_conversion_factor"]),
    (Ellipsoid, ["name", "semi_major_metre", "semi_minor_metre", "inverse_flattening"]),
])
def test_read_only(cls, attrs):
    obj = CRS("+proj=longlat +datum=WGS84").axis_info[0] if cls is AxisInfo else CRS("+proj=longlat +ellps=intl").ellipsoid
    for attr in attrs:
        with pytest.raises(AttributeError):
            setattr(obj, attr, 1)
    with pytest.raises(AttributeError):
        obj.other = 1

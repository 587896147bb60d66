"""Every way of stating an ellipsoid gives the figure it defines, in a CRS and in a step alike; what
defines no ellipsoid is refused by name."""
import math

import pytest

from meridra import CRS, CRSError, ProjError, Transformer

A = 6378137.0
GRS80_A, GRS80_RF = 6378137.0, 298.257222101
BESSEL_A, BESSEL_RF = 6377397.155, 299.1528128


def geocentric(a, f, lat_deg, h=0.0):
    # Closed forms: e² = f(2 - f); N = a / sqrt(1 - e² sin² phi); X = (N + h) cos phi, Z = (N(1 - e²) + h) sin phi.
    es = f * (2 - f)
    phi = math.radians(lat_deg)
    n = a / math.sqrt(1 - es * math.sin(phi) ** 2)
    return (n + h) * math.cos(phi), (n * (1 - es) + h) * math.sin(phi)


def flattening_of_es(es):
    # b = a sqrt(1 - e²), so f = 1 - sqrt(1 - e²).
    return 1 - math.sqrt(1 - es)


# (shape parameters, a, f) of figures that exist: each key alone, over a named base, and spheres.
VALID = [
    ("+a=6378137 +rf=300", A, 1 / 300),
    ("+rf=300", A, 1 / 300),  # a defaults to 6378137 m for a shape given alone
    ("+a=6378137 +f=0.5", A, 0.5),
    ("+a=6378137 +es=0.006", A, flattening_of_es(0.006)),
    ("+es=0.006", A, flattening_of_es(0.006)),
    ("+a=6378137 +e=0.08", A, flattening_of_es(0.0064)),
    ("+a=6378137 +b=6356752.314245", A, (A - 6356752.314245) / A),
    ("+ellps=GRS80 +rf=300", GRS80_A, 1 / 300),  # the shape replaces the named one's
    ("+ellps=bessel +a=6378137", A, 1 / BESSEL_RF),  # "+a" replaces the axis, the shape stays
    ("+datum=potsdam +rf=300", BESSEL_A, 1 / 300),
    ("+ellps=GRS80 +b=6350000", GRS80_A, (GRS80_A - 6350000) / GRS80_A),
    ("+a=6378137 +f=0", A, 0.0),
    ("+a=6378137 +b=6378137", A, 0.0),
    ("+R=6371000 +ellps=GRS80 +rf=300", 6371000.0, 0.0),  # "+R" wins
]


@pytest.mark.parametrize("shape, a, f", VALID)
def test_valid_shapes_give_the_figure_they_define(shape, a, f):
    crs = CRS("+proj=longlat " + shape)
    assert crs.ellipsoid.semi_major_metre == pytest.approx(a, abs=1e-6)
    assert crs.ellipsoid.semi_minor_metre == pytest.approx(a * (1 - f), abs=1e-6)
    if f == 0:
        assert math.isinf(crs.ellipsoid.inverse_flattening)
    else:
        assert crs.ellipsoid.inverse_flattening == pytest.approx(1 / f, rel=1e-12)
    # The CRS transforms on that figure, and a step of the same text computes on it.
    to_geocentric = Transformer.from_crs(crs, CRS("+proj=geocent " + shape), always_xy=True)
    step = Transformer.from_pipeline("+proj=cart " + shape)
    for t in (to_geocentric, step):
        for lat in (0.0, 45.0, 90.0):
            x, y, z = t.transform(0.0, lat, 10.0)
            want_x, want_z = geocentric(a, f, lat, 10.0)
            assert (x, z) == pytest.approx((want_x, want_z), abs=1e-6)


# (shape parameters, the parameter the refusal names, what it says).
NO_SHAPE = "is no inverse flattening: it must be greater than 1"
NO_FLAT = "is no flattening: it must be at least 0 and below 1"
NO_ES = "is no squared eccentricity: it must be at least 0 and below 1"
NO_E = "is no eccentricity: it must be at least 0 and below 1"
NO_A = "is no semi-major axis: it must be a finite number greater than 0"
NO_B = "is no semi-minor axis: it must be greater than 0 and at most the semi-major axis, 6378137"
NO_R = "is no sphere's radius: it must be a finite number greater than 0"
B_ALONE = 'needs the semi-major axis it goes with: give "+a=" (or "+ellps=") too'
INVALID = [
    # A flattening of 2 (rf 0.5) has 2f - f² = 0, a sphere's; f = 1.5 has the 0.75 of f = 0.5.
    ("+a=6378137 +rf=0.5", "+rf=0.5", NO_SHAPE),
    ("+rf=0.5", "+rf=0.5", NO_SHAPE),
    ("+a=6378137 +rf=0.75", "+rf=0.75", NO_SHAPE),
    ("+a=6378137 +rf=1", "+rf=1", NO_SHAPE),
    ("+a=6378137 +rf=0", "+rf=0", NO_SHAPE),
    ("+a=6378137 +rf=-300", "+rf=-300", NO_SHAPE),
    ("+ellps=GRS80 +rf=0.5", "+rf=0.5", NO_SHAPE),
    ("+a=6378137 +f=2", "+f=2", NO_FLAT),
    ("+a=6378137 +f=1.5", "+f=1.5", NO_FLAT),
    ("+a=6378137 +f=1", "+f=1", NO_FLAT),
    ("+a=6378137 +f=-0.1", "+f=-0.1", NO_FLAT),
    ("+a=6378137 +es=-1", "+es=-1", NO_ES),
    ("+a=6378137 +es=1", "+es=1", NO_ES),
    ("+a=6378137 +e=-0.1", "+e=-0.1", NO_E),
    ("+a=6378137 +e=1.5", "+e=1.5", NO_E),
    ("+a=6378137 +b=7000000", "+b=7000000", NO_B),
    ("+a=6378137 +b=0", "+b=0", NO_B),
    ("+a=6378137 +b=-6356752", "+b=-6356752", NO_B),
    ("+b=6356752", "+b=6356752", B_ALONE),
    ("+a=0", "+a=0", NO_A),
    ("+a=-6378137 +rf=300", "+a=-6378137", NO_A),
    ("+R=0", "+R=0", NO_R),
    ("+R=-1", "+R=-1", NO_R),
    ("+a=6378137 +rf", "+rf", 'has no value: it is written "+rf=NUMBER"'),
]


@pytest.mark.parametrize("shape, named, says", INVALID)
def test_impossible_shapes_are_refused_by_name(shape, named, says):
    message = '"' + named + '" ' + says
    with pytest.raises(CRSError) as exc:
        CRS("+proj=longlat " + shape)
    assert str(exc.value) == "PROJ string: " + message
    for text in ("+proj=cart " + shape, "+proj=pipeline +step +proj=cart " + shape,
                 "+proj=pipeline " + shape + " +step +proj=cart"):
        with pytest.raises(ProjError) as exc:
            Transformer.from_pipeline(text)
        assert str(exc.value) == message


# "+rf=inf" is left out: 1/rf = 0 is the limit of a vanishing flattening, a sphere in a step (a CRS string
# refuses "inf", as a text a WKT writer could not give back).
@pytest.mark.parametrize("key, value", [(k, v) for k in ("rf", "f", "es", "e", "b", "a", "R")
                                        for v in ("nan", "inf", "-inf", "abc") if (k, v) != ("rf", "inf")])
def test_shapes_that_are_no_finite_number_are_refused_by_name(key, value):
    shape = ("+a=6378137 " if key not in ("a", "R") else "") + "+" + key + "=" + value
    written = '"+' + key + "=" + value + '"'
    with pytest.raises(CRSError) as exc:
        CRS("+proj=longlat " + shape)
    assert str(exc.value).startswith("PROJ string: " + written + " ")
    with pytest.raises(ProjError) as exc:
        Transformer.from_pipeline("+proj=cart " + shape)
    assert str(exc.value).startswith(written + " ")


def ellipsoid_wkt(a, rf, keyword="ELLIPSOID"):
    return ('GEOGCRS["g",DATUM["d",' + keyword + '["e",' + a + "," + rf + ',LENGTHUNIT["metre",1]]],'
            'CS[ellipsoidal,2],AXIS["lat",north],AXIS["lon",east],ANGLEUNIT["degree",0.0174532925199433]]')


@pytest.mark.parametrize("keyword", ["ELLIPSOID", "SPHEROID"])
def test_wkt_ellipsoids(keyword):
    # An inverse flattening of 0 is a sphere, as WKT writes one.
    sphere = CRS(ellipsoid_wkt("6371000", "0", keyword)).ellipsoid
    assert (sphere.semi_major_metre, sphere.semi_minor_metre) == (6371000.0, 6371000.0)
    grs80 = CRS(ellipsoid_wkt("6378137", "298.257222101", keyword)).ellipsoid
    assert grs80.semi_minor_metre == pytest.approx(A * (1 - 1 / 298.257222101), abs=1e-6)
    for rf in ("0.5", "0.75", "1", "-300"):
        with pytest.raises(CRSError) as exc:
            CRS(ellipsoid_wkt("6378137", rf, keyword))
        assert str(exc.value) == ('WKT: the ellipsoid "e" has the inverse flattening ' + rf +
                                  ": it is 0 for a sphere, else greater than 1")
    for a in ("0", "-6378137"):
        with pytest.raises(CRSError) as exc:
            CRS(ellipsoid_wkt(a, "298.257222101", keyword))
        assert str(exc.value) == 'WKT: the ellipsoid "e" has the semi-major axis ' + a + ": it must be greater than 0"

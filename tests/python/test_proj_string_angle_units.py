"""A PROJ string's angles are degrees. A geographic CRS in grads (NTF (Paris), EPSG:4807) or another angle
unit was written as a PROJ string that reads back in degrees: every value read as degrees, 571 km away at
Paris. Its to_proj4 raises, naming the unit and what to write instead; a projected CRS on it gives metres
and states its parameters in degrees, so its string is written and places points as the Lambert formulas
of IOGP Guidance Note 7-2 do with EPSG's parameters (in grads, turned into degrees here)."""
import math

import pytest

from meridra import CRS, CRSError, Transformer
from test_stated_units_and_senses import ANGLES, geogcrs, geogcs

# Clarke 1880 (IGN) and the Paris meridian, 2.5969213 grads east of Greenwich.
CLARKE_IGN = (6378249.2, 6356515.0)
PARIS_GRADS = 2.5969213
# NTF (Paris) / Lambert zone I..IV (EPSG:27571-27574), Lambert Conic Conformal (1SP): latitude of origin
# (grads), scale factor, false easting and northing; the longitude of origin is Paris's.
LAMBERT_ZONES = {
    27571: (55.0, 0.999877341, 600000.0, 1200000.0),
    27572: (52.0, 0.99987742, 600000.0, 2200000.0),
    27573: (49.0, 0.999877499, 600000.0, 3200000.0),
    27574: (46.85, 0.99994471, 234.358, 4185861.369),
}


def grads(value):
    return value * 0.9


def lambert_1sp(lat, lon_from_paris, lat0, k0, fe, fn):
    """Easting and northing (EPSG 9801) of a latitude and a longitude from Paris, in degrees."""
    a, b = CLARKE_IGN
    e = math.sqrt(1 - (b / a) ** 2)

    def m(phi):
        return math.cos(phi) / math.sqrt(1 - (e * math.sin(phi)) ** 2)

    def t(phi):
        return math.tan(math.pi / 4 - phi / 2) / ((1 - e * math.sin(phi)) / (1 + e * math.sin(phi))) ** (e / 2)

    phi0, phi = math.radians(lat0), math.radians(lat)
    n = math.sin(phi0)
    f = m(phi0) / (n * t(phi0) ** n)
    r0, r = a * f * t(phi0) ** n * k0, a * f * t(phi) ** n * k0
    theta = n * math.radians(lon_from_paris)
    return fe + r * math.sin(theta), fn + r0 - r * math.cos(theta)


@pytest.mark.parametrize("code", [4807, 4810, 4811, 4816, 4821, 4901])
def test_a_geographic_crs_in_grads_has_no_proj_string(code):
    crs = CRS(code)
    assert [a.unit_name for a in crs.axis_info] == ["grad", "grad"]
    with pytest.raises(CRSError) as raised:
        crs.to_proj4()
    message = str(raised.value)
    assert message == (f'the CRS "{crs.name}" has its angles in "grad", which a PROJ string does not state: read '
                       "back, every value would be another; its WKT states it, as does the EPSG code of a CRS of "
                       "the dataset")
    # Its WKT keeps the grads.
    assert CRS(crs.to_wkt()) == crs


def test_paris_in_grads_would_have_read_back_571_km_away():
    # 52 grads north, on the Paris meridian: what the CRS means, and what the same values read as degrees
    # would mean; the refusal stands for this distance.
    t = Transformer.from_crs(4807, 4326)
    lat, lon = t.transform(52.0, 0.0)
    assert lat == pytest.approx(grads(52.0), abs=0.01)
    assert lon == pytest.approx(grads(PARIS_GRADS), abs=0.01)
    assert (52.0 - grads(52.0)) * 111.2 == pytest.approx(578, abs=10)
    with pytest.raises(CRSError, match="grad"):
        CRS(4807).to_proj4()


@pytest.mark.parametrize("name, size", [u for u in ANGLES if u[0] != "degree"])
@pytest.mark.parametrize("make", [geogcs, lambda u, s: geogcrs(u, s, False), lambda u, s: geogcrs(u, s, True)],
                         ids=["WKT1 GEOGCS", "WKT2 unit of the CS", "WKT2 units of the axes"])
def test_a_geographic_text_in_another_angle_unit_has_no_proj_string(make, name, size):
    crs = CRS(make(name, size))
    with pytest.raises(CRSError, match=f'has its angles in "{name}".*its WKT states it'):
        crs.to_proj4()
    # In degrees the same text is written and reads back as itself.
    in_degrees = CRS(make("degree", math.pi / 180))
    assert CRS(in_degrees.to_proj4()) == in_degrees


@pytest.mark.parametrize("code", sorted(LAMBERT_ZONES))
def test_a_lambert_zone_on_grads_is_written_in_degrees_and_places_points_right(code):
    lat0_grads, k0, fe, fn = LAMBERT_ZONES[code]
    text = CRS(code).to_proj4()
    # Its parameters in degrees.
    params = dict(part[1:].split("=", 1) for part in text.split() if "=" in part)
    assert float(params["lat_0"]) == pytest.approx(grads(lat0_grads), abs=1e-12)
    assert float(params["lon_0"]) == 0 and params["pm"] == "paris"
    back = CRS(text)
    # Points as latitude and longitude in degrees from Paris on Clarke 1880 (IGN), no shift between.
    points = CRS("+proj=longlat +a=6378249.2 +b=6356515 +pm=paris +no_defs +type=crs")
    t = Transformer.from_crs(points, back, always_xy=True)
    for dlat, dlon in ((0.0, 0.0), (0.6, -1.7), (-0.5, 2.3)):
        lat, lon = grads(lat0_grads) + dlat, dlon
        assert t.transform(lon, lat) == pytest.approx(lambert_1sp(lat, lon, grads(lat0_grads), k0, fe, fn),
                                                      abs=1e-3)
    # The CRS itself, in grads, gives the same.
    own = Transformer.from_crs(4807, code)
    lat, lon = grads(lat0_grads) + 0.6, -1.7
    assert own.transform(lat / 0.9, lon / 0.9) == pytest.approx(
        lambert_1sp(lat, lon, grads(lat0_grads), k0, fe, fn), abs=1e-3)

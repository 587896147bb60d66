"""Datum shifts the dataset holds as a chain of records rather than as one record between the two CRSs
asked for: a record between other CRSs of the same datums (geographic 2D, 3D, geocentric), a longitude
rotation to another datum followed by that datum's record, and two records through WGS 84. The expected
points compose the records step by step here, with their parameters as the dataset publishes them: the
EPSG geocentric translation and Bursa-Wolf (position vector) formulas on the datums' ellipsoids, a
coordinate-frame rotation with its angles turned, and a longitude rotation by its own angle."""

import math

import pytest
from test_datum_shifts import ARCSEC, BESSEL, INTL, WGS84, bursa_wolf, bursa_wolf_reverse, geocentric, geodetic
from test_datum_shifts import geodetic_with_height
from test_epsg_methods import CLARKE1866, CLARKE1880_IGN, GRS80, dms, lcc_forward

from meridra import Transformer

METRE = 1 / 111320  # degrees of latitude, about


def assert_near(got, want, tolerance, what=""):
    """Within `tolerance` metres horizontally (longitude, latitude in degrees), and in height when given."""
    lat = math.radians(want[1])
    dx, dy = (got[0] - want[0]) * math.cos(lat) / METRE, (got[1] - want[1]) / METRE
    assert math.hypot(dx, dy) < tolerance, f"{what}: {got} is {math.hypot(dx, dy):.4f} m from {want}"
    if len(want) > 2:
        assert got[2] == pytest.approx(want[2], abs=tolerance), what


def shifted(lon, lat, source, target, t, r=(0.0, 0.0, 0.0), ds=0.0, h=0.0, *, backwards=False):
    """A point moved by one record (position vector; backwards solves the formula for its source)."""
    xyz = geocentric(lon, lat, source, h)
    moved = bursa_wolf_reverse(xyz, t, r, ds) if backwards else bursa_wolf(xyz, t, r, ds)
    return geodetic_with_height(moved, target)


# ITRF2014 to ETRF2000 (1), EPSG 8405, between the geocentric CRSs 7789 and 7930: time-dependent position
# vector, applied with its parameters at the reference epoch 2010.0 (mm, mas, ppb).
ITRF2014_TO_ETRF2000 = dict(t=(0.0547, 0.0522, -0.0741), r=(0.001701, 0.01029, -0.016632), ds=0.00212)


@pytest.mark.parametrize("point", [(10.0, 50.0, 100.0), (-3.7, 40.4, 650.0), (24.9, 60.2, 20.0)])
def test_geographic_3d_twins_take_the_record_between_the_geocentric_crss(point):
    # ITRF2014 to ETRF2000 in 3D (7912 -> 7931) returned its input; the geocentric pair applied 8405.
    lon, lat, h = point
    want = shifted(lon, lat, GRS80, GRS80, h=h, **ITRF2014_TO_ETRF2000)
    got = Transformer.from_crs(7912, 7931, always_xy=True).transform(lon, lat, h)
    assert_near(got, want, 0.001, "7912 -> 7931")
    with pytest.raises(AssertionError):
        assert_near(got, point, 0.2)  # the record moves Europe by about half a metre
    back = Transformer.from_crs(7931, 7912, always_xy=True).transform(*got)
    assert_near(back, point, 0.001, "7931 -> 7912")
    # The geographic 3D CRS and a geocentric CRS of the other datum, both ways.
    xyz = bursa_wolf(geocentric(lon, lat, GRS80, h), **ITRF2014_TO_ETRF2000)
    assert Transformer.from_crs(7912, 7930, always_xy=True).transform(lon, lat, h) == pytest.approx(xyz, abs=1e-3)
    from_geocentric = Transformer.from_crs(7789, 7931, always_xy=True)
    assert_near(from_geocentric.transform(*geocentric(lon, lat, GRS80, h)), want, 0.001)


# Amersfoort to ETRS89 (5), EPSG 4830, coordinate frame, rotations published in microradians (1.9342,
# -1.6677, 9.1019, turned here), 0.5 m: the live record from Amersfoort to ETRS89, which superseded 1751
# and 15739.
AMERSFOORT_TO_ETRS89 = dict(t=(565.4171, 50.3319, 465.5524),
                            r=tuple(-v * 1e-6 / ARCSEC for v in (1.9342, -1.6677, 9.1019)), ds=4.0725)
# Amersfoort to WGS 84 (1), EPSG 1112, superseded: the road through WGS 84 took it.
AMERSFOORT_TO_WGS84_SUPERSEDED = dict(t=(593.16, 26.15, 478.54), r=(6.3239, 0.5008, 5.5487), ds=4.0775)


def test_amersfoort_to_etrs89_3d_takes_the_live_record_of_the_2d_twin():
    lon, lat = 5.0, 52.0
    want = shifted(lon, lat, BESSEL, GRS80, **AMERSFOORT_TO_ETRS89)
    got = Transformer.from_crs(4289, 4937, always_xy=True).transform(lon, lat, 0.0)
    assert_near(got, want, 0.001, "4289 -> 4937")
    assert_near(Transformer.from_crs(4289, 4258, always_xy=True).transform(lon, lat), want[:2], 0.001)
    # The RD New grid, 28992, on Amersfoort: its base's record too.
    rd = Transformer.from_crs(4289, 28992, always_xy=True).transform(lon, lat)
    assert_near(Transformer.from_crs(28992, 4937, always_xy=True).transform(*rd, 0.0), want, 0.001)
    # The superseded route lands metres away, far outside the half-metre record.
    old = shifted(lon, lat, BESSEL, WGS84, **AMERSFOORT_TO_WGS84_SUPERSEDED)
    with pytest.raises(AssertionError):
        assert_near(got, old, 5.0)


# Monte Mario (Rome) to Monte Mario (1), EPSG 1262: 12 deg 27' 08.4" east; then Monte Mario to WGS 84 (4),
# EPSG 1660, position vector, 4 m, mainland Italy. The dataset's only record from Monte Mario (Rome) to
# WGS 84, 8175, covers Sardinia.
MONTE_MARIO_TO_WGS84_MAINLAND = dict(t=(-104.1, -49.1, -9.9), r=(0.971, -2.917, 0.714), ds=-11.68)


def test_monte_mario_rome_at_rome_takes_the_rotation_then_the_mainland_record():
    rome_lon, lat = 0.047666667, 42.0
    lon = rome_lon + dms(12, 27, 8.4)
    want = shifted(lon, lat, INTL, WGS84, **MONTE_MARIO_TO_WGS84_MAINLAND)[:2]
    got = Transformer.from_crs(4806, 4326, always_xy=True).transform(rome_lon, lat)
    assert_near(got, want, 0.001, "4806 -> 4326")
    assert got[1] == pytest.approx(42.000645, abs=5e-7) and got[0] == pytest.approx(12.499813, abs=5e-7)
    # In EPSG's axis order, as the report gave it; and back.
    assert Transformer.from_crs(4806, 4326).transform(lat, rome_lon) == pytest.approx((got[1], got[0]), abs=1e-9)
    back = Transformer.from_crs(4326, 4806, always_xy=True).transform(*got)
    assert back == pytest.approx((rome_lon, lat), abs=1e-8)


GRAD = 0.9  # degrees


def test_ntf_paris_to_rgf93_without_the_grid_takes_the_rotation_then_ntfs_shift():
    # NTF (Paris) to NTF (1), 1763: 2.5969213 grads east; then NTF to WGS 84 (1), 1193, geocentric
    # translations, and RGF93 to WGS 84 (1), whose parameters are all zero. Points in grads from Paris.
    for paris_lon, lat in ((0.0, 52.0), (-2.0, 49.5), (3.5, 48.0)):
        lon = (paris_lon + 2.5969213) * GRAD
        want = shifted(lon, lat * GRAD, CLARKE1880_IGN, GRS80, t=(-168.0, -60.0, 320.0))[:2]
        got = Transformer.from_crs(4807, 4171, always_xy=True).transform(paris_lon, lat)
        assert_near(got, want, 0.001, f"4807 -> 4171 at {paris_lon, lat}")
        back = Transformer.from_crs(4171, 4807, always_xy=True).transform(*got)
        assert back == pytest.approx((paris_lon, lat), abs=1e-8)


def test_tokyo_1892_takes_the_rotation_between_two_greenwich_datums_then_tokyos_record():
    # Tokyo 1892 to Tokyo (1), 5133, turns the longitude by 10.405" although both datums count from
    # Greenwich; then Tokyo to WGS 84 (108), 15484, geocentric translations, Japan. The middle of Tokyo
    # 1892's area (Japan and Korea) lies in Japan, outside the Korean records of Tokyo 1892 itself.
    lon, lat = (122.83 + 154.05) / 2, (20.37 + 45.54) / 2
    want = shifted(lon + 10.405 / 3600, lat, BESSEL, WGS84, t=(-146.414, 507.337, 680.507))[:2]
    got = Transformer.from_crs(5132, 4326, always_xy=True).transform(lon, lat)
    assert_near(got, want, 0.001, "5132 -> 4326")
    # Turned by Tokyo's record alone, without the rotation, the point lands some 250 m west.
    alone = shifted(lon, lat, BESSEL, WGS84, t=(-146.414, 507.337, 680.507))[:2]
    assert (got[0] - alone[0]) * math.cos(math.radians(lat)) / METRE > 200


# ED50 to WGS 84 (18), EPSG 1311, position vector, 1 m; DHDN to WGS 84 (2), EPSG 1777, position vector, 3 m:
# the most accurate records of the two datums that hold (10 E, 50 N). ED50 to WGS 84's best record over all
# (the one the road took) and DHDN's best do not both hold it.
ED50_TO_WGS84 = dict(t=(-89.5, -93.8, -123.1), r=(0.0, 0.0, -0.156), ds=1.2)
DHDN_TO_WGS84 = dict(t=(598.1, 73.7, 418.2), r=(0.202, 0.045, -2.455), ds=6.7)


def ed50_to_dhdn(lon, lat):
    wgs84 = bursa_wolf(geocentric(lon, lat, INTL), **ED50_TO_WGS84)
    return geodetic(bursa_wolf_reverse(wgs84, **DHDN_TO_WGS84), BESSEL)


@pytest.mark.parametrize("point", [(10.0, 50.0), (8.0, 52.5), (6.5, 49.0)])
def test_ed50_to_dhdn_through_wgs84_takes_the_pair_that_holds_the_point(point):
    lon, lat = point
    got = Transformer.from_crs(4230, 4314, always_xy=True).transform(lon, lat)
    assert_near(got, ed50_to_dhdn(lon, lat), 0.002, f"4230 -> 4314 at {point}")
    # The same as the two roads to and from WGS 84 one after the other (which drop the height that the
    # first shift gives: a millimetre apart).
    via = Transformer.from_crs(4326, 4314, always_xy=True).transform(
        *Transformer.from_crs(4230, 4326, always_xy=True).transform(lon, lat))
    assert_near(got, via, 0.002)
    back = Transformer.from_crs(4314, 4230, always_xy=True).transform(*got)
    assert back == pytest.approx(point, abs=1e-8)


def test_ed50_to_dhdn_at_the_reported_point():
    assert Transformer.from_crs(4230, 4314).transform(50.0, 10.0) == pytest.approx((50.000341, 10.000071), abs=5e-7)


# Where the dataset records a shift each way between two CRSs with one accuracy (WGS 84 to GDA2020 (3) and
# GDA2020 to WGS 84 (2), 3 m; Reunion 1947 to RGR92 (1) and back, 0.1 m; SKTRF09 to JTSK03 (1) and back,
# 1 mm), the transformer each way takes the same one, the other inverted: the way back undoes the way there,
# as the first transformer run inversely does. Ties go by the records' names, so between GDA2020 and WGS 84
# it is GDA2020 to WGS 84 (2), the null shift between the two ellipsoids (about 1 m from the other).
@pytest.mark.parametrize("source, target, point", [
    (4979, 7843, (135.0, -25.0, 100.0)), (7843, 4979, (135.0, -25.0, 100.0)), (4326, 7844, (133.4, -34.5)),
    (4626, 4627, (55.5, -21.1)), (4627, 4626, (55.5, -21.1)), (8351, 11076, (19.7, 48.7))])
def test_the_transformer_back_runs_the_same_record_inverted(source, target, point):
    there = Transformer.from_crs(source, target, always_xy=True)
    back = Transformer.from_crs(target, source, always_xy=True)
    p = there.transform(*point)
    assert_near(back.transform(*p), point, 0.001, f"{target} -> {source}")
    assert_near(back.transform(*p), there.transform(*p, direction="INVERSE"), 0.001)
    if {source, target} == {4979, 7843}:
        ellipsoids = (WGS84, GRS80) if source == 4979 else (GRS80, WGS84)
        want = geodetic_with_height(geocentric(point[0], point[1], ellipsoids[0], point[2]), ellipsoids[1])
        assert_near(p, want, 0.001, "the null shift")


# American Samoa 1962 to WGS 84 (1): geocentric translations -115, 118, 426 m on Clarke 1866, over Tutuila
# and the Manu'a islands. The grid American Samoa Lambert (EPSG:2194, LCC 1SP at 14 deg 16' S, 170 W, false
# easting 500000 US survey feet) serves the whole territory; Swains Island lies in its area, outside the
# record's and the datum's. From the grid the point takes the datum's shift as it does from American Samoa
# 1962 itself: it took the ballpark there (no shift, some 550 m off), only because the grid's area is larger.
US_FOOT = 1200 / 3937
SAMOA_LAMBERT = dict(ellipsoid=CLARKE1866, lat_origin=dms(-14, -16), lon_origin=-170.0, easting=152400.3048006096,
                     northing=0.0)


@pytest.mark.parametrize("point", [(-171.08, -11.05), (-170.7, -14.3), (-168.15, -14.55)])
def test_a_projected_crs_takes_the_shift_its_base_takes_everywhere_in_its_area(point):
    lon, lat = point
    x, y = (v / US_FOOT for v in lcc_forward(lat, lon, **SAMOA_LAMBERT))
    want = shifted(lon, lat, CLARKE1866, WGS84, t=(-115.0, 118.0, 426.0))[:2]
    assert_near(Transformer.from_crs(4169, 4326, always_xy=True).transform(lon, lat), want, 0.001, "4169")
    assert_near(Transformer.from_crs(2194, 4326, always_xy=True).transform(x, y), want, 0.001, "2194 -> 4326")
    # Back at a height of 0 on WGS 84 rather than on Clarke 1866: millimetres apart.
    back = Transformer.from_crs(4326, 2194, always_xy=True).transform(*want)
    assert back == pytest.approx((x, y), abs=0.03)

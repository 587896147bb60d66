"""EPSG:9895, LUREF / Luxembourg TM (3D), the one projected CRS of the dataset with three axes: easting,
northing and the ellipsoidal height of its base, the geographic 3D CRS 9893. It is described, written and
transformed with that height; it was described as 2D (axis_info listed two axes, to_wkt wrote CS[Cartesian,2])
and its height passed through its transformations unchanged. The dataset holds no other projected CRS of three
axes (the C++ sweep of the dataset's projected CRSs holds every one to this)."""
import re

import pytest

from meridra import CRS, Transformer

POINT = (80000.0, 100000.0, 250.0)  # the false origin, 250 m above the ellipsoid


def test_luref_tm_3d_has_its_ellipsoidal_height():
    crs = CRS(9895)
    axes = [(a.name, a.direction, a.unit_name) for a in crs.axis_info]
    assert axes == [("Easting", "east", "metre"), ("Northing", "north", "metre"),
                    ("Ellipsoidal height", "up", "metre")]
    flat = re.sub(r"\s+", "", crs.to_wkt())
    assert 'CS[Cartesian,3],AXIS["(E)",east' in flat
    assert 'AXIS["ellipsoidalheight(h)",up,ORDER[3],LENGTHUNIT["metre",1]]' in flat
    read = CRS(crs.to_wkt())
    assert read == crs and len(read.axis_info) == 3
    assert "+vunits=m" in crs.to_proj4()
    assert crs != CRS(2169)


# The height goes through the datum shift as the geographic 3D base's does: from the false origin (the base's
# natural origin, 49 50' N 6 10' E) 250 m up, the way the base takes it to WGS 84.
@pytest.mark.parametrize("target", [4979, 4937])
def test_its_transformations_carry_the_height(target):
    origin = (6 + 10 / 60, 49 + 50 / 60)
    from_code = Transformer.from_crs(9895, target, always_xy=True).transform(*POINT)
    to_base = Transformer.from_crs(9895, 9893, always_xy=True).transform(*POINT)
    assert to_base == pytest.approx((*origin, 250.0), abs=1e-9)
    assert from_code == pytest.approx(Transformer.from_crs(9893, target, always_xy=True).transform(*to_base), abs=1e-9)
    assert abs(from_code[2] - 250.0) > 40

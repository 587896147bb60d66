// AxisInfo and Ellipsoid: read-only snapshots of parts of a CRS, made only by the CRS getters.
#pragma once

#include "crs/crs.hpp"
#include "python/binding/py.hpp"

namespace meridra::python {

// A new list with one AxisInfo per axis of the CRS's own coordinate system, in axis order; null with an
// exception set on failure.
PyObject* make_axis_info_list(const crs::Crs& crs);

// A new Ellipsoid object; null with an exception set on failure.
PyObject* make_ellipsoid(const crs::EllipsoidInfo& info);

}  // namespace meridra::python

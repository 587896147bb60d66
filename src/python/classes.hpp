// The five classes of the module. Each getter returns the class's cached type object (borrowed), built
// on first use, or null with an exception set.
#pragma once

#include "python/binding/py.hpp"

namespace meridra::python {

PyObject* transformer_type();
PyObject* coordinate_type();
PyObject* crs_type();
PyObject* axis_info_type();
PyObject* ellipsoid_type();

}  // namespace meridra::python

// PyCoordinate: the payload of a Python Coordinate, and its conversions for the other classes.
#pragma once

#include "python/binding/py.hpp"

namespace meridra::python {

struct PyCoordinate {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// A new Coordinate object holding c; null with an exception set on failure.
PyObject* make_coordinate(const PyCoordinate& c);

// Copies the payload when obj is a Coordinate; false otherwise (no exception set).
bool coordinate_payload(PyObject* obj, PyCoordinate& out);

}  // namespace meridra::python

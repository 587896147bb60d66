// Ellipsoid: the type object is registered at start-up; its payload, constructor and methods are filled
// in as the layers beneath it land.
#include "python/binding/py_class.hpp"
#include "python/classes.hpp"

namespace meridra::python {
namespace {

struct PyEllipsoidStub {};

ClassDef describe() {
  return ClassDef{"Ellipsoid", "Ellipsoid parameters for a CRS.", nullptr, nullptr, {}};
}

}  // namespace

PyObject* ellipsoid_type() { return PyClass<PyEllipsoidStub>::type(&describe); }

}  // namespace meridra::python

// CRS: the type object is registered at start-up; its payload, constructor and methods are filled
// in as the layers beneath it land.
#include "python/binding/py_class.hpp"
#include "python/classes.hpp"

namespace meridra::python {
namespace {

struct PyCRSStub {};

ClassDef describe() {
  return ClassDef{"CRS", "CRS(definition)\n--\n\nA Coordinate Reference System: a datum, a coordinate system and, for projected CRSs, a map projection.", nullptr, nullptr, {}};
}

}  // namespace

PyObject* crs_type() { return PyClass<PyCRSStub>::type(&describe); }

}  // namespace meridra::python

// AxisInfo: the type object is registered at start-up; its payload, constructor and methods are filled
// in as the layers beneath it land.
#include "python/binding/py_class.hpp"
#include "python/classes.hpp"

namespace meridra::python {
namespace {

struct PyAxisInfoStub {};

ClassDef describe() {
  return ClassDef{"AxisInfo", "A single coordinate-system axis (name, abbreviation, direction, unit).", nullptr, nullptr, {}};
}

}  // namespace

PyObject* axis_info_type() { return PyClass<PyAxisInfoStub>::type(&describe); }

}  // namespace meridra::python

// Transformer: the type object is registered at start-up; its payload, constructor and methods are filled
// in as the layers beneath it land.
#include "python/binding/py_class.hpp"
#include "python/classes.hpp"

namespace meridra::python {
namespace {

struct PyTransformerStub {};

ClassDef describe() {
  return ClassDef{"Transformer", "Transformer(from_crs, to_crs, always_xy=False, area_of_interest=None)\n--\n\nWraps a coordinate-transformation backend (a CRS-to-CRS facade pair, or a\nraw `+proj=pipeline` program) for use in Python.", nullptr, nullptr, {}};
}

}  // namespace

PyObject* transformer_type() { return PyClass<PyTransformerStub>::type(&describe); }

}  // namespace meridra::python

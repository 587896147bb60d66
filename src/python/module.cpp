// Module start-up: multi-phase initialisation. The execution step adds the five classes, the two
// exception types and __version__, in that order, each also appended to __all__; it stops at the first
// failure. Before them it installs the access to the embedded CRS database; nothing else happens at import:
// no database is opened, no cache, runtime or thread is made.
#include <string>

#include "db/crs_database.hpp"
#include "python/binding/guard.hpp"
#include "python/binding/py.hpp"
#include "python/binding/py_ref.hpp"
#include "python/classes.hpp"
#include "python/errors.hpp"

namespace meridra::python {
namespace {

constexpr const char* kVersion = "0.1.5";

// Appends name to __all__ (creating the list first), then sets the attribute. Steals no reference.
bool add_name(PyObject* module, const char* name, PyObject* value) {
  if (value == nullptr) return false;
  PyRef all = PyRef::steal(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
    PyErr_Clear();
    all = PyRef::steal(PyList_New(0));
    if (!all || PyObject_SetAttrString(module, "__all__", all.get()) < 0) return false;
  }
  if (!PyList_Check(all.get())) {
    PyErr_SetString(PyExc_TypeError, "__all__ is not a list");
    return false;
  }
  PyRef text = PyRef::steal(PyUnicode_FromString(name));
  if (!text) return false;
  MERIDRA_INVARIANT(PyList_Append(all.get(), text.get()) == 0, "could not append __name__ to __all__");
  return PyObject_SetAttrString(module, name, value) == 0;
}

int module_exec(PyObject* module) {
  return guarded<int>(-1, [&]() -> int {
    if (!PyModule_Check(module)) {
      PyErr_SetString(PyExc_TypeError, "'module' object expected");
      return -1;
    }
    // The embedded CRS database answers every database call from now on; installing it opens nothing. Its
    // image never changes, so its handles serve call after call.
    db::set_database_opener(db::embedded_database_opener(), db::DatabaseContents::Constant);
    if (!add_name(module, "Transformer", transformer_type())) return -1;
    if (!add_name(module, "Coordinate", coordinate_type())) return -1;
    if (!add_name(module, "CRS", crs_type())) return -1;
    if (!add_name(module, "AxisInfo", axis_info_type())) return -1;
    if (!add_name(module, "Ellipsoid", ellipsoid_type())) return -1;
    if (!add_name(module, "ProjError", proj_error_type())) return -1;
    if (!add_name(module, "CRSError", crs_error_type())) return -1;
    PyRef version = PyRef::steal(PyUnicode_FromString(kVersion));
    if (!add_name(module, "__version__", version.get())) return -1;
    return 0;
  });
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&module_exec)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "meridra",
    "Python module for meridra.",
    0,
    nullptr,
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace meridra::python

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_meridra() {
  return PyModuleDef_Init(&meridra::python::module_def);
}

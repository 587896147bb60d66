/*
 * Turns a ClassDef into a heap type: a slot table is assembled in a local vector, completed with a
 * refusing constructor where the definition brings none, and handed to PyType_FromSpec.
 */
#include "python/binding/py_class.hpp"

#include <string>

#include "python/binding/guard.hpp"
#include "python/binding/py_ref.hpp"

namespace meridra::python {

namespace {

// Constructor installed for classes that Python may not instantiate directly.
PyObject* refuse_new(PyTypeObject* tp, PyObject*, PyObject*) {
  return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
    PyRef name = PyRef::steal(PyType_GetName(tp));
    if (!name) return nullptr;
    // The text belongs to the str that name owns, so name has to live until the message is built.
    const char* text = PyUnicode_AsUTF8AndSize(name.get(), nullptr);
    if (text == nullptr) return nullptr;
    return raise_text(PyExc_TypeError, std::string("cannot create '") + text + "' instances");
  });
}

}  // namespace

PyObject* build_class(const ClassDef& def, std::size_t basicsize, destructor dealloc) {
  std::vector<PyType_Slot> slots;
  slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(dealloc)});
  slots.push_back({Py_tp_doc, const_cast<char*>(def.doc)});
  if (def.methods != nullptr) slots.push_back({Py_tp_methods, def.methods});
  if (def.getsets != nullptr) slots.push_back({Py_tp_getset, def.getsets});
  bool has_new = false;
  for (const PyType_Slot& s : def.slots) {
    if (s.slot == Py_tp_new) has_new = true;
    slots.push_back(s);
  }
  // Without this slot the type would inherit object's constructor, and dealloc would then destroy
  // a payload that was never constructed.
  if (!has_new) slots.push_back({Py_tp_new, reinterpret_cast<void*>(&refuse_new)});
  slots.push_back({0, nullptr});

  PyType_Spec type_spec{};
  type_spec.name = def.name;
  type_spec.basicsize = static_cast<int>(basicsize);
  type_spec.itemsize = 0;
  type_spec.flags = Py_TPFLAGS_DEFAULT;  // not Py_TPFLAGS_BASETYPE: no subclassing from Python
  // Taken after the last push_back, because a growing vector moves its elements.
  type_spec.slots = slots.data();
  return PyType_FromSpec(&type_spec);
}

}  // namespace meridra::python

#include "python/binding/pending_error.hpp"

#include "python/binding/py_ref.hpp"

namespace meridra::python {

void PendingError::raise() const {
  PyObject* type = type_();
  if (type == nullptr) return;  // passed on, or creating the type failed: that error stays set
  raise_text(type, message_);
}

PyObject* raise_text(PyObject* type, const std::string& message) {
  PyRef text = PyRef::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
  if (!text) return nullptr;
  PyErr_SetObject(type, text.get());
  return nullptr;
}

namespace {

// No type to make: the exception the call's Python code raised is the one set.
PyObject* already_set() { return nullptr; }

}  // namespace

PendingError passed_on() { return PendingError(&already_set, std::string()); }

PyObject* type_error_type() { return PyExc_TypeError; }
PyObject* value_error_type() { return PyExc_ValueError; }
PyObject* runtime_error_type() { return PyExc_RuntimeError; }
PyObject* overflow_error_type() { return PyExc_OverflowError; }

}  // namespace meridra::python

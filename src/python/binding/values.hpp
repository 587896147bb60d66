// Small conversions shared by every class: new Python strings from UTF-8 text, method-table casts, and
// the != that classes with an == of their own derive from it.
#pragma once

#include <string_view>

#include "python/binding/py.hpp"

namespace meridra::python {

// A new str from UTF-8 text; null with an exception set on failure.
inline PyObject* new_str(std::string_view text) {
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// A METH_VARARGS | METH_KEYWORDS (or METH_NOARGS) function as the PyCFunction a method table holds.
template <class F>
PyCFunction as_cfunction(F f) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

// not (self == other), through Python's own == (no identity shortcut, so a value unequal to itself, such
// as one holding NaN, is also != itself); errors of == propagate.
PyObject* negated_equality(PyObject* self, PyObject* other);

}  // namespace meridra::python

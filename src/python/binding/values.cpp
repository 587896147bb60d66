/*
 * Derives != from the truth value of ==.
 */
#include "python/binding/values.hpp"

namespace meridra::python {

PyObject* negated_equality(PyObject* self, PyObject* other) {
  PyObject* eq_obj = PyObject_RichCompare(self, other, Py_EQ);
  if (eq_obj == nullptr) return nullptr;
  const int eq = PyObject_IsTrue(eq_obj);
  Py_DECREF(eq_obj);
  // The truth test itself can raise and give -1; negating that would return False with an
  // exception set.
  if (eq < 0) return nullptr;
  return PyBool_FromLong(!eq);
}

}  // namespace meridra::python

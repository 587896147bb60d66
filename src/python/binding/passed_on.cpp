/*
 * Matches the pending exception against exception classes, subclasses included.
 */
#include "python/binding/passed_on.hpp"

namespace meridra::python {

bool clear_failure_of(std::initializer_list<PyObject*> kinds) {
  for (PyObject* kind : kinds) {
    if (PyErr_ExceptionMatches(kind)) {
      PyErr_Clear();
      return true;
    }
  }
  return false;
}

bool is_interrupt_or_exit() {
  // The null test comes first, since PyErr_ExceptionMatches must not be called without an
  // exception set.
  return PyErr_Occurred() != nullptr && !PyErr_ExceptionMatches(PyExc_Exception);
}

}  // namespace meridra::python

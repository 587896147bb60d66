/*
 * Builds the panic type on first use and sets it, with a message, as the current Python error;
 * both steps need the interpreter lock.
 */
#include "python/binding/panic.hpp"

#include "python/binding/pending_error.hpp"

namespace meridra::python {

PyObject* panic_exception_type() {
  // Once-cell: filled under the interpreter lock on first use, never released.
  static PyObject* type = nullptr;
  if (type == nullptr) {
    type = PyErr_NewExceptionWithDoc(
        "meridra.PanicException",
        "An internal invariant of meridra was found broken. Derives from BaseException on purpose.",
        PyExc_BaseException, nullptr);
  }
  return type;
}

void raise_panic(const std::string& text) {
  PyObject* type = panic_exception_type();
  // Creating the type failed and left its own exception set, so the caller still finds an error.
  if (type == nullptr) return;
  raise_text(type, text.empty() ? std::string("meridra: internal error") : text);
}

}  // namespace meridra::python

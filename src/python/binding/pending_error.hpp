// PendingError: an error on its way to Python, held as an exception type plus a message. The exception
// object is created only when the error is handed to the interpreter, with the message as its single
// argument.
#pragma once

#include <string>

#include "python/binding/py.hpp"

namespace meridra::python {

class PendingError {
 public:
  // type_getter returns a borrowed reference to a long-lived exception type (or null with an exception set).
  using TypeGetter = PyObject* (*)();

  PendingError(TypeGetter type, std::string message) : type_(type), message_(std::move(message)) {}

  const std::string& message() const noexcept { return message_; }

  // Sets the Python exception. Requires the interpreter lock.
  void raise() const;

 private:
  TypeGetter type_;
  std::string message_;
};

// The error of a call whose Python code raised: that exception is set already and passes on unchanged,
// raise() leaving it as it is. Requires that nothing clears or replaces it before raise().
PendingError passed_on();

// Getters for the interpreter's own exception types, for PendingError.
PyObject* type_error_type();
PyObject* value_error_type();
PyObject* runtime_error_type();
PyObject* overflow_error_type();

// Raises a Python exception of the given type with a UTF-8 message; always returns null.
PyObject* raise_text(PyObject* type, const std::string& message);

}  // namespace meridra::python

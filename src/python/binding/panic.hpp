// The panic exception: what an internal invariant failure inside a Python-visible call becomes. It derives
// from BaseException, so `except Exception` does not swallow a bug.
#pragma once

#include <string>

#include "python/binding/py.hpp"

namespace meridra::python {

// Borrowed reference to the panic exception type, created once per process; null with an error set if
// the interpreter refused to create it.
PyObject* panic_exception_type();

// Sets the panic exception with the given text (a fixed generic text when empty).
void raise_panic(const std::string& text);

}  // namespace meridra::python

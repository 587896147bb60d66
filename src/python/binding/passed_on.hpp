// Telling a conversion that failed from an exception that only passed through it. Reading an argument runs
// Python code (__float__, __index__, __len__, __iter__, __getitem__, a __getattr__), which may raise
// anything: an interrupt (KeyboardInterrupt, raised wherever the signal finds Python code running), an exit,
// MemoryError, or the caller's own exception. Only the exceptions a conversion raises itself when the value
// is not of the kind it asks for may be cleared or turned into the module's own error; every other
// exception reaches the caller unchanged. Requires the interpreter lock.
#pragma once

#include <initializer_list>

#include "common/result.hpp"
#include "python/binding/py.hpp"

namespace meridra::python {

// The failure of a call that left a Python exception set, which its caller passes on as it is.
struct Raised {};

template <class T>
using PyResult = common::Result<T, Raised>;

// requires: an exception is set. Clears it and returns true when it is an instance of one of `kinds`
// (exception types); otherwise leaves it set and returns false.
bool clear_failure_of(std::initializer_list<PyObject*> kinds);

// Whether the exception set is an interrupt, an exit or another BaseException that is no Exception: not
// about the value being read at all. False when none is set.
bool is_interrupt_or_exit();

}  // namespace meridra::python

// PyRef: an owned reference to a Python object, released on destruction. Requires the interpreter lock
// wherever it is copied, reset or destroyed holding an object, except while the interpreter finalizes, when
// a thread it ends unwinds without the lock and the reference is left to the process's end.
#pragma once

#include <utility>

#include "python/binding/gil.hpp"
#include "python/binding/py.hpp"

namespace meridra::python {

class PyRef {
 public:
  PyRef() = default;
  // Takes over a new reference (may be null).
  static PyRef steal(PyObject* o) { PyRef r; r.p_ = o; return r; }
  // Adds a reference to a borrowed object.
  static PyRef borrow(PyObject* o) { Py_XINCREF(o); return steal(o); }

  PyRef(const PyRef& o) : p_(o.p_) { Py_XINCREF(p_); }
  PyRef(PyRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  PyRef& operator=(PyRef o) noexcept { std::swap(p_, o.p_); return *this; }
  ~PyRef() {
    if (p_ != nullptr && python_objects_releasable()) Py_DECREF(p_);
  }

  PyObject* get() const noexcept { return p_; }
  PyObject* release() noexcept { return std::exchange(p_, nullptr); }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  PyObject* p_ = nullptr;
};

}  // namespace meridra::python

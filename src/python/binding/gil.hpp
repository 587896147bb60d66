// Releasing the interpreter lock for the length of a scope. The lock is taken back when the scope ends,
// also when it ends by an exception, so a broken invariant inside a batch loop still reaches Python with
// the lock held. Code inside the scope must not touch any Python object.
#pragma once

#include "python/binding/py.hpp"

namespace meridra::python {

class ReleasedGil {
 public:
  ReleasedGil() : state_(PyEval_SaveThread()) {}
  ~ReleasedGil() { PyEval_RestoreThread(state_); }
  ReleasedGil(const ReleasedGil&) = delete;
  ReleasedGil& operator=(const ReleasedGil&) = delete;

 private:
  PyThreadState* state_;
};

}  // namespace meridra::python

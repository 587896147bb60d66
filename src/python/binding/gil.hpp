// Running work with the interpreter lock released, and what code on the way out of a call may still do with
// Python objects.
//
// A daemon thread that asks for the interpreter lock back while the interpreter is finalizing is ended by
// the interpreter (Python 3.11 to 3.13 call pthread_exit, which unwinds the thread's C++ frames by a forced
// unwind). So the lock is taken back in plain code, never in a destructor: a forced unwind that starts in a
// destructor, which is noexcept, ends the whole process in std::terminate. The frames it then passes hold no
// interpreter lock, and the destructors there leave Python objects alone (python_objects_releasable).
#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "python/binding/py.hpp"

namespace meridra::python {

// Whether Python objects may be released from here: false once the interpreter has started to finalize
// (Py_IsInitialized turns 0 before any thread is ended), when a thread unwinding out of a call holds no
// lock and whatever it still holds is left to the process's end.
inline bool python_objects_releasable() noexcept { return Py_IsInitialized() != 0; }

// Runs body() with the interpreter lock released and returns what it returns, taking the lock back when it
// ends, also when it ends by an exception (a broken invariant), which is thrown on with the lock held.
// body() must not touch any Python object. When the interpreter finalizes meanwhile, taking the lock back
// ends the thread: the call does not return.
template <class F>
auto without_interpreter_lock(F&& body) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  PyThreadState* state = PyEval_SaveThread();
  std::exception_ptr failure;
  std::optional<R> result;
  try {
    result.emplace(body());
  } catch (...) {
    failure = std::current_exception();
  }
  PyEval_RestoreThread(state);
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

}  // namespace meridra::python

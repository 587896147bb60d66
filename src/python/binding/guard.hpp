// The boundary guard: every Python-visible call runs its body inside `guarded`, so that a C++ exception
// (a broken invariant, an allocation failure) becomes a Python exception instead of ending the process.
#pragma once

#include <new>
#include <stdexcept>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

#include "common/invariant.hpp"
#include "python/binding/panic.hpp"
#include "python/binding/py.hpp"

namespace meridra::python {

// Runs body() and returns its result; if it throws, sets a Python exception and returns `failure`.
// The one unwind it lets through is the forced unwind of a thread that the finalizing interpreter ends
// (where the thread asked for the interpreter lock back, see gil.hpp): that unwind must reach the thread's
// start, and a guard that stopped it, or were noexcept, would end the process in std::terminate.
template <class R, class F>
R guarded(R failure, F&& body) {
  try {
    return body();
#if defined(__GLIBCXX__)
  } catch (const abi::__forced_unwind&) {
    throw;
#endif
  } catch (const common::InvariantError& e) {
    raise_panic(e.what());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    raise_panic(e.what());
  } catch (...) {
    raise_panic("");
  }
  return failure;
}

}  // namespace meridra::python

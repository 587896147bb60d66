// The boundary guard: every Python-visible call runs its body inside `guarded`, so that a C++ exception
// (a broken invariant, an allocation failure) becomes a Python exception instead of ending the process.
#pragma once

#include <new>
#include <stdexcept>

#include "common/invariant.hpp"
#include "python/binding/panic.hpp"
#include "python/binding/py.hpp"

namespace meridra::python {

// Runs body() and returns its result; if it throws, sets a Python exception and returns `failure`.
template <class R, class F>
R guarded(R failure, F&& body) noexcept {
  try {
    return body();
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

// The statement boundary: a broken internal invariant, or memory running out, anywhere below the API while a
// statement is translated or run becomes that statement's error instead of leaving the process. Callers that
// check results then see an error they can report and go on from.
// Thread-safety: no state of its own.
#pragma once

#include <new>

#include "common/invariant.hpp"
#include "sql/core/error.hpp"

namespace quorl {

// Runs `body` (which returns an EngineResult) and turns what it throws into that result's error.
template <class F>
auto at_statement_boundary(F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const meridra::common::InvariantError& e) {
    return meridra::common::Err{EngineError::internal(e.what())};
  } catch (const std::bad_alloc&) {
    return meridra::common::Err{EngineError::internal("out of memory")};
  }
}

}  // namespace quorl

// The WHERE terms a loop tests: each term is tested in the innermost loop among the tables it reads (a
// term holding a subquery in the innermost loop of all), right after that loop's head.
#pragma once

#include <cstddef>

#include "sql/core/translate/emitter/loop/loop_nest.hpp"

namespace quorl::core {

// Emits the tests of the unconsumed terms placed at join-order position k that belong to an outer join's
// ON clause (`on_terms`) or to the WHERE clause (!on_terms); a row failing one goes to the loop's next row.
EngineStatus emit_loop_terms(LoopNest& nest, std::size_t k, bool on_terms);

}  // namespace quorl::core

// The constraints a virtual table's loop offers to its module's best-index answer: the WHERE comparisons
// decided at that loop between one of its columns and a value.
#pragma once

#include <cstddef>
#include <vector>

#include "sql/core/translate/emitter/loop/loop_nest.hpp"

namespace quorl::core {

// The constraints for the virtual table at join-order position k. A constraint's term_ref is twice the
// term's index in nest.terms, plus one when the table's column stands on the right of the comparison.
EngineResult<std::vector<VirtualIndexConstraint>> virtual_table_constraints(const LoopNest& nest, std::size_t k);

}  // namespace quorl::core

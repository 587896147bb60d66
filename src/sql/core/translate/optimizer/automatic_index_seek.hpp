// The automatic index of an inner table that has no usable index: built once per run of the statement
// over the columns the table's loop reads, led by the columns its usable constraints name, it replaces a
// full scan per outer row with a seek.
#pragma once

#include <optional>
#include <vector>

#include "sql/core/translate/optimizer/join_plan.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// The seek over an automatic index for table t at join-order position prefix.size() - 1 (`prefix` holds
// the join order up to and including t), or none when no constraint can key it or a column the loop
// reads has no name.
EngineResult<std::optional<AccessOperation>> automatic_index_seek(const JoinedTable& t, const AccessChoice& a,
                                                                  const TableConstraintSet& set,
                                                                  const std::vector<JoinOrderMember>& prefix,
                                                                  const std::vector<WhereTerm>& terms);

}  // namespace quorl::core

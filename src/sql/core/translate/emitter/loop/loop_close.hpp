// The loop ends of a SELECT, UPDATE or DELETE, innermost first: each loop moves to its next row (and an IN
// list seek to its next value), and a LEFT JOIN loop that matched nothing runs its body once more with the
// table's row of NULLs.
#pragma once

#include <vector>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

// Requires: open_table_loop has opened these loops. After: every loop's exit label is resolved.
EngineStatus close_table_loop(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs,
                              const std::vector<JoinOrderMember>& join_order);

}  // namespace quorl::core

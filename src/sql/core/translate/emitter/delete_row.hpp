// The work a DELETE does for one row its loop has found, the target's cursor on the row: the BEFORE
// triggers (after which a row they removed is passed over), the row's index entries and the row removed
// (a virtual table's module asked to remove it), RETURNING with the row's values, the AFTER triggers and
// the LIMIT countdown.
#pragma once

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

// requires: the plan's one target and the context's loop labels and end label; the table cursor and the
// cursor of each of the table's indexes registered in the builder.
EngineStatus emit_delete_row(ProgramBuilder& b, DeletePlan& plan, EmitContext& ctx, const Schema& schema);

}  // namespace quorl::core

// ORDER BY through a sorter: the sorter opened before the loops, one record per row from the loop body
// (the sort keys, then the result columns that are not already keys), and the output pass after the loops
// that reads the sorted records back into the result registers and delivers them with OFFSET and LIMIT.
#pragma once

#include <optional>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

EngineStatus open_order_by_sorter(ProgramBuilder& b, EmitContext& ctx, const std::vector<OrderByItem>& order_by,
                                  const TableReferences& refs);
EngineStatus emit_sorter_record(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan);
EngineStatus emit_order_by(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan);

// The collation of a sort key: a column's declared one, a COLLATE's, none otherwise.
EngineResult<std::optional<Collation>> order_by_key_collation(const Expr& e, const TableReferences& refs);

}  // namespace quorl::core

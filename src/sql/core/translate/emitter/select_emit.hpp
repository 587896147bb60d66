// The program of one SELECT: LIMIT and OFFSET, registers, sorters and cursors; the nested loops with the
// WHERE terms; the per-row work; after the loops the GROUP BY, aggregate or ORDER BY output. A top-level
// SELECT ends the program; compound arms and subqueries call emit_query with contexts of their own.
#pragma once

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

EngineStatus emit_program_for_select(ProgramBuilder& b, SelectPlan plan, const Schema& schema,
                                     const ExtensionLookup* extensions);

// The body of one SELECT; returns its first result register.
EngineResult<std::size_t> emit_query(ProgramBuilder& b, SelectPlan& plan, EmitContext& ctx);

}  // namespace quorl::core

// The program of one SELECT: LIMIT and OFFSET, registers, sorters and cursors; the nested loops with the
// WHERE terms; the per-row work; after the loops the GROUP BY, aggregate or ORDER BY output. A top-level
// SELECT ends the program; compound arms and subqueries call emit_query (declared in nested_query.hpp,
// defined here) with contexts of their own.
#pragma once

#include "sql/core/translate/emitter/emit_context.hpp"
#include "sql/core/translate/emitter/nested_query.hpp"

namespace quorl::core {

EngineStatus emit_program_for_select(ProgramBuilder& b, SelectPlan plan, const Schema& schema,
                                     const ExtensionLookup* extensions);

}  // namespace quorl::core

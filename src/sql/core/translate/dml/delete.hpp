// DELETE: the statement becomes a DeletePlan (its target, WHERE terms, LIMIT and OFFSET, RETURNING, the
// indexes to maintain), which the optimizer gives an access path and code generation turns into the row
// loop. build_delete_plan also serves EXPLAIN QUERY PLAN.
#pragma once

#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/translate/plan/table_reference_counter.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineResult<Plan> build_delete_plan(const Schema& schema, parser::ParsedStatement::Delete stmt,
                                     TableReferenceCounter& counter);

EngineResult<vdbe::ProgramBuilder> translate_delete(const Schema& schema, parser::ParsedStatement::Delete stmt,
                                                    const ExtensionLookup* extensions, vdbe::ProgramBuilder b);

}  // namespace quorl::core

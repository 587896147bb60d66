// UPDATE: the statement becomes an UpdatePlan (its target, the assignments, WHERE terms, LIMIT and OFFSET,
// RETURNING, the indexes whose entries change, the OR clause), which the optimizer gives an access path and
// code generation turns into the row loop. build_update_plan also serves ALTER TABLE and EXPLAIN QUERY
// PLAN. A row-value assignment (a, b) = (x, y) assigns each column its own value.
#pragma once

#include <functional>

#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/translate/plan/table_reference_counter.hpp"
#include "sql/core/translate/write/write_target.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

// `schema_table`: whether the target may be a schema table (only ALTER TABLE's own UPDATE; a statement
// writing one is refused with "table <name> may not be modified").
EngineResult<Plan> build_update_plan(const Schema& schema, parser::ParsedStatement::Update stmt,
                                     TableReferenceCounter& counter,
                                     SchemaTableWrite schema_table = SchemaTableWrite::Refused);

// `after_update` emits instructions after the row loop (ALTER TABLE's schema work); none for a statement.
EngineResult<vdbe::ProgramBuilder> translate_update(const Schema& schema, parser::ParsedStatement::Update stmt,
                                                    const ExtensionLookup* extensions, vdbe::ProgramBuilder b,
                                                    std::function<void(vdbe::ProgramBuilder&)> after_update = {},
                                                    SchemaTableWrite schema_table = SchemaTableWrite::Refused);

}  // namespace quorl::core

// ANALYZE: counts the entries of b-trees into sqlite_stat1 (tbl, idx, stat), creating that table when the
// schema has none, replacing the rows of what it analyses, and reloading the schema so that the planner
// sees the new statistics. Only the main database is analysed.
#pragma once

#include <optional>

#include "sql/core/schema/schema.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_analyze(const Schema& schema,
                                                     const std::optional<parser::QualifiedName>& target,
                                                     vdbe::ProgramBuilder b);

}  // namespace quorl::core

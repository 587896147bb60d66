// CREATE INDEX and DROP INDEX. CREATE INDEX writes the index's schema row and fills the new b-tree from the
// table in the same program: every row's key is sorted, then appended in order; a UNIQUE index refuses a
// key that is already present, so an index that claims uniqueness never holds duplicates. DROP INDEX
// deletes the row, frees the b-tree and removes the index from the schema; the automatic index of a
// PRIMARY KEY or UNIQUE constraint belongs to its table and cannot be dropped on its own.
#pragma once

#include "sql/core/schema/schema.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_create_index(const Schema& schema,
                                                          const parser::ParsedStatement::CreateIndex& stmt,
                                                          vdbe::ProgramBuilder b);

EngineResult<vdbe::ProgramBuilder> translate_drop_index(const Schema& schema, const parser::QualifiedName& name,
                                                        bool if_exists, vdbe::ProgramBuilder b);

}  // namespace quorl::core

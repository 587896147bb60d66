// INSERT into a WITHOUT ROWID table: each row is one record of all columns in the table's b-tree, keyed by
// its leading PRIMARY KEY columns (CREATE TABLE keeps them leading), after its NOT NULL, STRICT, CHECK and
// key conflict checks, with RETURNING. What such a table cannot carry here (other indexes, triggers, ON
// CONFLICT clauses) is refused rather than ignored.
#pragma once

#include <memory>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_insert_without_rowid(const Schema& schema,
                                                                  const std::shared_ptr<BTreeTable>& table,
                                                                  parser::ParsedStatement::Insert stmt,
                                                                  const ExtensionLookup* extensions,
                                                                  vdbe::ProgramBuilder b);

}  // namespace quorl::core

// DROP TABLE: deletes the table's sqlite_schema rows (its own, its indexes' and its triggers'), frees the
// b-trees of its indexes and of the table, repairs schema rows whose root page the storage moved while
// freeing, and removes the table with its indexes and triggers from the connection's schema. A virtual
// table is destroyed through its module. The schema table itself cannot be dropped.
#pragma once

#include "sql/core/schema/schema.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_drop_table(const Schema& schema, const parser::QualifiedName& name,
                                                        bool if_exists, vdbe::ProgramBuilder b);

}  // namespace quorl::core

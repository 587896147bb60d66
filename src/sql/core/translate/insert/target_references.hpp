// The target of an INSERT as a table of the statement, for what is bound against it: its CHECK
// constraints, RETURNING and an upsert's DO UPDATE, subqueries of theirs included. It answers to its own
// name, folded as a qualifier is looked up; RETURNING and DO UPDATE also read it by the INSERT's alias
// (INSERT INTO t AS x): one table under two names, so t.a and x.a read the same column.
#pragma once

#include <memory>
#include <optional>

#include "sql/core/schema/table.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// The references of the target alone, under its own name.
TableReferences insert_target_references(const std::shared_ptr<BTreeTable>& table, TableReferenceId id);

// Adds the INSERT's alias, if it gives one, as a second name of the target. A CHECK constraint, written
// with the table, is bound before and never sees it.
void add_insert_target_alias(TableReferences& refs, const std::optional<parser::Name>& alias);

}  // namespace quorl::core

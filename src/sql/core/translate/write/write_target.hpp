// What DELETE and UPDATE share before their plans differ: the target table looked up and checked (a view,
// a partly loaded table, clauses this engine does not carry out are refused rather than ignored), its one
// joined-table entry, and the rewrite that makes ORDER BY ... LIMIT choose exactly the rows it names.
#pragma once

#include <cstdint>
#include <optional>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/translate/plan/table_reference_counter.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

// Who writes: a statement may not write a schema table; the engine's own ALTER TABLE stores a table's new
// definition through an UPDATE of its database's schema table.
enum class SchemaTableWrite : std::uint8_t { Refused, AlterTable };

struct WriteTargetClauses {
  const char* statement;  // "DELETE" or "UPDATE"
  bool with = false;
  bool index_hint = false;
  SchemaTableWrite schema_table = SchemaTableWrite::Refused;
};

// The target of a DELETE or UPDATE as its plan's only joined table.
EngineResult<JoinedTable> plan_write_target(const Schema& schema, const parser::QualifiedName& name,
                                            const WriteTargetClauses& clauses, TableReferenceCounter& counter);

// ORDER BY with LIMIT picks which rows the statement changes: the WHERE clause becomes
// "rowid IN (SELECT rowid FROM target WHERE <where> ORDER BY <terms> LIMIT <limit>)" and the statement's own
// ORDER BY and LIMIT are dropped. `where`, `order_by` and `limit` are moved from; the new WHERE is returned.
EngineResult<parser::ExprBox> order_by_limit_as_rowid_set(const JoinedTable& target, const parser::QualifiedName& name,
                                                          parser::ExprBox where,
                                                          std::optional<std::vector<parser::SortedColumn>> order_by,
                                                          std::unique_ptr<parser::Limit> limit);

}  // namespace quorl::core

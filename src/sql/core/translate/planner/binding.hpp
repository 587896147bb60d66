// Column binding: every name in an expression (a bare name, table.column, database.table.column) becomes
// a resolved reference to a table of the statement (Expr::Column, Expr::RowId) or a copy of a result
// column's expression when it names a result-column alias; each column read is recorded in its table's
// used-column mask. Bare names search the joined tables, then the outer query references, then the
// result-column aliases; a column that a USING or NATURAL join merges into a left table's column is no
// match of its own (the left table's column answers). Subqueries are not entered (they bind when they are
// planned).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

struct BindingContext {
  TableReferences& refs;
  const std::vector<ResultSetColumn>* result_columns = nullptr;  // aliases a name may resolve to
  const Schema& schema;
};

EngineStatus bind_column_references(Expr& e, BindingContext ctx);

// Whether the table has a rowid to name (a B-tree table with rowids, a virtual table); a subquery, a view
// or a WITHOUT ROWID table has none.
bool table_has_rowid(const Table& t);

// The rowid step of binding a bare name no declared column has: none unless `normalized_name` is a name
// of the rowid (rowid, oid, _rowid_); then the rowid of the only joined table, or "ROWID is ambiguous"
// with several.
EngineResult<std::optional<Expr>> resolve_rowid_alias_reference(std::string_view normalized_name,
                                                                 TableReferenceId first_table,
                                                                 const TableReferences& refs);

}  // namespace quorl::core

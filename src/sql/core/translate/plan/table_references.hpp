// Operations on the table list of a plan that every compiler stage shares: column names for display and
// statement columns, the joined table of a FROM-clause subquery, and the covering-index test. Lookups by
// TableReferenceId search the joined tables first, then the outer query references; the first match wins.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/core/translate/plan/plan.hpp"
#include "sql/parser/ast/render.hpp"

namespace quorl::core {

// The name of column `column` of table `id`, searching the levels in order; empty when unknown.
std::string find_table_reference_by_internal_id(const std::vector<const TableReferences*>& levels,
                                                TableReferenceId id, std::size_t column);

// The expression renderer's context over a list of table-reference levels (innermost first).
class PlanRenderContext : public parser::RenderContext {
 public:
  explicit PlanRenderContext(std::vector<const TableReferences*> levels) : levels_(std::move(levels)) {}
  std::string table_identifier(TableReferenceId id) const override;
  std::string column_name(TableReferenceId id, std::size_t column) const override;

 private:
  std::vector<const TableReferences*> levels_;
};

// The column's statement name: its alias, a referenced column's name, the rowid alias's name (or "rowid")
// for a rowid reference; none for any other expression.
std::optional<std::string> result_column_name(const ResultSetColumn& column, const TableReferences& refs);

// The declared type (class and text) of a direct column reference, in parentheses or not; none for
// anything else.
std::optional<std::pair<ColumnType, std::string>> column_type_for_expr(const Expr& e, const TableReferences& refs);

// The joined table of a FROM-clause subquery, view or common table expression: its columns come from the
// plan's (first) SELECT's result columns, each with the affinity and collation its expression has inline.
JoinedTable new_from_clause_subquery(std::string identifier, Plan plan, std::optional<JoinInfo> join_info,
                                     TableReferenceId id);

// FROM-clause subqueries nest at most this deep (a chain of CTEs each reading the one before it nests one
// level per CTE): planning and code generation walk the levels recursively, so deeper nesting is refused
// with "too many levels of nested subqueries" rather than run out of stack.
inline constexpr std::size_t kMaxSubqueryNesting = 1000;
EngineStatus check_subquery_nesting(const JoinedTable& table);

// Whether reading `index` alone gives every column the statement uses of the table.
bool index_is_covering(const JoinedTable& table, const Index& index);
// The access path reads through an index that covers the table.
bool reads_from_covering_index(const JoinedTable& table);

// The USING list of the table's join (written, or made by NATURAL); none for a table joined otherwise.
const std::optional<parser::DistinctNames>& using_names_of(const JoinedTable& t);

// Whether the USING list merges the table's column `column_name` (normalised) into the same-named column
// of a table to its left. The pair is one column: `*` lists it once, from the left table, and a bare name
// of it binds to the left table's column, which holds the value on every row (a LEFT JOIN's right column
// is NULL where no right row matched).
bool merged_by_using(const std::optional<parser::DistinctNames>& using_names, std::string_view column_name);

// The first column of the table that is the rowid alias.
std::optional<std::size_t> rowid_alias_column(const Table& table);

// The index that stands for a WITHOUT ROWID table's own B-tree (Index::without_rowid_primary_key): its
// first table_key_width columns are the PRIMARY KEY the rows are ordered and sought by. Null for any
// other table, whose own order is the rowid's.
std::shared_ptr<Index> table_key_index(const Table& table);
std::size_t table_key_width(const Table& table);

}  // namespace quorl::core

// QueryCase: one generated test case of a relation: the statements that build the database, and the
// parts of the queries the relation compares (FROM items, select list, the predicate under test, and
// what a relation adds: an aggregate, GROUP BY and HAVING, ORDER BY with LIMIT, write statements).
// The parts stay separate so that a failing case can be shrunk piece by piece.
#pragma once

#include <string>
#include <vector>

#include "rng.hpp"
#include "schema_gen.hpp"
#include "sql/core/types/collation.hpp"
#include "sql_expr.hpp"

namespace quorl::metamorphic {

struct FromItem {
  std::string table;
  std::string alias;
  std::string join;  // "" for the first item, else ",", "JOIN", "LEFT JOIN", "CROSS JOIN"
  SqlExpr on;        // empty: no ON clause
};

struct OrderTerm {
  SqlExpr expr;
  std::string suffix;         // " COLLATE NOCASE DESC" ...
  core::Collation collation;  // the collation the term sorts under
  bool descending = false;
  bool nulls_last = false;
};

struct QueryCase {
  std::vector<std::string> setup;

  std::vector<FromItem> from;
  std::vector<std::string> columns;          // the select list
  std::vector<core::Collation> collations;   // each select-list column's collation
  SqlExpr where;                             // the predicate under test

  bool distinct = false;
  std::string aggregate;        // "count(*)", "sum(a.c1)", "min(a.c0)" ...
  core::Collation aggregate_collation = core::Collation::Binary;
  std::string group_by;         // the grouping column
  SqlExpr having;               // the predicate under test of a grouped query
  std::vector<OrderTerm> order_by;
  long limit = -1;
  long offset = 0;
  std::vector<std::string> writes;
  std::string write_head;  // a write the relation gives its WHERE: "DELETE FROM t", "UPDATE t SET ..."
  std::string write_tail;  // and what follows its WHERE (" RETURNING *")
  std::string index_hint;       // an index of the first table to name in INDEXED BY
  std::vector<std::string> values;  // literal operand values of an expression
  std::string other_table;          // a table the relation joins the query's result to ...
  SqlExpr other_on;                 // ... and the join's condition
  int cache_pages = 0;              // a page cache this small for the writes (0: the default)
};

// The FROM clause; `not_indexed` adds NOT INDEXED to every table, `hint` (when not empty) INDEXED BY
// that index to the first one.
std::string from_sql(const QueryCase& c, bool not_indexed = false, const std::string& hint = "");
std::string select_list(const QueryCase& c);

// A case with a FROM clause of one to three tables of the schema and the select list of all their columns.
QueryCase random_from(Rng& rng, const SchemaSpec& schema, class ExprGen& gen);
// The same with a random predicate under test as `where`.
QueryCase random_filtered_query(Rng& rng, const SchemaSpec& schema);
// The columns in scope of the FROM items ("a.c0", ...).
std::vector<std::string> scope_columns(const SchemaSpec& schema, const QueryCase& c);
core::Collation collation_of(const ColumnSpec& column);

// The case written out: its setup and the given queries, for a failure report.
std::string case_script(const QueryCase& c, const std::vector<std::string>& queries);

}  // namespace quorl::metamorphic

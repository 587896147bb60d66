// The query plan: the middle form between a parsed SELECT, UPDATE or DELETE and its bytecode. Planners
// build it (FROM order, forward scans, nothing consumed), the optimizer rewrites it in place (join order,
// access paths, consumed WHERE terms), code generation reads it and fills the few code-generation fields
// (DISTINCT contexts, sorter and coroutine destinations). Plain data owned outright, except the schema
// objects (tables, indexes) it shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sql/core/functions/agg_func.hpp"
#include "sql/core/schema/index.hpp"
#include "sql/core/schema/table.hpp"
#include "sql/core/translate/plan/bit_sets.hpp"
#include "sql/core/vdbe/operands.hpp"
#include "sql/parser/ast/select.hpp"

namespace quorl::core {

using parser::CompoundOperator;
using parser::Expr;
using parser::ExprList;
using parser::SortDirection;
using parser::TableReferenceId;
using vdbe::BranchOffset;

enum class IterationDirection : std::uint8_t { Forwards, Backwards };

// One ORDER BY entry (or seek key entry): an expression and its direction.
struct OrderByItem {
  Expr expr;
  SortDirection direction = SortDirection::Asc;
};

struct SeekKeyOperator {
  enum class Kind : std::uint8_t { GE, GT, LE, LT };
  Kind kind = Kind::GE;
  bool eq_only = false;  // GE and LE only
  bool operator==(const SeekKeyOperator&) const = default;
};

// How many leading key entries form the probe, whether a NULL is appended, and the comparison.
struct SeekKey {
  std::size_t len = 0;
  bool null_pad = false;
  SeekKeyOperator op;
  bool operator==(const SeekKey&) const = default;
};
using TerminationKey = SeekKey;

struct SeekDef {
  std::vector<OrderByItem> key;  // in index-column order, each with its index column's direction
  // The affinity of the table column behind each key entry: a probe takes it before it is compared with
  // the stored keys, as the comparison it stands for would convert it.
  std::vector<Affinity> key_affinity;
  std::optional<SeekKey> seek;
  std::optional<TerminationKey> termination;
  IterationDirection iter_dir = IterationDirection::Forwards;
  // A range bounded on both sides (x > 10 AND x < 20): the value of the termination key's last entry,
  // where the seek key's last entry holds the other bound; none when both keys share their entries.
  std::optional<Expr> termination_bound;
  Affinity termination_bound_affinity = Affinity::Blob;
  // The comparison behind each key entry and then the termination bound's, seen with the column on the
  // left (an IN list as an equality): what EXPLAIN QUERY PLAN shows.
  std::vector<parser::Operator> constraint_ops;
};

// The access path of one joined table: a scan (through the table, or an index when `index` is set), the
// single row of a rowid, or a range seek (through an index, or the rowid order when `index` is null).
struct AccessOperation {
  struct Scan {
    IterationDirection iter_dir = IterationDirection::Forwards;
    std::shared_ptr<Index> index;
  };
  struct RowidEq {
    Expr cmp_expr;
  };
  struct Seek {
    std::shared_ptr<Index> index;
    SeekDef seek_def;
  };
  std::variant<Scan, RowidEq, Seek> v;

  bool is_scan() const noexcept { return v.index() == 0; }
  bool is_search() const noexcept { return v.index() != 0; }
  // The index a Scan or Seek reads through; null for rowid access.
  const std::shared_ptr<Index>& index() const noexcept;
};

struct JoinInfo {
  bool outer = false;
  std::optional<parser::DistinctNames> using_names;  // the USING list, written or from NATURAL
};

struct JoinedTable {
  AccessOperation op;
  Table table;
  std::string identifier;  // alias when given, else the table's name
  TableReferenceId internal_id;
  std::optional<JoinInfo> join_info;
  ColumnUsedMask col_used_mask;
  // The statement holds subqueries, which may read any column of this table (their columns are bound only
  // when they are emitted, so col_used_mask does not know them): no index stands in for the table's row.
  bool read_by_subqueries = false;
  // FROM t NOT INDEXED: read without any index (a rowid lookup still counts); FROM t INDEXED BY i: no
  // index but i is considered.
  bool not_indexed = false;
  std::optional<std::string> indexed_by;

  bool is_outer_join_rhs() const noexcept { return join_info && join_info->outer; }
};

struct OuterQueryReference {
  std::string identifier;
  TableReferenceId internal_id;
  Table table;
  ColumnUsedMask col_used_mask;
  // The USING list of the table's join in its own query (see using_names_of): a bare name of one of those
  // columns binds to the left table's, in a subquery too.
  std::optional<parser::DistinctNames> using_names;
  // How many queries out the table stands: 1 for the query that encloses this one, 2 for the query
  // enclosing that, ... A bare name binds to a table of the nearest level that has the column.
  std::uint32_t level = 1;
};

// The common table expressions a FROM clause may name: a list, the latest definition first, each node
// holding one planned CTE and reaching the ones visible before it. Nodes are shared and never changed
// (a reference to a CTE takes its own copy of the definition), so a WITH clause costs one node per CTE.
struct CteScope {
  CteScope(JoinedTable definition, std::shared_ptr<const CteScope> before)
      : definition(std::move(definition)), before(std::move(before)) {}
  // Releases a long chain link by link rather than by nested destructor calls.
  ~CteScope();
  CteScope(const CteScope&) = delete;
  CteScope& operator=(const CteScope&) = delete;

  // The scope's node for `identifier`, the latest definition of that name; null when none is in scope.
  static const CteScope* find(const std::shared_ptr<const CteScope>& scope, std::string_view identifier);

  JoinedTable definition;
  mutable std::shared_ptr<const CteScope> before;  // mutable only for the destructor's unlinking
};

struct TableReferences {
  std::vector<JoinedTable> joined_tables;
  std::vector<OuterQueryReference> outer_query_refs;
  // The common table expressions in scope where the query was planned; its expression subqueries, planned
  // when they are emitted, see the same ones.
  std::shared_ptr<const CteScope> ctes;
  // The database of the stored view whose text the query is part of (PlanningContext): its expression
  // subqueries read their names in that database as the rest of its text does.
  std::optional<std::uint32_t> stored_text_database;

  // Whether a joined table or outer reference holds this very schema object (B-tree, pseudo, virtual).
  bool references_table(const Table& table) const;
  void push_joined_table(JoinedTable table) { joined_tables.push_back(std::move(table)); }
  // Marks a column read; an unknown id is an internal error.
  EngineStatus set_column_used(TableReferenceId id, std::size_t column);

  const JoinedTable* find_joined(TableReferenceId id) const;
  JoinedTable* find_joined(TableReferenceId id);
  std::optional<std::size_t> joined_position(TableReferenceId id) const;
  // The table by the shared rule: joined tables first, then outer references.
  const Table* find_table(TableReferenceId id) const;
};

struct WhereTerm {
  Expr expr;
  std::optional<TableReferenceId> from_outer_join;  // the LEFT JOIN right table whose ON clause held it
  bool consumed = false;
};

struct JoinOrderMember {
  TableReferenceId table_id;
  std::size_t original_idx = 0;
  bool is_outer = false;
  bool operator==(const JoinOrderMember&) const = default;
};

struct ResultSetColumn {
  Expr expr;
  std::optional<std::string> alias;
  AggregateMask contains_aggregates;
  // A plain column reference's name as the select list writes it (the column part, unquoted, letter
  // case kept), which names the result column where it has no alias; none for any other expression.
  std::optional<std::string> written_name;
};

struct DistinctCtx {
  std::size_t cursor_id = 0;
  std::string ephemeral_index_name;
  BranchOffset label_on_conflict;
};

struct PlanDistinctness {
  bool distinct = false;
  std::optional<DistinctCtx> ctx;
  static PlanDistinctness non_distinct() { return {}; }
  static PlanDistinctness make_distinct() { return PlanDistinctness{true, std::nullopt}; }
};

struct Aggregate {
  AggFunc func;
  ExprList args;  // count(*) has one: the literal 1
  Expr original_expr;
  PlanDistinctness distinctness;
};

struct GroupBy {
  ExprList exprs;
  std::optional<std::vector<SortDirection>> sort_order;
  std::optional<ExprList> having;  // the AND-conjuncts of HAVING
};

struct QueryDestination {
  struct ResultRows {};
  struct CoroutineYield {
    std::size_t yield_reg = SIZE_MAX;
    BranchOffset coroutine_implementation_start = BranchOffset::placeholder();
  };
  struct EphemeralIndex {
    std::size_t cursor_id = 0;
    std::shared_ptr<Index> index;
    std::string affinities;  // applied to the row before it is inserted (one letter per column); empty: none
  };
  struct Sorter {
    std::size_t cursor_id = 0;
    std::size_t reg_sorter_data = 0;
    std::shared_ptr<const std::vector<std::size_t>> sort_key_ordinals;
  };
  std::variant<ResultRows, CoroutineYield, EphemeralIndex, Sorter> v;

  static QueryDestination result_rows() { return QueryDestination{ResultRows{}}; }
  // The destination of a FROM-clause subquery before code generation assigns its registers.
  static QueryDestination pending_coroutine() { return QueryDestination{CoroutineYield{}}; }
};

struct SelectPlan {
  TableReferences table_references;
  std::vector<JoinOrderMember> join_order;
  std::vector<ResultSetColumn> result_columns;
  std::vector<WhereTerm> where_clause;
  std::optional<GroupBy> group_by;
  std::optional<std::vector<OrderByItem>> order_by;
  std::vector<Aggregate> aggregates;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
  std::unique_ptr<Expr> limit_expr;
  std::unique_ptr<Expr> offset_expr;
  bool contains_constant_false_condition = false;
  QueryDestination query_destination = QueryDestination::result_rows();
  PlanDistinctness distinctness;
  std::vector<ExprList> values;
  std::optional<parser::With> with;
};

// Calls f on each expression of a SELECT's clauses: result columns, WHERE terms, GROUP BY with HAVING,
// ORDER BY.
template <class F>
void for_each_clause_expr(const SelectPlan& plan, F&& f) {
  for (auto& c : plan.result_columns) f(c.expr);
  for (auto& t : plan.where_clause) f(t.expr);
  if (plan.group_by) {
    for (auto& e : plan.group_by->exprs) f(e);
    if (plan.group_by->having) {
      for (auto& e : *plan.group_by->having) f(e);
    }
  }
  if (plan.order_by) {
    for (auto& o : *plan.order_by) f(o.expr);
  }
}

struct CompoundSelectPlan {
  std::vector<std::pair<SelectPlan, CompoundOperator>> left;
  SelectPlan right_most;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
  std::optional<std::vector<OrderByItem>> order_by;
  std::unique_ptr<Expr> limit_expr;
  std::unique_ptr<Expr> offset_expr;

  // The first arm: the first entry of `left`, or `right_most` when `left` is empty.
  const SelectPlan& first_arm() const { return left.empty() ? right_most : left.front().first; }
};

struct DeletePlan {
  TableReferences table_references;
  std::vector<ResultSetColumn> result_columns;  // RETURNING
  std::vector<WhereTerm> where_clause;
  std::optional<std::vector<OrderByItem>> order_by;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
  std::unique_ptr<Expr> limit_expr;
  std::unique_ptr<Expr> offset_expr;
  bool contains_constant_false_condition = false;
  std::vector<std::shared_ptr<Index>> indexes;
};

struct UpdatePlan {
  TableReferences table_references;
  std::vector<std::pair<std::size_t, Expr>> set_clauses;  // (column position, new value)
  // SET rowid = ... (or oid, _rowid_) on a table whose rowid has no alias column; with an alias the
  // assignment is that column's set clause.
  std::optional<Expr> rowid_value;
  std::vector<WhereTerm> where_clause;
  std::optional<std::vector<OrderByItem>> order_by;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
  std::unique_ptr<Expr> limit_expr;
  std::unique_ptr<Expr> offset_expr;
  std::optional<std::vector<ResultSetColumn>> returning;
  bool contains_constant_false_condition = false;
  std::vector<std::shared_ptr<Index>> indexes_to_update;
  std::optional<parser::ResolveType> or_conflict;
};

struct Plan {
  std::variant<SelectPlan, CompoundSelectPlan, DeletePlan, UpdatePlan> v;

  SelectPlan* select() noexcept { return std::get_if<SelectPlan>(&v); }
  const SelectPlan* select() const noexcept { return std::get_if<SelectPlan>(&v); }
  CompoundSelectPlan* compound() noexcept { return std::get_if<CompoundSelectPlan>(&v); }
  const CompoundSelectPlan* compound() const noexcept { return std::get_if<CompoundSelectPlan>(&v); }
  // "Select", "CompoundSelect", "Delete", "Update".
  const char* kind_name() const noexcept;
};

// Which statement a main loop serves.
enum class OperationMode : std::uint8_t { SELECT, INSERT, UPDATE, DELETE };

}  // namespace quorl::core

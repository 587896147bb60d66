// The SELECT tree: one Select wherever a query occurs (statement, subquery, CTE, view, CREATE TABLE AS,
// INSERT ... SELECT, FROM item). Builders that can refuse an item are in checks.hpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "sql/parser/ast/expr.hpp"
#include "sql/parser/errors.hpp"

namespace quorl::parser {

enum class CompoundOperator : uint8_t { Union, UnionAll, Except, Intersect };
enum class SortDirection : uint8_t { Asc, Desc };
enum class NullsPlacement : uint8_t { First, Last };
enum class Materialization : uint8_t { Unspecified, Materialized, NotMaterialized };
enum class FrameUnits : uint8_t { Groups, Range, Rows };
enum class FrameExclude : uint8_t { NoOthers, CurrentRow, Group, Ties };

const char* compound_operator_text(CompoundOperator op);
const char* sort_direction_text(SortDirection d);
const char* nulls_placement_text(NullsPlacement n);
const char* materialization_text(Materialization m);
const char* frame_units_text(FrameUnits u);
const char* frame_exclude_text(FrameExclude e);  // "EXCLUDE NO OTHERS" ...

struct SortedColumn {
  Expr expr;
  std::optional<SortDirection> order;
  std::optional<NullsPlacement> nulls;
};

struct IndexedColumn {
  Name col_name;
  std::optional<Name> collation_name;
  std::optional<SortDirection> order;
  std::string display() const { return col_name.display(); }
};

struct FrameBound {
  enum class Kind : uint8_t { CurrentRow, Following, Preceding, UnboundedFollowing, UnboundedPreceding };
  Kind kind;
  ExprBox expr;  // Following, Preceding
};

struct FrameClause {
  FrameUnits mode;
  FrameBound start;
  std::optional<FrameBound> end;
  std::optional<FrameExclude> exclude;
};

struct Window {
  std::optional<Name> base;
  std::optional<ExprList> partition_by;
  std::optional<std::vector<SortedColumn>> order_by;
  std::optional<FrameClause> frame_clause;
};

struct WindowDef {
  Name name;
  Window window;
};

// OVER (window) or OVER name
struct OverClause {
  std::variant<Window, Name> v;
  bool is_name() const { return v.index() == 1; }
};

struct FunctionTail {
  ExprBox filter_clause;
  std::optional<OverClause> over_clause;
};

struct Limit {
  Expr expr;
  ExprBox offset;
};

struct GroupBy {
  ExprList exprs;
  ExprBox having;
};

struct CommonTableExpr {
  Name tbl_name;
  std::optional<std::vector<IndexedColumn>> columns;
  Materialization materialized = Materialization::Unspecified;
  std::unique_ptr<Select> select;
};

struct With {
  bool recursive = false;
  std::vector<CommonTableExpr> ctes;
};

struct IndexHint {
  enum class Kind : uint8_t { IndexedBy, NotIndexed };
  Kind kind;
  Name name;  // IndexedBy
  std::string display() const;
};

// Join flags.
struct JoinType {
  static constexpr uint8_t INNER = 0x01, CROSS = 0x02, NATURAL = 0x04, LEFT = 0x08, RIGHT = 0x10, OUTER = 0x20;
  uint8_t bits = 0;
  bool has(uint8_t f) const { return (bits & f) != 0; }
  bool operator==(const JoinType&) const = default;
  // One join word to flags; fails "unsupported JOIN type: Ok(\"word\")".
  static std::variant<JoinType, ParseFailure> from_keyword(std::string_view word);
  std::string display() const;  // NATURAL, then FULL/LEFT/RIGHT, INNER, CROSS
  std::string debug() const;    // the set flags joined by " | "
};

struct JoinOperator {
  bool comma = false;             // Comma, else TypedJoin
  std::optional<JoinType> type;   // TypedJoin's flags, absent for a plain JOIN
  static JoinOperator make_comma() { return JoinOperator{true, std::nullopt}; }
  static JoinOperator typed(std::optional<JoinType> t) { return JoinOperator{false, t}; }
  static std::variant<JoinOperator, ParseFailure> from_words(std::string_view first, const Name* second,
                                                            const Name* third);
  std::string display() const;
};

struct JoinCondition {
  std::variant<Expr, DistinctNames> v;  // On(expr) or Using(names)
  bool is_on() const { return v.index() == 0; }
};

struct FromClause;

struct TableSource {
  struct Table { QualifiedName name; std::optional<Alias> alias; std::optional<IndexHint> hint; };
  struct TableCall { QualifiedName name; std::optional<ExprList> args; std::optional<Alias> alias; };
  struct SubSelect { std::unique_ptr<Select> select; std::optional<Alias> alias; };
  struct Sub { std::unique_ptr<FromClause> from; std::optional<Alias> alias; };
  std::variant<Table, TableCall, SubSelect, Sub> v;
};

struct JoinedSelectTable {
  JoinOperator op;
  TableSource table;
  std::optional<JoinCondition> constraint;
};

struct FromClause {
  std::unique_ptr<TableSource> select;  // first item; present once the clause is complete
  std::optional<std::vector<JoinedSelectTable>> joins;
  std::optional<JoinOperator> op;  // pending operator while parsing; absent in a finished tree
};

struct SelectColumn {
  struct ExprColumn { Expr expr; std::optional<Alias> alias; };
  struct Star {};
  struct TableStar { Name table; };
  std::variant<ExprColumn, Star, TableStar> v;
};

struct SelectInner {
  std::optional<Distinctness> distinctness;
  std::vector<SelectColumn> columns;
  std::optional<FromClause> from;
  ExprBox where_clause;
  std::optional<GroupBy> group_by;
  std::optional<std::vector<WindowDef>> window_clause;
};

struct SelectCore {
  // Select (a SelectInner in its own allocation) or Values (rows of equal length)
  std::variant<std::unique_ptr<SelectInner>, std::vector<ExprList>> v;
  bool is_values() const { return v.index() == 1; }
};

struct CompoundSelect {
  CompoundOperator op;
  SelectCore select;
};

struct SelectBody {
  SelectCore select;
  std::optional<std::vector<CompoundSelect>> compounds;
};

struct Select {
  std::optional<With> with;
  SelectBody body;
  std::optional<std::vector<SortedColumn>> order_by;
  std::unique_ptr<Limit> limit;
};

}  // namespace quorl::parser

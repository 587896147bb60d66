/*
 * Decides whether two syntax trees have the same structure, without weighing what they mean: a + b
 * differs from b + a, and x from (x). The public functions and the local eq overloads call one
 * another down the tree, with templates carrying the comparison through pointers, optionals,
 * vectors and pairs. Types that hold alternatives compare the index first, so that reading the
 * same alternative from the other side cannot fail. Comparison ends at the first difference, and
 * neither tree is changed.
 */
#include "sql/parser/ast/equality.hpp"

namespace quorl::parser {
// The helpers live in this namespace (not an unnamed one) so that the templates find the overloads for
// node types declared after them through argument-dependent lookup.

static bool eq(const Expr& a, const Expr& b) { return expr_eq(a, b); }
// Names go through names_equal instead of a plain text comparison, so its rule for matching names
// applies wherever a Name occurs in a tree.
static bool eq(const Name& a, const Name& b) { return names_equal(a, b); }
static bool eq(const Select& a, const Select& b) { return select_eq(a, b); }
static bool eq(const SortedColumn& a, const SortedColumn& b) { return sorted_column_eq(a, b); }
static bool eq(const Window& a, const Window& b) { return window_eq(a, b); }
static bool eq(const FromClause& a, const FromClause& b) { return from_clause_eq(a, b); }
static bool eq(const With& a, const With& b) { return with_eq(a, b); }
static bool eq(const QualifiedName& a, const QualifiedName& b) { return qualified_name_eq(a, b); }
// Limited to enums; without the condition this template would also be a candidate for the
// pointers, optionals and vectors handled below.
template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
static bool eq(E a, E b) { return a == b; }
// JoinType is a class holding flag bits, not an enum, so the template above does not take it.
static bool eq(const JoinType& a, const JoinType& b) { return a.bits == b.bits; }

template <class T>
static bool eq(const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
  // Two nulls are equal and a null never equals a node. Past this line both pointers can be
  // dereferenced.
  if (!a || !b) return !a && !b;
  return eq(*a, *b);
}
template <class T>
static bool eq(const std::optional<T>& a, const std::optional<T>& b) {
  // An absent part differs from one that is present but empty, so a missing argument list does not
  // equal a list of zero arguments.
  if (!a || !b) return !a && !b;
  return eq(*a, *b);
}
template <class T>
static bool eq(const std::vector<T>& a, const std::vector<T>& b) {
  // The sizes are compared first so that b[i] stays in range. Elements are matched by position, so
  // the same items in another order are unequal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!eq(a[i], b[i])) return false;
  return true;
}
// Needed for the WHEN and THEN pairs of a CASE expression.
template <class A, class B>
static bool eq(const std::pair<A, B>& a, const std::pair<A, B>& b) {
  return eq(a.first, b.first) && eq(a.second, b.second);
}
// The explicit template argument leaves only templates as candidates, so this reaches the vector
// version and does not call itself.
static bool eq(const ExprList& a, const ExprList& b) { return eq<Expr>(a, b); }

static bool eq(const Type& a, const Type& b) {
  // Type names are compared as exact text, not by the rule used for a Name.
  if (a.name != b.name) return false;
  // If either size is missing, the types are equal only when both are, so the lines below can
  // dereference the two sizes.
  if (!a.size || !b.size) return !a.size && !b.size;
  return a.size->is_max_size() == b.size->is_max_size() && eq(a.size->first, b.size->first) &&
         eq(a.size->second, b.size->second);
}
static bool eq(const FrameBound& a, const FrameBound& b) { return a.kind == b.kind && eq(a.expr, b.expr); }
static bool eq(const FrameClause& a, const FrameClause& b) {
  return a.mode == b.mode && eq(a.start, b.start) && eq(a.end, b.end) && eq(a.exclude, b.exclude);
}
static bool eq(const OverClause& a, const OverClause& b) {
  // A window given by name never equals one written out in place, even if the name refers to an
  // identical definition.
  if (a.v.index() != b.v.index()) return false;
  if (a.is_name()) return names_equal(std::get<Name>(a.v), std::get<Name>(b.v));
  return eq(std::get<Window>(a.v), std::get<Window>(b.v));
}
static bool eq(const FunctionTail& a, const FunctionTail& b) {
  return eq(a.filter_clause, b.filter_clause) && eq(a.over_clause, b.over_clause);
}
static bool eq(const WindowDef& a, const WindowDef& b) { return eq(a.name, b.name) && eq(a.window, b.window); }
static bool eq(const IndexedColumn& a, const IndexedColumn& b) {
  return eq(a.col_name, b.col_name) && eq(a.collation_name, b.collation_name) && eq(a.order, b.order);
}
static bool eq(const CommonTableExpr& a, const CommonTableExpr& b) {
  return eq(a.tbl_name, b.tbl_name) && eq(a.columns, b.columns) && a.materialized == b.materialized &&
         eq(a.select, b.select);
}
static bool eq(const Alias& a, const Alias& b) { return a.kind == b.kind && eq(a.name, b.name); }
static bool eq(const IndexHint& a, const IndexHint& b) {
  // The name counts only for hints that use one: two NOT INDEXED hints are equal whatever their
  // name fields hold.
  return a.kind == b.kind && (a.kind == IndexHint::Kind::NotIndexed || eq(a.name, b.name));
}
static bool eq(const JoinOperator& a, const JoinOperator& b) { return a.comma == b.comma && eq(a.type, b.type); }
static bool eq(const JoinCondition& a, const JoinCondition& b) {
  // ON and USING conditions are never equal to each other, even where they would join the same
  // rows.
  if (a.v.index() != b.v.index()) return false;
  if (a.is_on()) return eq(std::get<Expr>(a.v), std::get<Expr>(b.v));
  return distinct_names_eq(std::get<DistinctNames>(a.v), std::get<DistinctNames>(b.v));
}
static bool eq(const TableSource& a, const TableSource& b) {
  if (a.v.index() != b.v.index()) return false;
  // Only the alternative held by a is visited; the index test above guarantees that b holds the
  // same one, so std::get does not throw. The last branch serves the remaining alternative, which
  // has a from clause and an alias.
  return std::visit([&b](auto& x) -> bool {
    using T = std::decay_t<decltype(x)>;
    auto& y = std::get<T>(b.v);
    if constexpr (std::is_same_v<T, TableSource::Table>)
      return eq(x.name, y.name) && eq(x.alias, y.alias) && eq(x.hint, y.hint);
    else if constexpr (std::is_same_v<T, TableSource::TableCall>)
      return eq(x.name, y.name) && eq(x.args, y.args) && eq(x.alias, y.alias);
    else if constexpr (std::is_same_v<T, TableSource::SubSelect>) return eq(x.select, y.select) && eq(x.alias, y.alias);
    else return eq(x.from, y.from) && eq(x.alias, y.alias);
  }, a.v);
}
static bool eq(const JoinedSelectTable& a, const JoinedSelectTable& b) {
  return eq(a.op, b.op) && eq(a.table, b.table) && eq(a.constraint, b.constraint);
}
static bool eq(const SelectColumn& a, const SelectColumn& b) {
  if (a.v.index() != b.v.index()) return false;
  if (auto* x = std::get_if<SelectColumn::ExprColumn>(&a.v)) {
    auto& y = std::get<SelectColumn::ExprColumn>(b.v);
    return eq(x->expr, y.expr) && eq(x->alias, y.alias);
  }
  if (auto* x = std::get_if<SelectColumn::TableStar>(&a.v))
    return eq(x->table, std::get<SelectColumn::TableStar>(b.v).table);
  // Both sides are a plain star here, which carries nothing to compare.
  return true;
}
static bool eq(const GroupBy& a, const GroupBy& b) { return eq(a.exprs, b.exprs) && eq(a.having, b.having); }
static bool eq(const Limit& a, const Limit& b) { return eq(a.expr, b.expr) && eq(a.offset, b.offset); }
static bool eq(const SelectInner& a, const SelectInner& b) {
  return eq(a.distinctness, b.distinctness) && eq(a.columns, b.columns) && eq(a.from, b.from) &&
         eq(a.where_clause, b.where_clause) && eq(a.group_by, b.group_by) && eq(a.window_clause, b.window_clause);
}
static bool eq(const SelectCore& a, const SelectCore& b) {
  // VALUES (1) and SELECT 1 are therefore different, although they give the same row.
  if (a.v.index() != b.v.index()) return false;
  if (a.is_values()) return eq(std::get<std::vector<ExprList>>(a.v), std::get<std::vector<ExprList>>(b.v));
  return eq(std::get<std::unique_ptr<SelectInner>>(a.v), std::get<std::unique_ptr<SelectInner>>(b.v));
}
static bool eq(const CompoundSelect& a, const CompoundSelect& b) { return a.op == b.op && eq(a.select, b.select); }


// Literals are compared as written and not by value, so the numbers 1.0 and 1.00 are unequal. For
// the kinds that reach the default, the kind alone identifies the literal.
bool literal_eq(const Literal& a, const Literal& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Literal::Kind::Numeric:
    case Literal::Kind::String:
    case Literal::Kind::Blob:
    case Literal::Kind::Keyword: return a.text == b.text;
    default: return true;
  }
}

// The alias takes part as well, so the same table under two aliases is unequal.
bool qualified_name_eq(const QualifiedName& a, const QualifiedName& b) {
  return eq(a.db_name, b.db_name) && eq(a.name, b.name) && eq(a.alias, b.alias);
}

// Order does not matter: USING (a, b) equals USING (b, a). Checking in one direction is enough
// because the names within a list are distinct, so equal sizes and every name of a found in b
// leave no name of b over. For (a, b) and (b, c) the sizes agree, but a is not found.
bool distinct_names_eq(const DistinctNames& a, const DistinctNames& b) {
  if (a.size() != b.size()) return false;
  for (auto& n : a)
    if (!b.contains(n)) return false;
  return true;
}

bool sorted_column_eq(const SortedColumn& a, const SortedColumn& b) {
  return eq(a.expr, b.expr) && eq(a.order, b.order) && eq(a.nulls, b.nulls);
}

bool window_eq(const Window& a, const Window& b) {
  return eq(a.base, b.base) && eq(a.partition_by, b.partition_by) && eq(a.order_by, b.order_by) &&
         eq(a.frame_clause, b.frame_clause);
}

// The waiting operator is compared too, so a clause still expecting a table differs from a
// finished one.
bool from_clause_eq(const FromClause& a, const FromClause& b) {
  return eq(a.select, b.select) && eq(a.joins, b.joins) && eq(a.op, b.op);
}

// Table expressions are matched by position, so listing the same ones in another order makes the
// clauses unequal.
bool with_eq(const With& a, const With& b) { return a.recursive == b.recursive && eq(a.ctes, b.ctes); }

// The first core and the later ones are stored apart, so both have to be compared.
bool select_eq(const Select& a, const Select& b) {
  return eq(a.with, b.with) && eq(a.body.select, b.body.select) && eq(a.body.compounds, b.body.compounds) &&
         eq(a.order_by, b.order_by) && eq(a.limit, b.limit);
}

// The stored height is left out, since it does not belong to the node's alternatives. Function
// names and Id nodes are compared by exact text, whereas Name nodes and the parts of qualified
// names go through names_equal.
bool expr_eq(const Expr& a, const Expr& b) {
  if (a.v.index() != b.v.index()) return false;
  // The closing branch of this chain takes any alternative not named before it and reads a text
  // member, so a new node type without one fails to compile until it gets its own branch.
  return std::visit([&b](auto& x) -> bool {
    using T = std::decay_t<decltype(x)>;
    auto& y = std::get<T>(b.v);
    if constexpr (std::is_same_v<T, Expr::Between>)
      return x.negated == y.negated && eq(x.lhs, y.lhs) && eq(x.start, y.start) && eq(x.end, y.end);
    else if constexpr (std::is_same_v<T, Expr::Binary>) return eq(x.lhs, y.lhs) && x.op == y.op && eq(x.rhs, y.rhs);
    else if constexpr (std::is_same_v<T, Expr::Case>)
      return eq(x.base, y.base) && eq(x.when_then_pairs, y.when_then_pairs) && eq(x.else_expr, y.else_expr);
    else if constexpr (std::is_same_v<T, Expr::Cast>) return eq(x.expr, y.expr) && eq(x.type_name, y.type_name);
    else if constexpr (std::is_same_v<T, Expr::Collate>) return eq(x.expr, y.expr) && x.collation == y.collation;
    else if constexpr (std::is_same_v<T, Expr::DoublyQualified>)
      return eq(x.schema, y.schema) && eq(x.table, y.table) && eq(x.column, y.column);
    else if constexpr (std::is_same_v<T, Expr::Exists> || std::is_same_v<T, Expr::Subquery>)
      return eq(x.select, y.select);
    else if constexpr (std::is_same_v<T, Expr::FunctionCall>)
      return x.name.text == y.name.text && eq(x.distinctness, y.distinctness) && eq(x.args, y.args) &&
             eq(x.order_by, y.order_by) && eq(x.filter_over, y.filter_over);
    else if constexpr (std::is_same_v<T, Expr::FunctionCallStar>)
      return x.name.text == y.name.text && eq(x.filter_over, y.filter_over);
    else if constexpr (std::is_same_v<T, Expr::Id>) return x.id.text == y.id.text;
    else if constexpr (std::is_same_v<T, Expr::Column>)
      return x.is_rowid_alias == y.is_rowid_alias && x.database == y.database && x.table == y.table &&
             x.column == y.column;
    else if constexpr (std::is_same_v<T, Expr::RowId>) return x.database == y.database && x.table == y.table;
    else if constexpr (std::is_same_v<T, Expr::InList>)
      return x.negated == y.negated && eq(x.lhs, y.lhs) && eq(x.rhs, y.rhs);
    else if constexpr (std::is_same_v<T, Expr::InSelect>)
      return x.negated == y.negated && eq(x.lhs, y.lhs) && eq(x.rhs, y.rhs);
    else if constexpr (std::is_same_v<T, Expr::InTable>)
      return x.negated == y.negated && eq(x.lhs, y.lhs) && eq(x.rhs, y.rhs) && eq(x.args, y.args);
    else if constexpr (std::is_same_v<T, Expr::IsNull> || std::is_same_v<T, Expr::NotNull>) return eq(x.expr, y.expr);
    else if constexpr (std::is_same_v<T, Expr::Like>)
      return x.negated == y.negated && eq(x.lhs, y.lhs) && x.op == y.op && eq(x.rhs, y.rhs) && eq(x.escape, y.escape);
    else if constexpr (std::is_same_v<T, Expr::Literal>) return literal_eq(x.literal, y.literal);
    else if constexpr (std::is_same_v<T, Expr::Name>) return names_equal(x.name, y.name);
    else if constexpr (std::is_same_v<T, Expr::Parenthesized>) return eq(x.exprs, y.exprs);
    else if constexpr (std::is_same_v<T, Expr::Qualified>) return eq(x.table, y.table) && eq(x.column, y.column);
    else if constexpr (std::is_same_v<T, Expr::Raise>) return x.resolve == y.resolve && eq(x.message, y.message);
    else if constexpr (std::is_same_v<T, Expr::Register>) {
      // The register number alone is not enough: the same register with another affinity or
      // collation counts as a different expression.
      return x.reg == y.reg && x.affinity == y.affinity && x.collation == y.collation;
    }
    else if constexpr (std::is_same_v<T, Expr::Unary>) return x.op == y.op && eq(x.expr, y.expr);
    else return x.text == y.text;
  }, a.v);
}

}  // namespace quorl::parser

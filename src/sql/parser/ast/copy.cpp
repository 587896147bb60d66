/*
 * Rebuilds a tree from the top down: names, flags and operators are copied by value, while
 * children held by pointer go through the box helpers, which allocate a new node or pass null on.
 * Expressions and selects contain one another, so copy_expr and copy_select recurse into each
 * other through subqueries, table sources, windows and limits, and the call depth grows with the
 * nesting of the source. Optional parts are filled only where the source has them, which keeps an
 * absent list distinct from an empty one.
 */
#include "sql/parser/ast/copy.hpp"

#include <type_traits>

namespace quorl::parser {
namespace {

// The name is copied as text, but the size holds owned expressions and needs its own deep copy. A
// null in either half of the pair stays null.
Type copy_type(const Type& t) {
  Type out{t.name, std::nullopt};
  if (t.size) out.size = TypeSize{copy_expr_box(t.size->first), copy_expr_box(t.size->second)};
  return out;
}

// A bound such as CURRENT ROW carries no expression, and copy_expr_box keeps that null.
FrameBound copy_bound(const FrameBound& b) { return FrameBound{b.kind, copy_expr_box(b.expr)}; }

Window copy_window(const Window& w) {
  Window out;
  out.base = w.base;
  if (w.partition_by) out.partition_by = copy_expr_list(*w.partition_by);
  if (w.order_by) out.order_by = copy_sorted_columns(*w.order_by);
  if (w.frame_clause) {
    auto& f = *w.frame_clause;
    // The end bound starts out absent and is set only if the source has one, so a frame written
    // with a single bound does not turn into a BETWEEN frame.
    FrameClause c{f.mode, copy_bound(f.start), std::nullopt, f.exclude};
    if (f.end) c.end = copy_bound(*f.end);
    out.frame_clause = std::move(c);
  }
  return out;
}

// A null tail stands for a call with neither FILTER nor OVER and stays null, rather than becoming
// an empty tail that would compare as different.
std::unique_ptr<FunctionTail> copy_tail(const std::unique_ptr<FunctionTail>& t) {
  if (!t) return nullptr;
  auto out = std::make_unique<FunctionTail>();
  out->filter_clause = copy_expr_box(t->filter_clause);
  if (t->over_clause) {
    // OVER with a name is copied as the name alone; the window definition it refers to belongs to
    // the enclosing select and is copied by copy_select_core.
    if (t->over_clause->is_name()) {
      out->over_clause = OverClause{std::get<Name>(t->over_clause->v)};
    } else {
      out->over_clause = OverClause{copy_window(std::get<Window>(t->over_clause->v))};
    }
  }
  return out;
}

TableSource copy_table_source(const TableSource& t) {
  // The lambda states its return type because each branch must give the same type to std::visit.
  // The last branch takes the one alternative not named above it, so a new kind of source needs a
  // branch of its own.
  return std::visit(
      [](const auto& s) -> TableSource {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, TableSource::Table>) {
          return TableSource{TableSource::Table{s.name, s.alias, s.hint}};
        } else if constexpr (std::is_same_v<T, TableSource::TableCall>) {
          std::optional<ExprList> args;
          // Absent arguments and an empty argument list are different trees, so the optional is
          // engaged only when the source's is.
          if (s.args) args = copy_expr_list(*s.args);
          return TableSource{TableSource::TableCall{s.name, std::move(args), s.alias}};
        } else if constexpr (std::is_same_v<T, TableSource::SubSelect>) {
          return TableSource{TableSource::SubSelect{copy_select_box(s.select), s.alias}};
        } else {
          std::unique_ptr<FromClause> from;
          if (s.from) from = std::make_unique<FromClause>(copy_from_clause(*s.from));
          return TableSource{TableSource::Sub{std::move(from), s.alias}};
        }
      },
      t.v);
}

SelectColumn copy_select_column(const SelectColumn& c) {
  if (auto* e = std::get_if<SelectColumn::ExprColumn>(&c.v)) {
    return SelectColumn{SelectColumn::ExprColumn{copy_expr(e->expr), e->alias}};
  }
  if (std::holds_alternative<SelectColumn::Star>(c.v)) return SelectColumn{SelectColumn::Star{}};
  // A table star holds no owned child, so the whole alternative can be copied by value.
  return SelectColumn{std::get<SelectColumn::TableStar>(c.v)};
}

// Rows are rebuilt one at a time because the vector's own copy constructor would need copyable
// expressions.
std::vector<ExprList> copy_rows(const std::vector<ExprList>& rows) {
  std::vector<ExprList> out;
  out.reserve(rows.size());
  for (auto& r : rows) out.push_back(copy_expr_list(r));
  return out;
}

}  // namespace

ExprBox copy_expr_box(const ExprBox& e) { return e ? box(copy_expr(*e)) : nullptr; }

ExprList copy_expr_list(const ExprList& l) {
  ExprList out;
  out.reserve(l.size());
  for (auto& e : l) out.push_back(copy_expr(e));
  return out;
}

// The visitor rebuilds the node for whichever alternative is held. The final branch copies the
// node directly, which compiles only for nodes without owned children, so a new node type that
// owns some cannot fall into it unnoticed.
Expr copy_expr(const Expr& e) {
  Expr out = std::visit(
      [](const auto& n) -> Expr {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Expr::Between>) {
          return Expr{Expr::Between{copy_expr_box(n.lhs), n.negated, copy_expr_box(n.start), copy_expr_box(n.end)}};
        } else if constexpr (std::is_same_v<T, Expr::Binary>) {
          return Expr{Expr::Binary{copy_expr_box(n.lhs), n.op, copy_expr_box(n.rhs)}};
        } else if constexpr (std::is_same_v<T, Expr::Case>) {
          // The pairs start empty and are appended in source order, which matters because CASE
          // takes the first branch that matches.
          Expr::Case c{copy_expr_box(n.base), {}, copy_expr_box(n.else_expr)};
          c.when_then_pairs.reserve(n.when_then_pairs.size());
          for (auto& [w, t] : n.when_then_pairs) c.when_then_pairs.emplace_back(copy_expr(w), copy_expr(t));
          return Expr{std::move(c)};
        } else if constexpr (std::is_same_v<T, Expr::Cast>) {
          std::optional<Type> type;
          if (n.type_name) type = copy_type(*n.type_name);
          return Expr{Expr::Cast{copy_expr_box(n.expr), std::move(type)}};
        } else if constexpr (std::is_same_v<T, Expr::Collate>) {
          return Expr{Expr::Collate{copy_expr_box(n.expr), n.collation}};
        } else if constexpr (std::is_same_v<T, Expr::Exists>) {
          return Expr{Expr::Exists{copy_select_box(n.select)}};
        } else if constexpr (std::is_same_v<T, Expr::FunctionCall>) {
          // Arguments and the ORDER BY inside the call start absent and are filled below only if
          // the source has them.
          Expr::FunctionCall f{n.name, n.distinctness, std::nullopt, std::nullopt, copy_tail(n.filter_over)};
          if (n.args) f.args = copy_expr_list(*n.args);
          if (n.order_by) f.order_by = copy_sorted_columns(*n.order_by);
          return Expr{std::move(f)};
        } else if constexpr (std::is_same_v<T, Expr::FunctionCallStar>) {
          return Expr{Expr::FunctionCallStar{n.name, copy_tail(n.filter_over)}};
        } else if constexpr (std::is_same_v<T, Expr::InList>) {
          std::optional<ExprList> rhs;
          if (n.rhs) rhs = copy_expr_list(*n.rhs);
          return Expr{Expr::InList{copy_expr_box(n.lhs), n.negated, std::move(rhs)}};
        } else if constexpr (std::is_same_v<T, Expr::InSelect>) {
          return Expr{Expr::InSelect{copy_expr_box(n.lhs), n.negated, copy_select_box(n.rhs)}};
        } else if constexpr (std::is_same_v<T, Expr::InTable>) {
          std::optional<ExprList> args;
          if (n.args) args = copy_expr_list(*n.args);
          return Expr{Expr::InTable{copy_expr_box(n.lhs), n.negated, n.rhs, std::move(args)}};
        } else if constexpr (std::is_same_v<T, Expr::IsNull>) {
          return Expr{Expr::IsNull{copy_expr_box(n.expr)}};
        } else if constexpr (std::is_same_v<T, Expr::NotNull>) {
          return Expr{Expr::NotNull{copy_expr_box(n.expr)}};
        } else if constexpr (std::is_same_v<T, Expr::Like>) {
          return Expr{Expr::Like{copy_expr_box(n.lhs), n.negated, n.op, copy_expr_box(n.rhs), copy_expr_box(n.escape)}};
        } else if constexpr (std::is_same_v<T, Expr::Parenthesized>) {
          return Expr{Expr::Parenthesized{copy_expr_list(n.exprs)}};
        } else if constexpr (std::is_same_v<T, Expr::Raise>) {
          return Expr{Expr::Raise{n.resolve, copy_expr_box(n.message)}};
        } else if constexpr (std::is_same_v<T, Expr::Subquery>) {
          return Expr{Expr::Subquery{copy_select_box(n.select)}};
        } else if constexpr (std::is_same_v<T, Expr::Unary>) {
          return Expr{Expr::Unary{n.op, copy_expr_box(n.expr)}};
        } else {
          // Leaves: names, literals, bound references, registers, variables.
          return Expr{n};
        }
      },
      e.v);
  // The visitor builds the expression from its node alone, so the height has to be carried over
  // here. It stays right because the copy has the same shape; children get theirs in their own
  // calls.
  out.height = e.height;
  return out;
}

SortedColumn copy_sorted_column(const SortedColumn& c) { return SortedColumn{copy_expr(c.expr), c.order, c.nulls}; }

std::vector<SortedColumn> copy_sorted_columns(const std::vector<SortedColumn>& l) {
  std::vector<SortedColumn> out;
  out.reserve(l.size());
  for (auto& c : l) out.push_back(copy_sorted_column(c));
  return out;
}

Limit copy_limit(const Limit& l) { return Limit{copy_expr(l.expr), copy_expr_box(l.offset)}; }

// Works on a clause still being built as well as on a finished one, since the first source, the
// joins and the waiting operator are each copied only as far as they are present.
FromClause copy_from_clause(const FromClause& f) {
  FromClause out;
  if (f.select) out.select = std::make_unique<TableSource>(copy_table_source(*f.select));
  if (f.joins) {
    out.joins.emplace();
    out.joins->reserve(f.joins->size());
    // Order is kept, as each join applies to the result of those before it.
    for (auto& j : *f.joins) {
      std::optional<JoinCondition> cond;
      if (j.constraint) {
        // An ON condition is an expression and needs a deep copy, while a USING list holds only
        // names. A join with neither leaves cond empty.
        if (j.constraint->is_on()) {
          cond = JoinCondition{copy_expr(std::get<Expr>(j.constraint->v))};
        } else {
          cond = JoinCondition{std::get<DistinctNames>(j.constraint->v)};
        }
      }
      out.joins->push_back(JoinedSelectTable{j.op, copy_table_source(j.table), std::move(cond)});
    }
  }
  // The operator still waiting for its table is part of the clause, and from_clause_eq compares it
  // too.
  out.op = f.op;
  return out;
}

// A core is either a list of VALUES rows or an owned SelectInner. In the second case the pointer
// must not be null, because it is dereferenced without a test.
SelectCore copy_select_core(const SelectCore& c) {
  if (auto* rows = std::get_if<std::vector<ExprList>>(&c.v)) return SelectCore{copy_rows(*rows)};
  auto& in = *std::get<std::unique_ptr<SelectInner>>(c.v);
  auto out = std::make_unique<SelectInner>();
  out->distinctness = in.distinctness;
  out->columns.reserve(in.columns.size());
  for (auto& col : in.columns) out->columns.push_back(copy_select_column(col));
  if (in.from) out->from = copy_from_clause(*in.from);
  out->where_clause = copy_expr_box(in.where_clause);
  // A GROUP BY without HAVING keeps a null there.
  if (in.group_by) out->group_by = GroupBy{copy_expr_list(in.group_by->exprs), copy_expr_box(in.group_by->having)};
  if (in.window_clause) {
    out->window_clause.emplace();
    for (auto& w : *in.window_clause) out->window_clause->push_back(WindowDef{w.name, copy_window(w.window)});
  }
  return SelectCore{std::move(out)};
}

With copy_with(const With& w) {
  With out;
  out.recursive = w.recursive;
  out.ctes.reserve(w.ctes.size());
  // Only the query of each table expression is owned by pointer; its name, column list and
  // materialization choice are copied by value.
  for (auto& c : w.ctes) {
    out.ctes.push_back(CommonTableExpr{c.tbl_name, c.columns, c.materialized, copy_select_box(c.select)});
  }
  return out;
}

Select copy_select(const Select& s) {
  Select out;
  if (s.with) out.with = copy_with(*s.with);
  out.body.select = copy_select_core(s.body.select);
  if (s.body.compounds) {
    out.body.compounds.emplace();
    out.body.compounds->reserve(s.body.compounds->size());
    // Each later core keeps the operator that links it to what comes before, so changing the order
    // would change the meaning of A UNION ALL B EXCEPT C.
    for (auto& c : *s.body.compounds) out.body.compounds->push_back(CompoundSelect{c.op, copy_select_core(c.select)});
  }
  if (s.order_by) out.order_by = copy_sorted_columns(*s.order_by);
  if (s.limit) out.limit = std::make_unique<Limit>(copy_limit(*s.limit));
  return out;
}

std::unique_ptr<Select> copy_select_box(const std::unique_ptr<Select>& s) {
  return s ? std::make_unique<Select>(copy_select(*s)) : nullptr;
}

}  // namespace quorl::parser

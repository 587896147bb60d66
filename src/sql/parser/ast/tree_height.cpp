/*
 * Computes heights bottom-up without walking whole expression trees: for an expression it reads
 * the height already stored in each child, and it descends only through nodes such as selects,
 * FROM clauses and windows. child_height and select_height both collect a maximum in a Height
 * accumulator and add one for the node itself. They meet in subqueries, where an expression's
 * height depends on select_height, which in turn reads stored expression heights. Children must
 * therefore have their height set before their parent is measured.
 */
#include "sql/parser/ast/tree_height.hpp"

#include <algorithm>

#include "sql/parser/ast/select.hpp"

namespace quorl::parser {

namespace {
// Running maximum over whatever is added. Empty boxes, pointers and optionals add nothing, so
// callers pass optional parts without testing them. A new kind of child needs its own overload
// here.
struct Height {
  uint32_t h = 0;
  void add(const Expr& e) { h = std::max(h, e.height); }
  void add(const ExprBox& e) { if (e) add(*e); }
  void add(const ExprList& l) { for (auto& e : l) add(e); }
  template <class T> void add(const std::optional<T>& o) { if (o) add(*o); }
  // A select's height is worked out again on each call, so nested FROM subqueries are walked down
  // to their expressions.
  void add(const parser::Select& s) { h = std::max(h, select_height(s)); }
  void add(const std::unique_ptr<parser::Select>& s) { if (s) add(*s); }
  void add(const std::vector<SortedColumn>& l) { for (auto& c : l) add(c.expr); }
  void add(const Window& w) {
    add(w.partition_by);
    add(w.order_by);
    if (w.frame_clause) {
      add(w.frame_clause->start.expr);
      if (w.frame_clause->end) add(w.frame_clause->end->expr);
    }
  }
  void add(const FunctionTail& t) {
    add(t.filter_clause);
    // `OVER name` contributes nothing here; the named definition is counted through the select's
    // window_clause.
    if (t.over_clause && !t.over_clause->is_name()) add(std::get<Window>(t.over_clause->v));
  }
  void add(const std::unique_ptr<FunctionTail>& t) { if (t) add(*t); }
  void add(const parser::Type& t) { if (t.size) { add(t.size->first); add(t.size->second); } }
  void add(const TableSource& t);
  void add(const FromClause& f) {
    if (f.select) add(*f.select);
    if (f.joins)
      for (auto& j : *f.joins) {
        add(j.table);
        // A join constraint that is not ON holds no Expr, and std::get would throw on it, hence
        // the is_on() test.
        if (j.constraint && j.constraint->is_on()) add(std::get<Expr>(j.constraint->v));
      }
  }
  void add(const SelectCore& c) {
    if (auto* rows = std::get_if<std::vector<ExprList>>(&c.v)) {
      for (auto& r : *rows) add(r);
      // A VALUES core has no FROM, WHERE or other parts; going on would make the std::get below
      // throw.
      return;
    }
    auto& in = *std::get<std::unique_ptr<SelectInner>>(c.v);
    for (auto& col : in.columns)
      if (auto* ec = std::get_if<SelectColumn::ExprColumn>(&col.v)) add(ec->expr);
    add(in.from);
    add(in.where_clause);
    if (in.group_by) { add(in.group_by->exprs); add(in.group_by->having); }
    if (in.window_clause) for (auto& w : *in.window_clause) add(w.window);
  }
};

void Height::add(const TableSource& t) {
  std::visit([this](auto& s) {
    using T = std::decay_t<decltype(s)>;
    if constexpr (std::is_same_v<T, TableSource::TableCall>) add(s.args);
    else if constexpr (std::is_same_v<T, TableSource::SubSelect>) add(s.select);
    else if constexpr (std::is_same_v<T, TableSource::Sub>) { if (s.from) add(*s.from); }
  }, t.v);
}
}  // namespace

// Takes in the CTEs, the first core, the compound cores, ORDER BY and LIMIT. With leaves at 1,
// `SELECT a + 1` has an expression of height 2 and gives 3, and a subquery expression around it
// gives 4.
uint32_t select_height(const parser::Select& s) {
  Height h;
  if (s.with) for (auto& c : s.with->ctes) h.add(c.select);
  h.add(s.body.select);
  if (s.body.compounds) for (auto& c : *s.body.compounds) h.add(c.select);
  h.add(s.order_by);
  if (s.limit) { h.add(s.limit->expr); h.add(s.limit->offset); }
  return h.h + 1;
}

// Node kinds without a branch below add nothing and come out as 1, the height of a leaf. A new
// Expr kind with children must get a branch, or its subtree would go uncounted.
uint32_t child_height(const Expr& e) {
  Height h;
  std::visit([&h](auto& n) {
    using T = std::decay_t<decltype(n)>;
    if constexpr (std::is_same_v<T, Expr::Between>) { h.add(n.lhs); h.add(n.start); h.add(n.end); }
    else if constexpr (std::is_same_v<T, Expr::Binary>) { h.add(n.lhs); h.add(n.rhs); }
    else if constexpr (std::is_same_v<T, Expr::Case>) {
      h.add(n.base);
      for (auto& p : n.when_then_pairs) { h.add(p.first); h.add(p.second); }
      h.add(n.else_expr);
    }
    else if constexpr (std::is_same_v<T, Expr::Cast>) { h.add(n.expr); h.add(n.type_name); }
    else if constexpr (std::is_same_v<T, Expr::Collate> || std::is_same_v<T, Expr::IsNull> ||
                       std::is_same_v<T, Expr::NotNull> || std::is_same_v<T, Expr::Unary>) h.add(n.expr);
    else if constexpr (std::is_same_v<T, Expr::Exists> || std::is_same_v<T, Expr::Subquery>) h.add(n.select);
    else if constexpr (std::is_same_v<T, Expr::FunctionCall>) {
      h.add(n.args);
      h.add(n.order_by);
      h.add(n.filter_over);
    } else if constexpr (std::is_same_v<T, Expr::FunctionCallStar>) h.add(n.filter_over);
    else if constexpr (std::is_same_v<T, Expr::InList>) { h.add(n.lhs); h.add(n.rhs); }
    else if constexpr (std::is_same_v<T, Expr::InSelect>) { h.add(n.lhs); h.add(n.rhs); }
    else if constexpr (std::is_same_v<T, Expr::InTable>) { h.add(n.lhs); h.add(n.args); }
    else if constexpr (std::is_same_v<T, Expr::Like>) { h.add(n.lhs); h.add(n.rhs); h.add(n.escape); }
    else if constexpr (std::is_same_v<T, Expr::Parenthesized>) h.add(n.exprs);
    else if constexpr (std::is_same_v<T, Expr::Raise>) h.add(n.message);
  }, e.v);
  return h.h + 1;
}

}  // namespace quorl::parser

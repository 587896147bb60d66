/*
 * Decides how two compared values are treated: which affinity converts them and which collation
 * orders their text. Each operand is first judged alone, by expr_comparison_affinity and
 * expr_collation, and the two answers are then merged by comparison_affinity and
 * combine_collations; the IN helpers do both steps for a subquery or a list. The result column
 * functions ask the collation question of a plan's output. No state is kept between calls, and a
 * table or column that cannot be found counts as Blob and Binary.
 */
#include "sql/core/translate/plan/comparison_traits.hpp"

#include "common/unicode.hpp"
#include "sql/core/translate/plan/collate_operand.hpp"

namespace quorl::core {

Affinity expr_comparison_affinity(const Expr& e, const TableReferences* refs) {
  // COLLATE and parentheses around one expression leave its affinity as it is.
  const Expr* n = &collate_operand(e);
  if (auto* cast = std::get_if<Expr::Cast>(&n->v)) {
    if (!cast->type_name) return Affinity::Blob;
    // Type names compare without regard to case, as declared column types do.
    return affinity_from_type_name(meridra::common::to_upper_utf8(cast->type_name->name));
  }
  // Without `refs` a column cannot be looked up and falls through to the Blob at the end.
  if (auto* col = std::get_if<Expr::Column>(&n->v); col && refs) {
    const Table* t = refs->find_table(col->table);
    if (!t) return Affinity::Blob;
    const Column* c = t->get_column_at(col->column);
    return c ? c->affinity() : Affinity::Blob;
  }
  // The rowid compares as an INTEGER column does, with an alias column or without one.
  if (n->is<Expr::RowId>()) return Affinity::Integer;
  if (auto* reg = std::get_if<Expr::Register>(&n->v); reg && reg->affinity) {
    return affinity_from_letter(reg->affinity).value_or(Affinity::Blob);
  }
  // Blob here means no affinity of its own: comparison_affinity then lets the other side decide.
  return Affinity::Blob;
}

Affinity comparison_affinity(Affinity lhs, Affinity rhs) {
  // REAL compares as NUMERIC does: a text holding a number becomes that number and an integer stays
  // exact. Made a double, the integer 2^53 + 1 would equal the real 2^53.
  if (lhs == Affinity::Real) lhs = Affinity::Numeric;
  if (rhs == Affinity::Real) rhs = Affinity::Numeric;
  // An Integer column against a bare literal compares as Integer, a Real one as Numeric after the
  // lines above. Two Texts need no conversion and give Blob; Text against Integer gives Numeric.
  if (rhs == Affinity::Blob) return lhs;
  if (lhs == Affinity::Blob) return rhs;
  if (lhs == Affinity::Text && rhs == Affinity::Text) return Affinity::Blob;
  return Affinity::Numeric;
}

// Wrappers are taken off one at a time, not with collate_operand, because a COLLATE among them is
// the answer: the outermost one wins.
ExprCollation expr_collation(const Expr& e, const TableReferences* refs) {
  if (auto* c = std::get_if<Expr::Collate>(&e.v)) {
    auto coll = collation_from_name(c->collation);
    // An unknown name fails when the expression is translated; here it only has to match no index.
    return ExprCollation{coll.ok() ? *coll : Collation::Binary,
                         coll.ok() ? ExprCollation::Kind::Explicit : ExprCollation::Kind::None};
  }
  if (auto* col = std::get_if<Expr::Column>(&e.v)) {
    const Table* t = refs ? refs->find_table(col->table) : nullptr;
    const Column* c = t ? t->get_column_at(col->column) : nullptr;
    const FromClauseSubquery* sub = t ? t->subquery() : nullptr;
    // A subquery's column marked explicit keeps that rank outside it, so it can beat an implicit
    // collation on the left. The marks may be fewer than the columns, hence the size test.
    const bool explicit_one =
        sub && col->column < sub->explicit_collations.size() && sub->explicit_collations[col->column];
    return ExprCollation{c && c->collation ? *c->collation : Collation::Binary,
                         explicit_one ? ExprCollation::Kind::Explicit : ExprCollation::Kind::Implicit};
  }
  if (auto* reg = std::get_if<Expr::Register>(&e.v); reg && !reg->collation.empty()) {
    auto coll = collation_from_name(reg->collation);
    return ExprCollation{coll.ok() ? *coll : Collation::Binary, ExprCollation::Kind::Implicit};
  }
  // Only unary plus passes its operand's collation on; under a minus the result has none.
  if (auto* u = std::get_if<Expr::Unary>(&e.v); u && u->op == parser::UnaryOperator::Positive) {
    return expr_collation(*u->expr, refs);
  }
  if (auto* cast = std::get_if<Expr::Cast>(&e.v)) return expr_collation(*cast->expr, refs);
  if (auto* p = std::get_if<Expr::Parenthesized>(&e.v); p && p->exprs.size() == 1) {
    return expr_collation(p->exprs.front(), refs);
  }
  return ExprCollation{};
}

// The left side wins ties, so the operands must come in written order. An implicit Binary on the
// left yields to an explicit NOCASE on the right, but not to an implicit one.
ExprCollation combine_collations(ExprCollation lhs, ExprCollation rhs) {
  using K = ExprCollation::Kind;
  if (lhs.kind == K::Explicit) return lhs;
  if (lhs.kind == K::None) return rhs;
  return rhs.kind == K::Explicit ? rhs : lhs;
}

InSubqueryComparison in_subquery_comparison(Affinity lhs_affinity, ExprCollation lhs_collation,
                                            const SelectPlan& subquery) {
  // The subquery must have at least one result column, as front() of an empty vector is undefined.
  // That column is looked up in the subquery's own tables, not those of the outer query.
  const Expr& rhs = subquery.result_columns.front().expr;
  return InSubqueryComparison{
      comparison_affinity(lhs_affinity, expr_comparison_affinity(rhs, &subquery.table_references)),
      combine_collations(lhs_collation, expr_collation(rhs, &subquery.table_references))};
}

ExprCollation result_column_expr_collation(const SelectPlan& plan, std::size_t i) {
  // An index past the last column, or a plan made of VALUES rows, has no collation.
  if (i >= plan.result_columns.size() || !plan.values.empty()) return ExprCollation{};
  return expr_collation(plan.result_columns[i].expr, &plan.table_references);
}

ExprCollation result_column_expr_collation(const Plan& plan, std::size_t i) {
  if (auto* s = plan.select()) return result_column_expr_collation(*s, i);
  auto* c = plan.compound();
  if (!c) return ExprCollation{};
  // The first arm that has a collation decides, even when a later arm's is explicit; the
  // right-most arm is asked last.
  for (auto& [arm, op] : c->left) {
    const ExprCollation coll = result_column_expr_collation(arm, i);
    if (coll.kind != ExprCollation::Kind::None) return coll;
  }
  return result_column_expr_collation(c->right_most, i);
}

std::optional<Collation> result_column_collation(const SelectPlan& plan, std::size_t i) {
  const ExprCollation c = result_column_expr_collation(plan, i);
  // Returning nothing keeps a column without a collation apart from one that compares as Binary.
  if (c.kind == ExprCollation::Kind::None) return std::nullopt;
  return c.collation;
}

std::optional<Collation> result_column_collation(const Plan& plan, std::size_t i) {
  const ExprCollation c = result_column_expr_collation(plan, i);
  if (c.kind == ExprCollation::Kind::None) return std::nullopt;
  return c.collation;
}

// Tells whether keys stored under the column's affinity can answer the comparison. A numeric
// comparison cannot use a Text column's index, where '10' and '10.0' are different keys though
// equal numbers; a Blob comparison converts nothing and fits any column.
bool index_affinity_compatible(Affinity comparison, Affinity column) {
  auto numeric = [](Affinity a) { return a == Affinity::Integer || a == Affinity::Real || a == Affinity::Numeric; };
  if (comparison == Affinity::Blob) return true;
  if (comparison == Affinity::Text) return column == Affinity::Text;
  return numeric(column);
}

// Accepts forms such as -5, +?1 and ((3)). It does no folding, so `1 + 2` is refused although it
// is constant.
bool fixed_value(const Expr& e) {
  if (e.is<Expr::Literal>() || e.is<Expr::Variable>()) return true;
  if (auto* u = std::get_if<Expr::Unary>(&e.v)) {
    return (u->op == parser::UnaryOperator::Negative || u->op == parser::UnaryOperator::Positive) &&
           fixed_value(*u->expr);
  }
  if (auto* p = std::get_if<Expr::Parenthesized>(&e.v)) return p->exprs.size() == 1 && fixed_value(p->exprs.front());
  return false;
}

std::pair<Collation, Affinity> in_list_value_comparison(const Expr& lhs, const TableReferences* refs) {
  // The list's values count as having no affinity, so the left operand's decides alone: an Integer
  // x in `x IN ('1')` compares as Integer.
  const Affinity affinity = comparison_affinity(expr_comparison_affinity(lhs, refs), Affinity::Blob);
  return {expr_collation(lhs, refs).collation, affinity};
}

std::optional<std::pair<Collation, Affinity>> uniform_in_list_comparison(const Expr::InList& in,
                                                                         const TableReferences* refs) {
  if (!in.rhs || in.rhs->empty()) return std::nullopt;
  for (const Expr& v : *in.rhs) {
    // One value that is not fixed rules out the whole list, as y does in `x IN (1, 2, y)`.
    if (!fixed_value(v)) return std::nullopt;
  }
  return in_list_value_comparison(*in.lhs, refs);
}

}  // namespace quorl::core

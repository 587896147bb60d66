// What a comparison does to its operands, decided from the operand expressions alone: the affinity both
// operands take before comparing, and the collation that orders two texts. Code generation emits these
// into the comparison instructions; the optimizer asks the same questions to decide whether an index can
// stand in for a comparison (its probe then takes the column's affinity, and its collation must match).
#pragma once

#include <optional>
#include <utility>

#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/types/affinity.hpp"
#include "sql/core/types/collation.hpp"

namespace quorl::core {

// The affinity an operand brings to a comparison: a column's declared affinity, Integer for the rowid, a
// CAST's type affinity, Blob (none) for anything else. COLLATE and parentheses are looked through.
Affinity expr_comparison_affinity(const Expr& e, const TableReferences* refs);

// The affinity applied to both operands: the one side's when the other has none; none when both are
// Text; else Numeric. A REAL side counts as NUMERIC (integers are compared exactly, never as doubles).
Affinity comparison_affinity(Affinity lhs, Affinity rhs);

// The collation an expression carries into a comparison: explicit for COLLATE (also a column of a subquery
// made of one), implicit for a column (its declared collation, Binary when none; also under unary + and
// CAST), none otherwise. Parentheses around one expression are looked through.
struct ExprCollation {
  enum class Kind : std::uint8_t { Implicit, Explicit, None };
  Collation collation = Collation::Binary;
  Kind kind = Kind::None;
};
ExprCollation expr_collation(const Expr& e, const TableReferences* refs);

// The collation of a comparison of lhs with rhs: an explicit collation of the left operand wins, then one
// of the right, then the implicit one of the left, then of the right; Binary when none.
ExprCollation combine_collations(ExprCollation lhs, ExprCollation rhs);

// What `lhs IN (SELECT ...)` compares under: the affinity and collation of lhs = the subquery's one result
// column, from the left operand's (given) and that column's. requires: the subquery has a result column.
struct InSubqueryComparison {
  Affinity affinity = Affinity::Blob;
  ExprCollation collation;
};
InSubqueryComparison in_subquery_comparison(Affinity lhs_affinity, ExprCollation lhs_collation,
                                            const SelectPlan& subquery);

// The collation that orders and compares result column i of a SELECT; of a compound SELECT, the one of the
// first arm, left to right, whose column carries a collation. None when no arm's column does.
std::optional<Collation> result_column_collation(const SelectPlan& plan, std::size_t i);
std::optional<Collation> result_column_collation(const Plan& plan, std::size_t i);
// The same with its kind: a column read through a subquery compares as the expression it stands for.
ExprCollation result_column_expr_collation(const SelectPlan& plan, std::size_t i);
ExprCollation result_column_expr_collation(const Plan& plan, std::size_t i);

// A value of an IN list known before any loop runs, the same for every row: a literal or a parameter,
// signed or in parentheses (a list of them is read once per run of the statement).
bool fixed_value(const Expr& e);

// The collation and affinity every comparison of `lhs IN (v1, v2, ...)` takes: the left operand's alone
// (Binary when it has no collation). The values bring neither of their own, as in the file format's
// dialect, where the list compares as `lhs = +v1 OR lhs = +v2 ...` would without the values' collations.
std::pair<Collation, Affinity> in_list_value_comparison(const Expr& lhs, const TableReferences* refs);

// in_list_value_comparison when every value is fixed; none otherwise, and for an empty list.
std::optional<std::pair<Collation, Affinity>> uniform_in_list_comparison(const Expr::InList& in,
                                                                         const TableReferences* refs);

// Whether a comparison under `comparison` affinity can be answered by an index over a column of affinity
// `column` once the probe takes the column's affinity: values stored in the column then compare as the
// comparison would compare them.
bool index_affinity_compatible(Affinity comparison, Affinity column);

}  // namespace quorl::core

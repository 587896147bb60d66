// Structural equality of syntax trees: same shape, equal leaves. Names compare with names_equal (quotes and
// ASCII case ignored); every other text byte for byte; name sets ignore order. Used by the engine to find
// an expression it has seen before. Reads both trees only; no state, no allocation.
#pragma once

#include "sql/parser/ast/select.hpp"

namespace quorl::parser {

bool expr_eq(const Expr& a, const Expr& b);
bool select_eq(const Select& a, const Select& b);
bool literal_eq(const Literal& a, const Literal& b);
bool qualified_name_eq(const QualifiedName& a, const QualifiedName& b);
bool distinct_names_eq(const DistinctNames& a, const DistinctNames& b);
bool sorted_column_eq(const SortedColumn& a, const SortedColumn& b);
bool window_eq(const Window& a, const Window& b);
bool from_clause_eq(const FromClause& a, const FromClause& b);
bool with_eq(const With& a, const With& b);

inline bool operator==(const Expr& a, const Expr& b) { return expr_eq(a, b); }
inline bool operator==(const Select& a, const Select& b) { return select_eq(a, b); }

}  // namespace quorl::parser

// Binary operators as values: arithmetic, bitwise, concatenation and logical instructions, the JSON
// arrows, and comparisons whose affinity comes from both operands and whose collation is the builder's
// collation context. Also the value form of a comparison and the pattern-match call behind LIKE, GLOB and
// REGEXP.
#pragma once

#include <cstddef>

#include "sql/core/translate/expr/sub_translate.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

using vdbe::ProgramBuilder;

EngineStatus emit_binary_operator(ProgramBuilder& b, parser::Operator op, std::size_t lhs, std::size_t rhs,
                                  std::size_t target, const Expr& lhs_expr, const Expr& rhs_expr,
                                  const TableReferences* refs);

// lhs op rhs as a three-valued value (1, 0, NULL) for =, <>, <, <=, >, >=; 1 or 0 for IS and IS NOT,
// under the given affinity (in `flags`) and collation (not the builder's context).
void emit_comparison_value(ProgramBuilder& b, parser::Operator op, std::size_t lhs, std::size_t rhs,
                           std::size_t target, vdbe::CmpInsFlags flags, std::optional<Collation> collation);

// The comparison flags (affinity letter) of comparing lhs_expr with rhs_expr.
vdbe::CmpInsFlags comparison_flags(const Expr& lhs_expr, const Expr& rhs_expr, const TableReferences* refs);

// Calls like(pattern, string[, escape]), glob or regexp into `target`; NOT is applied by the caller.
EngineStatus translate_pattern_match(ProgramBuilder& b, const Expr& like_expr, std::size_t target,
                                     const SubTranslate& sub);

}  // namespace quorl::core

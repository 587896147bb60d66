/*
 * Answers register and table questions for expression translation, in most cases by walking the
 * outer links from the innermost query outward.
 */
#include "sql/core/translate/expr/expr_env.hpp"

#include "sql/core/schema/expr_equivalence.hpp"

namespace quorl::core {

std::optional<std::size_t> ExprEnv::cached_register(const parser::Expr& e) const {
  for (auto& [expr, reg] : cached_exprs) {
    if (expressions_equivalent(e, expr)) return reg;
  }
  for (auto& [expr, reg] : cached_expr_refs) {
    if (expressions_equivalent(e, *expr)) return reg;
  }
  return std::nullopt;
}

void ExprEnv::note_table_read(std::size_t id) const {
  // The walk goes on after a match: if a subquery inside a subquery reads the outermost table,
  // both probes are marked.
  for (const ExprEnv* env = this; env; env = env->outer) {
    if (env->correlation && env->correlation->enclosing_tables.count(id)) env->correlation->reads_enclosing = true;
  }
}

bool ExprEnv::reads_no_row(std::size_t id) const {
  for (const ExprEnv* env = this; env; env = env->outer) {
    for (std::size_t t : env->tables_without_row) {
      if (t == id) return true;
    }
  }
  return false;
}

std::optional<std::size_t> ExprEnv::outer_cached_register(const parser::Expr& e) const {
  // Starts at outer, so this query's own registers are not considered; the nearest enclosing match
  // wins.
  for (const ExprEnv* env = outer; env; env = env->outer) {
    if (auto r = env->cached_register(e)) return r;
  }
  return std::nullopt;
}

}  // namespace quorl::core

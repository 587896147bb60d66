/*
 * Appends register entries for the target's columns and rowid to the environment's cached
 * expressions, and takes them off again on destruction.
 */
#include "sql/core/translate/write/row_register_binding.hpp"

namespace quorl::core {

RowRegisterBinding::RowRegisterBinding(ExprEnv& env, const JoinedTable& target, std::size_t rowid_reg,
                                       std::size_t first_column)
    : env_(env), kept_(env.cached_exprs.size()) {
  const auto& columns = target.table.column_list();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const bool alias = columns[i].is_rowid_alias;
    env_.cached_exprs.emplace_back(Expr{Expr::Column{std::nullopt, target.internal_id, i, alias}},
                                   alias ? rowid_reg : first_column + i);
  }
  env_.cached_exprs.emplace_back(Expr{Expr::RowId{std::nullopt, target.internal_id}}, rowid_reg);
}

RowRegisterBinding::~RowRegisterBinding() {
  // Cuts the list back to its length at construction, dropping whatever was appended since, so
  // nested bindings must end innermost first.
  env_.cached_exprs.erase(env_.cached_exprs.begin() + static_cast<std::ptrdiff_t>(kept_), env_.cached_exprs.end());
}

}  // namespace quorl::core

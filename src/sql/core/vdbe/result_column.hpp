// ResultSetColumn: one output column of a statement as the program keeps it (the API names the columns
// of a result from it): the expression, its alias, and whether it holds an aggregate.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sql/parser/ast/expr.hpp"

namespace quorl::core::vdbe {

struct ResultSetColumn {
  std::shared_ptr<const parser::Expr> expr;
  std::optional<std::string> alias;
  bool contains_aggregates = false;
};

}  // namespace quorl::core::vdbe

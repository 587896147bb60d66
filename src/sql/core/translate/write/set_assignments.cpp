/*
 * Pairs each column name of one SET clause with the expression it receives, or fails with a parse
 * error when the counts differ.
 */
#include "sql/core/translate/write/set_assignments.hpp"

#include <string>

namespace quorl::core {

using meridra::common::Err;

EngineResult<std::vector<SetAssignment>> set_assignments(parser::SetClause set) {
  const std::vector<parser::Name>& names = set.col_names.names();
  std::vector<SetAssignment> out;
  out.reserve(names.size());
  // A lone name takes the whole expression, parentheses included; only several names cause a list
  // to be taken apart.
  if (names.size() == 1) {
    out.push_back(SetAssignment{names.front(), std::move(set.expr)});
    return out;
  }
  auto* row = std::get_if<parser::Expr::Parenthesized>(&set.expr.v);
  if (!row || row->exprs.size() != names.size()) {
    // Anything but a parenthesized list counts as one value, so (a, b) = 5 reports "2 columns
    // assigned 1 values".
    return Err{EngineError::parse(std::to_string(names.size()) + " columns assigned " +
                                  (row ? std::to_string(row->exprs.size()) : std::string("1")) + " values")};
  }
  for (std::size_t k = 0; k < names.size(); ++k) out.push_back(SetAssignment{names[k], std::move(row->exprs[k])});
  return out;
}

}  // namespace quorl::core

// The assignments of a SET list, as UPDATE and an upsert's DO UPDATE both read it: `a = v` assigns one
// column, the row value `(a, b) = (v, w)` one column per name, each its own value in order.
#pragma once

#include <vector>

#include "sql/core/error.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

struct SetAssignment {
  parser::Name column;  // as written
  parser::Expr value;
};

// The clause's assignments in the order written; its expression is moved from. A row value must give
// exactly one value per name ("2 columns assigned 3 values"); a subquery does not stand for a row.
EngineResult<std::vector<SetAssignment>> set_assignments(parser::SetClause set);

}  // namespace quorl::core

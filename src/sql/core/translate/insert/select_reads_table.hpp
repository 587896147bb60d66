// Whether a SELECT may read a given table: a FROM item (in any arm, subquery, common table expression or
// expression subquery) names the table, or names a view, whose body may. An INSERT ... SELECT that reads
// its own target first copies the SELECT's rows, so the rows it writes cannot feed it.
#pragma once

#include "sql/core/schema/schema.hpp"
#include "sql/parser/ast/select.hpp"

namespace quorl::core {

bool select_may_read_table(const parser::Select& select, const Schema& schema, const BTreeTable& table);

}  // namespace quorl::core

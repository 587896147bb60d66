// The table names a SELECT (or an expression, or a trigger's body statement) holds at every depth: the
// FROM items and table-valued function calls of each arm, FROM subquery, parenthesized join, common table
// expression body and expression subquery (EXISTS, IN (SELECT ...), scalar), each told apart from a name
// that reads a common table expression in scope where it stands (a CTE's body sees the CTEs written before
// it, and those of the queries around it). The walk may change the names it is handed, nothing else.
#pragma once

#include <functional>

#include "sql/core/error.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

enum class TableNameKind {
  Table,     // a FROM item naming a table or view of the schema
  Cte,       // an unqualified FROM item naming a common table expression in scope
  Function,  // a table-valued function call
};

using TableNameVisit = std::function<void(parser::QualifiedName&, TableNameKind)>;

EngineStatus for_each_table_name(parser::Select& select, const TableNameVisit& visit);
EngineStatus for_each_table_name(parser::Expr& expr, const TableNameVisit& visit);
// A trigger's body statement; its target (a plain name, in the trigger's own database) is not visited.
EngineStatus for_each_table_name(parser::TriggerCommand& command, const TableNameVisit& visit);

}  // namespace quorl::core

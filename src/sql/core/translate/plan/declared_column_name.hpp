// The name a result column gives a column made from it (CREATE TABLE ... AS, a view's column list): its
// alias, else the name its column is declared with (letter case kept), else what result_column_name gives.
#pragma once

#include <optional>
#include <string>

#include "sql/core/translate/plan/table_references.hpp"

namespace quorl::core {

std::optional<std::string> declared_result_column_name(const ResultSetColumn& column, const TableReferences& refs);

// The column a result column reads as it is, null for any other expression.
const Column* result_column_source(const ResultSetColumn& column, const TableReferences& refs);

}  // namespace quorl::core

// The checks CREATE TABLE makes of a column-list body before anything is stored: one primary key at most,
// key and UNIQUE terms that are plain column names of the table, and for WITHOUT ROWID tables a primary key
// whose columns lead the column list in key order (the rows are stored in key order, and the key is read
// as the leading fields of each record).
#pragma once

#include <string_view>

#include "sql/core/error.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

// "table {} has more than one primary key", "expressions prohibited in PRIMARY KEY and UNIQUE
// constraints", "No such column: {}" (the key term as written; it must name a column exactly as the
// column is written).
EngineStatus check_key_constraints(const parser::TableBody::ColumnsAndConstraints& body, std::string_view table_name);

// The WITHOUT ROWID rules; `table_name` as written.
EngineStatus check_table_options(const parser::TableBody& body, std::string_view table_name);

}  // namespace quorl::core

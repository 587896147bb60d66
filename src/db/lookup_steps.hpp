// The steps every look-up of the CRS database access shares: the error of a kind, the check of the
// tokens a look-up is asked for, the one-row query and the reading of a column that must be there.
#pragma once

#include <string>
#include <string_view>

#include "db/crs_database_handle.hpp"
#include "db/sql_rows.hpp"

namespace meridra::db {

using engine::op_error;

// Kind IllegalArgValue unless both texts are name tokens.
engine::OpStatus check_tokens(std::string_view authority, std::string_view code);
// The first row of the statement: kind Other when the query fails, kind FileNotFoundOrInvalid when it
// has no row.
engine::OpResult<SqlRow> query_first_row(const CrsDatabase& db, const BoundSql& sql);
// A column read as text that must be there: kind Other when it is not.
engine::OpResult<std::string> required_text(const SqlRow& row, std::size_t index);

}  // namespace meridra::db

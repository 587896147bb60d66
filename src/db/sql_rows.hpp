// How the CRS database access reads result rows and writes its SQL texts: the row type, the two column
// readers (a column as text, a column as a number), the checks that keep every code and authority a plain
// token, and the texts with bound values that compare a column with a code. All pure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/compat/sql_value.hpp"

namespace meridra::db {

using SqlRow = std::vector<strellum::SqlValue>;
using SqlRows = std::vector<SqlRow>;

// A column read as text: a text copied, an integer in decimal ("-5"); anything else, and a column past
// the end of the row, is none.
std::optional<std::string> column_text(const SqlRow& row, std::size_t index);
// A column read as a number: a double as it is, an integer converted; anything else is none.
std::optional<double> column_number(const SqlRow& row, std::size_t index);

std::optional<SqlRow> first_row(SqlRows rows);
std::optional<std::string> first_column_text(const SqlRow& row);
// Column 0 of every row as text, rows without one passed over.
std::vector<std::string> first_column_texts(const SqlRows& rows);

// Not empty, ASCII letters and digits only.
bool is_code_token(std::string_view text) noexcept;
// Not empty, ASCII letters, digits and underscores only. Every code or authority a look-up is asked for
// passes this (or the stricter is_code_token) first; one that does not is an invalid argument.
bool is_name_token(std::string_view text) noexcept;

// The comparison of a code column with a code bound to `parameter` ("$1", ...): "{column}=CAST({parameter}
// AS INTEGER)" for an all-digit code (an empty code included), else "{column}={parameter}". Codes are
// stored as integers where they are all digits, so the cast lets such a code meet its row in either form.
std::string code_predicate(std::string_view column, std::string_view code, std::string_view parameter);

// An SQL text and the values bound to its parameters $1, $2 ... in order. Codes and authority names go in
// as bound values, never into the text: the texts of the look-ups stay a small fixed set whatever code is
// asked, so the engine compiles each once per process, and no value can change what the SQL does.
struct BoundSql {
  std::string sql;
  std::vector<strellum::SqlValue> params;

  // Appends SQL as it is (never a value asked for).
  BoundSql& operator<<(std::string_view text);
  // Appends the next parameter, bound to `value` as a text.
  BoundSql& bind(std::string_view value);
  // Appends code_predicate of the column with the next parameter, bound to `code` as a text.
  BoundSql& code_equals(std::string_view column, std::string_view code);
  // The column against several codes: code_equals for one; for more, "{column} IN (...)" of the codes,
  // all-digit ones bound as integers and the others compared as code_predicate does, the list filled up to
  // eight codes (a power of two past that) with its last code. An empty list matches nothing.
  BoundSql& code_in(std::string_view column, const std::vector<std::string>& codes);
};

// The first name, and the second after it when it differs.
std::vector<std::string> authority_pair(std::string_view first, std::string_view second);

}  // namespace meridra::db

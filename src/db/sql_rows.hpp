// How the CRS database access reads result rows and writes its SQL texts: the row type, the two column
// readers (a column as text, a column as a number), the checks that keep every code placed into an SQL
// text a plain token, and the comparison of a code column with a code. All pure.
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
// Not empty, ASCII letters, digits and underscores only. Every code or authority that goes into an SQL
// text passes this (or the stricter is_code_token) first, so it can neither end the quoted literal nor
// add SQL of its own.
bool is_name_token(std::string_view text) noexcept;

// The comparison of a code column with a code that passed is_name_token: "{column}=CAST('{code}' AS
// INTEGER)" for an all-digit code (an empty code included), else "{column}='{code}'". Codes are stored as
// integers where they are all digits, so the cast lets such a code meet its row in either form.
std::string code_predicate(std::string_view column, std::string_view code);

// The first name, and the second after it when it differs.
std::vector<std::string> authority_pair(std::string_view first, std::string_view second);

// The ASCII lower-case copy of a text (other bytes unchanged).
std::string ascii_lowercase(std::string_view text);

}  // namespace meridra::db

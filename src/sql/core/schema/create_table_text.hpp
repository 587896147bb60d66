// The CREATE TABLE text stored in sqlite_schema for a table. A table loaded from its text keeps that text
// (BTreeTable::sql), and ALTER TABLE edits it in place, so every clause the user wrote (NOT NULL, COLLATE,
// CHECK, foreign keys, declared types, WITHOUT ROWID, STRICT, comments) survives; writing a definition
// from the table's fields is only the fallback for tables that never had a text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sql/core/schema/btree_table.hpp"

namespace quorl::core {

// The stored text when the table has one; otherwise "CREATE TABLE name ( col TYPE ..., ... )" written
// from the fields: declared type (or the type class), UNIQUE, PRIMARY KEY with their ON CONFLICT,
// NOT NULL, COLLATE, DEFAULT, foreign keys, and the WITHOUT ROWID and STRICT options.
std::string create_table_sql(const BTreeTable& table);

// The definition with `column_definition` (the text of one column definition, as written) appended to
// the column list, after the last column and before any table constraint. None when the text has no
// column list that can be found.
std::optional<std::string> add_column_to_create_sql(std::string_view sql, std::string_view column_definition);

// The definition without the column named `column_name` (quotes and case ignored) and its separating
// comma. None when the column is not found, is the only column, or the text has no column list.
std::optional<std::string> drop_column_from_create_sql(std::string_view sql, std::string_view column_name);

}  // namespace quorl::core

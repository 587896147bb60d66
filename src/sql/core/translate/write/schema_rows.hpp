// What every DDL translator shares: writing one row of sqlite_schema, opening the schema table for
// writing, the filters that make the connection re-read the rows a statement wrote, and the end of a
// schema-changing program (schema cookie bump, reparse, write transaction).
//
// Names stored in sqlite_schema are the names as declared with their enclosing quotes removed and their
// letter case kept, as the file format's other writers store them; lookups normalise them the way the
// schema does.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "sql/core/error.hpp"
#include "sql/core/schema/schema.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

using vdbe::ProgramBuilder;

// The root page of sqlite_schema in every database file.
inline constexpr std::size_t kSchemaRootPage = 1;

// Every single quote doubled, so the text can stand inside an SQL string literal.
std::string escape_single_quotes(std::string_view text);

// The name a schema row stores for an object declared as `written`: one pair of enclosing quotes removed
// and doubled quotes inside read as one (dequote_identifier), letter case kept, so that it normalises to
// the same key as the declared name (a name whose inner text would itself read as quoted keeps its outer
// quotes).
std::string stored_object_name(std::string_view written);

// Allocates a cursor on sqlite_schema and opens it for writing in database `db`.
// InternalError "sqlite_schema table not found" when the schema lacks the table.
EngineResult<std::size_t> open_schema_table_for_write(ProgramBuilder& b, const Schema& schema, std::size_t db,
                                                      std::string_view cursor_name = "sqlite_schema");

// Appends one row (type, name, tbl_name, rootpage, sql) through `cursor`, a write cursor on sqlite_schema.
// rootpage is copied from `root_page_reg` when given, else 0; sql NULL when absent. Gives back the
// register of the row's rowid: the rows a program writes after it have larger ones (see ParseSchema's
// rowid_floor).
std::size_t emit_schema_entry(ProgramBuilder& b, std::size_t cursor, std::string_view type, std::string_view name,
                              std::string_view tbl_name, std::optional<std::size_t> root_page_reg,
                              const std::optional<std::string>& sql);

// ParseSchema filters: the rows of a table, view or virtual table with its automatic indexes; one index;
// one trigger. Names are compared as stored, quotes escaped.
std::string table_rows_filter(std::string_view stored_name);
std::string index_row_filter(std::string_view stored_name);
std::string trigger_row_filter(std::string_view stored_name);

// The end of a CREATE program: schema cookie bump (database 0), ParseSchema of the rows `filter`
// selects among those from the rowid in `rowid_floor` on (the program's first schema row), the release of
// the statement savepoint when the program opened it, epilogue with a write transaction.
void emit_schema_change_tail(ProgramBuilder& b, std::size_t db, std::string filter, std::size_t rowid_floor,
                             bool statement_savepoint = false);

}  // namespace quorl::core

// The tables the engine keeps for itself: each database's schema table (sqlite_schema, also reached as
// sqlite_master, sqlite_temp_schema and sqlite_temp_master), whose rows only DDL writes, and
// sqlite_sequence, whose rows AUTOINCREMENT writes. The engine writes them through its own instructions,
// which neither maintain indexes nor fire triggers, so statements may not write, index or trigger on them
// as on ordinary tables.
#pragma once

#include <string_view>

#include "sql/core/schema/table.hpp"

namespace quorl::core {

// Whether `table` is a database's schema table (a b-tree whose root is page 1).
bool is_schema_table(const Table& table);

// Whether `name` is one of the tables whose rows the engine keeps: sqlite_ followed by anything but the
// statistics tables (sqlite_stat1 ..., which ANALYZE makes again and a user may write).
bool is_engine_kept_table(std::string_view name);

// A statement's INSERT, UPDATE or DELETE of a schema table, which could leave a row the next open cannot
// read: ParseError "table <written> may not be modified". `written` is the name as the statement spells it.
EngineStatus refuse_schema_table_write(const Table& table, std::string_view written);

}  // namespace quorl::core

// sqlite_stat1 names tables and indexes by name alone: a row left behind by a DROP would apply to a
// later object of that name, and one left behind by a RENAME TO would leave the renamed table without
// its statistics. The DDL translators that drop or rename an object keep the table's rows in step.
// Both emit nothing when the database has no sqlite_stat1; both run before any b-tree is freed, since
// freeing one may move sqlite_stat1's root page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

enum class Stat1Column : std::uint8_t { Table = 0, Index = 1 };

// Deletes the rows of database `db`'s sqlite_stat1 whose tbl (or idx) is `name` (letter case folded).
void emit_stat1_rows_delete(vdbe::ProgramBuilder& b, const Schema& schema, std::size_t db, Stat1Column column,
                            std::string name);

// Gives the rows of table `from` the name `to`, and each index name of `indexes` (old, new) its new name.
void emit_stat1_rows_rename(vdbe::ProgramBuilder& b, const Schema& schema, std::size_t db, const std::string& from,
                            const std::string& to, const std::vector<std::pair<std::string, std::string>>& indexes);

}  // namespace quorl::core

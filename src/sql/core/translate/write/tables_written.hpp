// The tables a write statement may change while it runs: its target, and every table the triggers it may
// fire write, at any depth (the writes of a trigger's body fire the triggers of their own targets). Rows a
// program keeps on the side across the reads of a query stand for such a table only until the statement
// next writes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/core/schema/schema.hpp"

namespace quorl::core {

// The normalised names of the tables a write of table `target` may change, sqlite_sequence among them (an
// AUTOINCREMENT insert writes it). Names stand for a table of that name in any database, and every trigger
// of such a table counts whatever its event: the answer may hold a table the statement never writes, never
// miss one it may.
std::vector<std::string> tables_a_write_may_change(const Schema& schema, std::string_view target);

// The same for the writes of the triggers of table `target` alone, at any depth: `target` is among them
// only when a trigger may write it again.
std::vector<std::string> tables_its_triggers_may_change(const Schema& schema, std::string_view target);

}  // namespace quorl::core

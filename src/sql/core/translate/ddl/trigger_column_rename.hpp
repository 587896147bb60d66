// RENAME COLUMN in the triggers of the renamed column's table: an UPDATE OF list that names the column,
// and every NEW.column and OLD.column of the WHEN clause and the body (the row is always the table's),
// follow the rename. Left as they were, the trigger would stop firing for the column without a word, or
// fail every write that fires it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

struct RenamedTrigger {
  std::uint32_t database = 0;  // whose sqlite_schema holds the trigger (1 for a TEMP one)
  std::shared_ptr<const Trigger> trigger;  // as it stands
  std::shared_ptr<const Trigger> renamed;  // as its new text reads
  std::string sql;                         // its new CREATE TRIGGER text
};

// The triggers on `table` (TEMP ones on it included) that name column `from` (as written) in their
// UPDATE OF list or through NEW or OLD, each with its text naming the column `to` (as written) instead.
EngineResult<std::vector<RenamedTrigger>> triggers_naming_renamed_column(const Schema& schema,
                                                                         const BTreeTable& table,
                                                                         std::string_view from, std::string_view to);

// Stores each trigger's new text in its schema row (its other columns as they are) and has the
// connection read again the schema of each database holding one but `table_database`, which the caller's
// program reads again itself.
EngineStatus emit_renamed_trigger_rows(vdbe::ProgramBuilder& b, const Schema& schema,
                                       const std::vector<RenamedTrigger>& triggers, std::size_t table_database);

}  // namespace quorl::core

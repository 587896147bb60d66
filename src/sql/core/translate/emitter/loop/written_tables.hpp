// Rows a program keeps on the side across the reads of a query (a materialized subquery's rows, an
// automatic index) stand for the tables they were read from only while nothing writes those tables. A
// write statement, with the triggers it fires, may write some tables between two reads
// (ProgramBuilder::tables_written): rows kept from one of them are read again at a use that follows a
// write of a tree they were read from (OnceUnchanged), so that they give what a direct read of the table
// gives at that moment.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

// Whether the statement being built may write table `name` while it runs.
bool statement_may_write(const ProgramBuilder& b, std::string_view name);

// Whether a cursor allocated at position `first_cursor` or later reads a table (through the table or one
// of its indexes) that the statement may write.
bool cursors_read_written_table(const ProgramBuilder& b, std::size_t first_cursor);

// The database b-trees the instructions emitted from position `first_insn` on open (each once), in the
// order first opened.
std::vector<TreeRoot> trees_opened_since(const ProgramBuilder& b, std::uint32_t first_insn);

}  // namespace quorl::core

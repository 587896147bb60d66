// AUTOINCREMENT: an INSERT into such a table keeps the largest rowid the table has ever had in a register,
// read from the table's row of sqlite_sequence (name, seq) before the first row and written back after the
// last, in the statement's own transaction. A new rowid lies above both that value and the largest rowid in
// the table, so the rowid of a deleted row is never handed out again; once the largest possible rowid has
// been used, NewRowid fails rather than reuse one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "sql/core/error.hpp"
#include "sql/core/schema/schema.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// The name and columns sqlite_sequence is created with, as the file format's other writers create it.
inline constexpr const char* kSequenceTableSql = "CREATE TABLE sqlite_sequence(name,seq)";

// The sqlite_sequence table of database `db`, or none.
std::shared_ptr<BTreeTable> sequence_table(const Schema& schema, std::size_t db);

struct AutoincrementSequence {
  std::size_t largest_reg = 0;  // 0: the table has no AUTOINCREMENT
  bool owner = false;           // this INSERT reads and writes the sequence row (no enclosing INSERT does)
  std::shared_ptr<BTreeTable> sequence;
  std::size_t db = 0;
  std::size_t name_reg = 0;       // the table's name; largest_reg follows it (the row's record)
  std::size_t row_rowid_reg = 0;  // the sequence row's rowid, NULL while it has none
  std::size_t initial_reg = 0;    // the value read
  vdbe::BranchOffset flush;       // the subroutine that writes the sequence row
  std::size_t flush_return_reg = 0;
};

// Plans the sequence of `table` for an INSERT: nothing without AUTOINCREMENT; the register of an enclosing
// INSERT into the same table; else new registers, registered on the builder until end_autoincrement. A
// database without a usable sqlite_sequence is corrupt.
EngineResult<AutoincrementSequence> plan_autoincrement(vdbe::ProgramBuilder& b, const Schema& schema,
                                                       const BTreeTable& table);

// Before the first row (once the statement's cursors are open): reads the sequence row.
void emit_autoincrement_read(vdbe::ProgramBuilder& b, const AutoincrementSequence& sequence);

// After a supplied rowid has become an integer: the largest rowid follows it.
void emit_autoincrement_note_rowid(vdbe::ProgramBuilder& b, const AutoincrementSequence& sequence,
                                   std::size_t rowid_reg);

// After the last row: writes the sequence row when the largest rowid grew, in the subroutine a FAIL calls
// too (ProgramBuilder::emit_autoincrement_flushes); takes the table off the builder.
void end_autoincrement(vdbe::ProgramBuilder& b, const AutoincrementSequence& sequence);

// DROP TABLE: deletes the table's sequence row (nothing without AUTOINCREMENT or sqlite_sequence). Rows are
// matched by the table's name as the schema matches names.
void emit_sequence_row_delete(vdbe::ProgramBuilder& b, const Schema& schema, const BTreeTable& table);

// ALTER TABLE RENAME TO: the table's sequence row takes the new name (`new_name` as declared, quotes removed).
void emit_sequence_row_rename(vdbe::ProgramBuilder& b, const Schema& schema, const BTreeTable& table,
                              const std::string& new_name);

}  // namespace quorl::core

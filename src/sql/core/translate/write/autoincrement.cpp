/*
 * Emits the bytecode that loads, raises and stores a table's sequence value around an INSERT, and
 * that deletes or renames its stored row for schema changes. For an INSERT the order is
 * plan_autoincrement, emit_autoincrement_read, emit_autoincrement_note_rowid for supplied rowids,
 * then end_autoincrement. Nested INSERTs into one table meet through b.autoincrement_stack: the
 * outermost owns the sequence row, and inner ones share its register without reading or writing
 * the row.
 */
#include "sql/core/translate/write/autoincrement.hpp"

#include "sql/core/translate/write/schema_row_delete.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;

// A write cursor on the sequence table of the table's database, when the table has AUTOINCREMENT and the
// database a sequence table.
std::optional<std::size_t> open_sequence_for_write(vdbe::ProgramBuilder& b, const Schema& schema,
                                                   const BTreeTable& table) {
  if (!table.has_autoincrement) return std::nullopt;
  const std::shared_ptr<BTreeTable> sequence = sequence_table(schema, table.db_index);
  if (!sequence) return std::nullopt;
  const std::size_t cursor = b.alloc_cursor_id(vdbe::CursorType::btree_table(sequence));
  b.emit_insn(insn::OpenWrite{.cursor_id = cursor, .root_page = vdbe::RegisterOrLiteral::literal(sequence->root_page),
                              .name = sequence->name, .db = table.db_index});
  return cursor;
}

}  // namespace

std::shared_ptr<BTreeTable> sequence_table(const Schema& schema, std::size_t db) {
  // A combined schema holds every database's table under "<alias>.sqlite_sequence" (and one of them under
  // the plain name); the database index tells them apart.
  for (const auto& [key, entry] : schema.tables()) {
    std::shared_ptr<BTreeTable> table = entry->btree_table();
    // Compares the table's own name, since the map key may carry an alias prefix. Entries that
    // yield no b-tree table are passed over.
    if (table && table->db_index == db && table->name == "sqlite_sequence") return table;
  }
  return nullptr;
}

// Callers tell the outcomes apart by two fields: largest_reg 0 means no sequence, a nonzero
// largest_reg with owner false means a shared register, and owner true means this INSERT must also
// emit the read and the final write.
EngineResult<AutoincrementSequence> plan_autoincrement(vdbe::ProgramBuilder& b, const Schema& schema,
                                                       const BTreeTable& table) {
  AutoincrementSequence out;
  if (!table.has_autoincrement || !table.has_rowid) return out;
  out.db = table.db_index;
  // An INSERT nested in another one on the same table must share its register. With separate ones,
  // an inner INSERT could store 15 and the outer one then store its own 12 over it; shared, the
  // inner rowid raises the register to 15 and the owner stores that.
  for (const vdbe::AutoincrementEntry& entry : b.autoincrement_stack) {
    if (entry.db == out.db && entry.table == table.name) {
      out.largest_reg = entry.largest_reg;
      return out;
    }
  }
  out.sequence = sequence_table(schema, out.db);
  // The shape matters because the read takes columns 0 and 1, and the write builds a two-column
  // record under a rowid.
  if (!out.sequence || !out.sequence->has_rowid || out.sequence->columns.size() != 2) {
    return Err{EngineError::corrupt("table " + table.name +
                                    " has AUTOINCREMENT but its database has no usable sqlite_sequence table")};
  }
  out.owner = true;
  // The pair must be adjacent, as MakeRecord later takes two registers from name_reg: with
  // name_reg 7, largest_reg is 8 and the record is made from 7 and 8.
  out.name_reg = b.alloc_registers(2);
  out.largest_reg = out.name_reg + 1;
  out.row_rowid_reg = b.alloc_register();
  out.initial_reg = b.alloc_register();
  // Allocated now though resolved only in end_autoincrement, so that code emitted in between can
  // already call the subroutine through the stack entry.
  out.flush = b.allocate_label();
  out.flush_return_reg = b.alloc_register();
  // Stays on the stack until end_autoincrement pops it, so each plan that returns owner true needs
  // that call.
  b.autoincrement_stack.push_back({out.db, table.name, out.largest_reg, out.flush, out.flush_return_reg});
  b.emit_insn(insn::String8{.value = table.declared_name.empty() ? table.name : table.declared_name,
                            .dest = out.name_reg});
  // Marks the instruction emitted last, so nothing may come between it and the String8.
  b.mark_last_insn_constant();
  return out;
}

void emit_autoincrement_read(vdbe::ProgramBuilder& b, const AutoincrementSequence& s) {
  if (!s.owner) return;
  // These starting values survive when the scan finds no row: a NULL rowid makes the flush pick a
  // new one, and with 0 as the largest value any positive rowid counts as growth.
  b.emit_insn(insn::Null{.dest = s.row_rowid_reg, .dest_end = std::nullopt});
  b.emit_insn(insn::Integer{.value = 0, .dest = s.largest_reg});
  const std::size_t cursor = b.alloc_cursor_id(vdbe::CursorType::btree_table(s.sequence));
  const std::size_t name = b.alloc_register();
  const BranchOffset done = b.allocate_label();
  const BranchOffset loop = b.allocate_label();
  const BranchOffset next = b.allocate_label();
  b.emit_insn(insn::OpenRead{.cursor_id = cursor, .root_page = s.sequence->root_page, .db = s.db});
  b.emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = done});
  b.resolve_label_checked(loop);
  b.emit_column(cursor, 0, name);
  // Table names are matched as the schema matches them; other writers store the name as declared.
  b.emit_insn(insn::Ne{.lhs = name, .rhs = s.name_reg, .target_pc = next,
                       .flags = vdbe::CmpInsFlags{}.with_jump_if_null(), .collation = Collation::NoCase});
  b.emit_insn(insn::RowId{.cursor_id = cursor, .dest = s.row_rowid_reg});
  b.emit_column(cursor, 1, s.largest_reg);
  const BranchOffset present = b.allocate_label();
  // A NULL seq is replaced by 0, so that later comparisons do not meet NULL.
  b.emit_insn(insn::NotNull{.reg = s.largest_reg, .target_pc = present});
  b.emit_insn(insn::Integer{.value = 0, .dest = s.largest_reg});
  b.resolve_label_checked(present);
  // The scan ends at the first matching row; a second row of the same name is not read.
  b.emit_insn(insn::Goto{.target_pc = done});
  b.resolve_label_here(next);
  b.emit_insn(insn::Next{.cursor_id = cursor, .pc_if_next = loop});
  b.resolve_label_checked(done);
  b.emit_insn(insn::Close{.cursor_id = cursor});
  // Reached with or without a matching row. The copy stays fixed while largest_reg grows, which
  // lets end_autoincrement see whether there is something to write.
  b.emit_insn(insn::Copy{.src_reg = s.largest_reg, .dst_reg = s.initial_reg, .amount = 0});
}

// Tests largest_reg and not owner, because a nested INSERT has to raise the shared register as
// well.
void emit_autoincrement_note_rowid(vdbe::ProgramBuilder& b, const AutoincrementSequence& s, std::size_t rowid_reg) {
  if (s.largest_reg == 0) return;
  const BranchOffset below = b.allocate_label();
  // With 10 in largest_reg, a rowid of 7 or 10 jumps over the copy and 12 replaces it.
  b.emit_insn(insn::Le{.lhs = rowid_reg, .rhs = s.largest_reg, .target_pc = below, .flags = vdbe::CmpInsFlags{},
                       .collation = std::nullopt});
  b.emit_insn(insn::Copy{.src_reg = rowid_reg, .dst_reg = s.largest_reg, .amount = 0});
  b.resolve_label_checked(below);
}

// An INSERT that shares the register emits nothing here; the owner's flush stores its rowids too.
// The pop takes the newest entry, so nested INSERTs must be ended before the one around them.
void end_autoincrement(vdbe::ProgramBuilder& b, const AutoincrementSequence& s) {
  if (!s.owner) return;
  b.autoincrement_stack.pop_back();
  // The write is a subroutine: called here, and by every FAIL that keeps the rows written so far.
  const BranchOffset after = b.allocate_label();
  b.emit_insn(insn::Gosub{.target_pc = s.flush, .return_reg = s.flush_return_reg});
  // Gosub returns to this jump, which leads round the subroutine body. Without it control would
  // run into the body a second time.
  b.emit_insn(insn::Goto{.target_pc = after});
  b.resolve_label_checked(s.flush);
  const BranchOffset unchanged = b.allocate_label();
  // Having read 10, the subroutine writes nothing if the largest is still 10, and stores 11 once a
  // row has taken that rowid. An INSERT of no rows thus leaves the sequence table alone.
  b.emit_insn(insn::Le{.lhs = s.largest_reg, .rhs = s.initial_reg, .target_pc = unchanged,
                       .flags = vdbe::CmpInsFlags{}, .collation = std::nullopt});
  const std::size_t cursor = b.alloc_cursor_id(vdbe::CursorType::btree_table(s.sequence));
  b.emit_insn(insn::OpenWrite{.cursor_id = cursor, .root_page = vdbe::RegisterOrLiteral::literal(s.sequence->root_page),
                              .name = s.sequence->name, .db = s.db});
  const BranchOffset placed = b.allocate_label();
  // A rowid found by the read is used again as the key, so the Insert replaces that row; a new one
  // is allocated only when the table had no row yet.
  b.emit_insn(insn::NotNull{.reg = s.row_rowid_reg, .target_pc = placed});
  b.emit_insn(insn::NewRowid{.cursor = cursor, .rowid_reg = s.row_rowid_reg, .prev_largest_reg = 0});
  b.resolve_label_checked(placed);
  const std::size_t record = b.alloc_register();
  b.emit_insn(insn::MakeRecord{.start_reg = s.name_reg, .count = 2, .dest_reg = record, .index_name = std::nullopt});
  b.emit_insn(insn::Insert{.cursor = cursor,
                           .key_reg = s.row_rowid_reg,
                           .record_reg = record,
                           .flag = vdbe::InsertFlags{vdbe::InsertFlags::kRecordKeeping},
                           .table_name = s.sequence->name});
  b.emit_insn(insn::Close{.cursor_id = cursor});
  b.resolve_label_checked(unchanged);
  b.emit_insn(insn::Return{.return_reg = s.flush_return_reg, .can_fallthrough = false});
  b.resolve_label_checked(after);
}

void emit_sequence_row_delete(vdbe::ProgramBuilder& b, const Schema& schema, const BTreeTable& table) {
  const std::optional<std::size_t> cursor = open_sequence_for_write(b, schema, table);
  if (!cursor) return;
  // The type is left empty because a sequence row holds just a name and a seq.
  emit_delete_schema_rows(b, *cursor, SchemaRowSelector{.name_column = 0, .name = table.name, .type = std::nullopt});
  b.emit_insn(insn::Close{.cursor_id = *cursor});
}

// Rewrites each matching row under its own rowid, so no Delete is needed. The scan goes on after a
// match, unlike the one in emit_autoincrement_read.
void emit_sequence_row_rename(vdbe::ProgramBuilder& b, const Schema& schema, const BTreeTable& table,
                              const std::string& new_name) {
  const std::optional<std::size_t> cursor = open_sequence_for_write(b, schema, table);
  if (!cursor) return;
  const std::size_t names = b.alloc_registers(3);  // the old name, then the row: new name and seq
  const std::size_t row = names + 1;
  b.emit_insn(insn::String8{.value = table.name, .dest = names});
  b.emit_insn(insn::String8{.value = new_name, .dest = row});
  const std::size_t rowid = b.alloc_register();
  const std::size_t column = b.alloc_register();
  const std::size_t record = b.alloc_register();
  const BranchOffset done = b.allocate_label();
  const BranchOffset loop = b.allocate_label();
  const BranchOffset next = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = *cursor, .pc_if_empty = done});
  b.resolve_label_checked(loop);
  b.emit_column(*cursor, 0, column);
  b.emit_insn(insn::Ne{.lhs = column, .rhs = names, .target_pc = next, .flags = vdbe::CmpInsFlags{}.with_jump_if_null(),
                       .collation = Collation::NoCase});
  b.emit_insn(insn::RowId{.cursor_id = *cursor, .dest = rowid});
  // The seq is carried over unchanged: a row (t1, 42) renamed to t2 becomes (t2, 42), and
  // numbering continues above 42.
  b.emit_column(*cursor, 1, row + 1);
  b.emit_insn(insn::MakeRecord{.start_reg = row, .count = 2, .dest_reg = record, .index_name = std::nullopt});
  b.emit_insn(insn::Insert{.cursor = *cursor,
                           .key_reg = rowid,
                           .record_reg = record,
                           .flag = vdbe::InsertFlags{vdbe::InsertFlags::kRecordKeeping},
                           .table_name = "sqlite_sequence"});
  b.resolve_label_here(next);
  b.emit_insn(insn::Next{.cursor_id = *cursor, .pc_if_next = loop});
  b.resolve_label_checked(done);
  b.emit_insn(insn::Close{.cursor_id = *cursor});
}

}  // namespace quorl::core

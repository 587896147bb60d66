/*
 * Emits the bytecode that deletes or renames rows of a database's sqlite_stat1. Both emitters
 * first look the table up in the schema at translation time and open a write cursor on it; without
 * one they add nothing to the program. Deletion hands the cursor to the shared schema row delete,
 * while renaming emits its own scan that rewrites matching rows in place.
 */
#include "sql/core/translate/ddl/statistics_upkeep.hpp"

#include "sql/core/translate/write/schema_row_delete.hpp"

namespace quorl::core {

namespace {

namespace insn = vdbe::insn;
using vdbe::BranchOffset;
using vdbe::CmpInsFlags;

constexpr std::string_view kStat1 = "sqlite_stat1";

// Database `db`'s sqlite_stat1 opened for writing; none when it has none.
std::optional<std::size_t> open_stat1(vdbe::ProgramBuilder& b, const Schema& schema, std::size_t db) {
  // A schema that merged no other database holds main's tables alone.
  if (!schema.combined() && db != 0) return std::nullopt;
  const std::optional<std::string> key = schema.key_for_database(static_cast<std::uint32_t>(db), kStat1);
  // No key and a key without an entry both end at the end iterator, and an entry that is not a
  // b-tree table gives null, so one test covers all three.
  const auto it = key ? schema.tables().find(*key) : schema.tables().end();
  const std::shared_ptr<BTreeTable> stat1 = it != schema.tables().end() ? it->second->btree_table() : nullptr;
  if (!stat1) return std::nullopt;
  const std::size_t cursor = b.alloc_cursor_id(vdbe::CursorType::btree_table(stat1));
  b.emit_insn(insn::OpenWrite{.cursor_id = cursor,
                              .root_page = vdbe::RegisterOrLiteral::literal(stat1->root_page),
                              .name = std::string(kStat1),
                              .db = db});
  return cursor;
}

std::size_t constant_text(vdbe::ProgramBuilder& b, std::string text) {
  const std::size_t reg = b.alloc_register();
  b.emit_insn(insn::String8{.value = std::move(text), .dest = reg});
  b.mark_last_insn_constant();
  return reg;
}

}  // namespace

void emit_stat1_rows_delete(vdbe::ProgramBuilder& b, const Schema& schema, std::size_t db, Stat1Column column,
                            std::string name) {
  const std::optional<std::size_t> cursor = open_stat1(b, schema, db);
  if (!cursor) return;
  // The enumerator's value is the column's position in the row: 0 for tbl, 1 for idx.
  emit_delete_schema_rows(b, *cursor,
                          SchemaRowSelector{.name_column = static_cast<std::size_t>(column), .name = std::move(name)});
}

void emit_stat1_rows_rename(vdbe::ProgramBuilder& b, const Schema& schema, std::size_t db, const std::string& from,
                            const std::string& to, const std::vector<std::pair<std::string, std::string>>& indexes) {
  const std::optional<std::size_t> cursor = open_stat1(b, schema, db);
  if (!cursor) return;
  const std::size_t old_name = constant_text(b, from);
  // The three registers must be consecutive, as MakeRecord reads tbl, idx and stat as one run
  // starting at row.
  const std::size_t row = b.alloc_registers(3);
  const std::size_t rowid = b.alloc_register();
  const std::size_t record = b.alloc_register();
  const BranchOffset end = b.allocate_label();
  const BranchOffset loop = b.allocate_label();
  const BranchOffset next = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = *cursor, .pc_if_empty = end});
  b.resolve_label_checked(loop);
  b.emit_column(*cursor, 0, row);
  // A row whose tbl is null or another table's jumps to next and is not written.
  b.emit_insn(insn::Ne{.lhs = row, .rhs = old_name, .target_pc = next, .flags = CmpInsFlags{}.with_jump_if_null(),
                       .collation = Collation::NoCase});
  // Not marked constant, unlike the compared names: the column read above overwrites this register
  // on every row.
  b.emit_insn(insn::String8{.value = to, .dest = row});
  b.emit_column(*cursor, 1, row + 1);
  const BranchOffset renamed = b.allocate_label();
  // The first matching pair ends the chain, so a new name is not matched again: with (a, b) and
  // (b, c), a row of a becomes b, not c. An idx that is null or matches no pair falls through as
  // read.
  for (const auto& [old_index, new_index] : indexes) {
    const BranchOffset other = b.allocate_label();
    b.emit_insn(insn::Ne{.lhs = row + 1, .rhs = constant_text(b, old_index), .target_pc = other,
                         .flags = CmpInsFlags{}.with_jump_if_null(), .collation = Collation::NoCase});
    b.emit_insn(insn::String8{.value = new_index, .dest = row + 1});
    b.emit_insn(insn::Goto{.target_pc = renamed});
    b.resolve_label_here(other);
  }
  b.resolve_label_here(renamed);
  b.emit_column(*cursor, 2, row + 2);
  b.emit_insn(insn::RowId{.cursor_id = *cursor, .dest = rowid});
  b.emit_insn(insn::MakeRecord{.start_reg = row, .count = 3, .dest_reg = record, .index_name = std::nullopt});
  // Writing under the row's own rowid replaces it rather than adding a second one, and keeps its
  // place in the scan.
  b.emit_insn(insn::Insert{.cursor = *cursor, .key_reg = rowid, .record_reg = record, .flag = vdbe::InsertFlags{},
                           .table_name = std::string(kStat1)});
  b.resolve_label_here(next);
  b.emit_insn(insn::Next{.cursor_id = *cursor, .pc_if_next = loop});
  b.resolve_label_checked(end);
}

}  // namespace quorl::core

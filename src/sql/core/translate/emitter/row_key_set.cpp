/*
 * Emits the code that collects row keys in an ephemeral tree and later tests them or finds their
 * rows again. The tree has one of two forms, fixed when the set is opened: a table keyed by rowid,
 * or an index over the primary key columns. The other steps choose their instructions by that
 * form, so the set must be opened first and used with the table it was made for. Keys pass between
 * the steps as the first of a run of consecutive registers.
 */
#include "sql/core/translate/emitter/row_key_set.hpp"

#include "sql/core/schema/index.hpp"

namespace quorl::core {

namespace insn = vdbe::insn;

// A rowid table takes 1 register; a WITHOUT ROWID table with PRIMARY KEY (a, b) takes 2.
std::size_t row_key_width(const BTreeTable& table) {
  return table.has_rowid ? 1 : table.primary_key_columns.size();
}

RowKeySet open_row_key_set(vdbe::ProgramBuilder& b, const BTreeTable& table, const std::string& name) {
  RowKeySet keys{0, row_key_width(table), table.has_rowid, name};
  if (keys.rowids) {
    auto holder = std::make_shared<BTreeTable>();
    holder->name = name;
    keys.cursor = b.alloc_cursor_id(vdbe::CursorType::btree_table(std::move(holder)));
  } else {
    // The key columns compare as the table's own key does (collations, sort orders), so the set holds a
    // key once and is read in the table's order.
    auto index = Index::without_rowid_primary_key(table);
    index->name = name;
    index->root_page = 0;
    // Cuts the definition down to its leading key columns, so an entry holds the key and nothing
    // else of the row.
    index->columns.resize(keys.width);
    index->unique = false;
    index->ephemeral = true;
    keys.cursor = b.alloc_cursor_id(vdbe::CursorType::btree_index(std::move(index)));
  }
  b.emit_insn(insn::OpenEphemeral{.cursor_id = keys.cursor, .is_table = keys.rowids});
  return keys;
}

std::size_t emit_row_key(vdbe::ProgramBuilder& b, const BTreeTable& table, std::size_t table_cursor) {
  const std::size_t width = row_key_width(table);
  const std::size_t key = b.alloc_registers(width);
  if (table.has_rowid) {
    b.emit_insn(insn::RowId{.cursor_id = table_cursor, .dest = key});
  } else {
    // A record of the table holds the key columns first, in key order.
    for (std::size_t j = 0; j < width; ++j) b.emit_column(table_cursor, j, key + j);
  }
  return key;
}

// Both forms leave the cursor on the row when it is found. A WITHOUT ROWID table is itself stored
// as an index, so NotFound seeks it by its leading key fields.
void emit_seek_row_key(vdbe::ProgramBuilder& b, const RowKeySet& keys, std::size_t table_cursor, std::size_t key,
                       vdbe::BranchOffset gone) {
  if (keys.rowids) {
    b.emit_insn(insn::SeekRowid{.cursor_id = table_cursor, .src_reg = key, .target_pc = gone});
  } else {
    b.emit_insn(
        insn::NotFound{.cursor_id = table_cursor, .target_pc = gone, .record_reg = key, .num_regs = keys.width});
  }
}

void emit_add_row_key(vdbe::ProgramBuilder& b, const RowKeySet& keys, std::size_t key) {
  const std::size_t record = b.alloc_register();
  if (keys.rowids) {
    // The rowid is the tree's key and already says everything, so the record is empty, made from 0
    // registers.
    b.emit_insn(insn::MakeRecord{.start_reg = key, .count = 0, .dest_reg = record, .index_name = std::nullopt});
    // Kept on the side: neither a change the statement counts nor an inserted rowid.
    b.emit_insn(insn::Insert{.cursor = keys.cursor, .key_reg = key, .record_reg = record,
                             .flag = vdbe::InsertFlags{vdbe::InsertFlags::kRecordKeeping},
                             .table_name = keys.name});
  } else {
    b.emit_insn(insn::MakeRecord{.start_reg = key, .count = keys.width, .dest_reg = record,
                                 .index_name = keys.name});
    b.emit_insn(insn::IdxInsert{.cursor_id = keys.cursor,
                                .record_reg = record,
                                .unpacked_start = key,
                                .unpacked_count = static_cast<std::uint16_t>(keys.width),
                                .flags = vdbe::IdxInsertFlags{}});
  }
}

// NotExists jumps when the rowid is missing, the opposite of what is wanted, so a Goto handles the
// present case; Found jumps to held directly.
void emit_jump_if_held(vdbe::ProgramBuilder& b, const RowKeySet& keys, std::size_t key, vdbe::BranchOffset held) {
  if (keys.rowids) {
    const vdbe::BranchOffset absent = b.allocate_label();
    b.emit_insn(insn::NotExists{.cursor = keys.cursor, .rowid_reg = key, .target_pc = absent});
    b.emit_insn(insn::Goto{.target_pc = held});
    b.resolve_label_checked(absent);
  } else {
    b.emit_insn(insn::Found{.cursor_id = keys.cursor, .target_pc = held, .record_reg = key, .num_regs = keys.width});
  }
}

// The set's cursor must already stand on an entry. Each call allocates fresh registers, laid out
// as emit_seek_row_key expects them.
std::size_t emit_read_row_key(vdbe::ProgramBuilder& b, const RowKeySet& keys) {
  const std::size_t key = b.alloc_registers(keys.width);
  if (keys.rowids) {
    b.emit_insn(insn::RowId{.cursor_id = keys.cursor, .dest = key});
  } else {
    for (std::size_t j = 0; j < keys.width; ++j) b.emit_column(keys.cursor, j, key + j);
  }
  return key;
}

}  // namespace quorl::core

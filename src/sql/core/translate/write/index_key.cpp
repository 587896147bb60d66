/*
 * Builds index keys in freshly allocated consecutive registers, from a row held in registers or
 * from the row under a cursor. For rowid tables the last register holds the rowid, which tells
 * apart entries with equal column values. For WITHOUT ROWID tables the index's key suffix takes
 * that place. The caller gets the first register and works out the length from the index.
 */
#include "sql/core/translate/write/index_key.hpp"

namespace quorl::core {

namespace insn = vdbe::insn;

namespace {

bool is_rowid_alias(const BTreeTable& table, std::size_t pos) {
  return pos < table.columns.size() && table.columns[pos].is_rowid_alias;
}

}  // namespace

std::size_t emit_index_key_from_registers(vdbe::ProgramBuilder& b, const BTreeTable& table, const Index& index,
                                          std::size_t first_column, std::size_t rowid_reg) {
  const std::size_t k = index.columns.size();
  const std::size_t key = b.alloc_registers(k + 1);
  for (std::size_t j = 0; j < k; ++j) {
    const std::size_t pos = index.columns[j].pos_in_table;
    // With first_column 10 and rowid_reg 5, a column at position 2 is copied from register 12, but
    // from register 5 if it is the rowid alias.
    const std::size_t src = is_rowid_alias(table, pos) ? rowid_reg : first_column + pos;
    // An amount of 0 copies just the one register.
    b.emit_insn(insn::Copy{.src_reg = src, .dst_reg = key + j, .amount = 0});
  }
  b.emit_insn(insn::Copy{.src_reg = rowid_reg, .dst_reg = key + k, .amount = 0});
  return key;
}

std::size_t emit_index_key_from_cursor(vdbe::ProgramBuilder& b, const BTreeTable& table, const Index& index,
                                       std::size_t cursor) {
  const std::size_t k = index.columns.size();
  const std::size_t key = b.alloc_registers(k + 1);
  for (std::size_t j = 0; j < k; ++j) {
    const std::size_t pos = index.columns[j].pos_in_table;
    // The record holds NULL for the alias, so a plain column read would yield a key that matches
    // no stored entry.
    if (is_rowid_alias(table, pos)) {
      b.emit_insn(insn::RowId{.cursor_id = cursor, .dest = key + j});
    } else {
      b.emit_column(cursor, pos, key + j);
    }
  }
  b.emit_insn(insn::RowId{.cursor_id = cursor, .dest = key + k});
  return key;
}

std::size_t emit_without_rowid_index_key_from_cursor(vdbe::ProgramBuilder& b, const Index& index,
                                                     std::size_t cursor) {
  const std::size_t k = index.columns.size();
  // Two index columns and a suffix of one column fill key, key + 1 and key + 2. A caller must
  // count the suffix too when it passes the length on.
  const std::size_t key = b.alloc_registers(k + index.key_suffix.size());
  for (std::size_t j = 0; j < k; ++j) b.emit_table_column(cursor, index.columns[j].pos_in_table, key + j);
  for (std::size_t j = 0; j < index.key_suffix.size(); ++j) {
    b.emit_table_column(cursor, index.key_suffix[j].pos_in_table, key + k + j);
  }
  return key;
}

// Columns follow key order, not table order: an index on (b, a) of t gives "t.b, t.a".
std::string index_description(std::string_view table_name, const Index& index) {
  std::string out;
  for (std::size_t j = 0; j < index.columns.size(); ++j) {
    if (j > 0) out += ", ";
    out += std::string(table_name) + "." + index.columns[j].name;
  }
  return out;
}

}  // namespace quorl::core

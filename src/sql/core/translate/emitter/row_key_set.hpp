// The rows of a write statement's target named by their keys, kept on the side in a temporary tree: the
// rowid of a rowid table, or the primary key of a WITHOUT ROWID table (the first K fields of its record, in key order).
// A statement whose row work may read or change its own target collects the keys of the rows to change
// first and then changes the rows the keys still find; one that moves rows to new keys remembers the keys
// it wrote, so that a row is never changed twice.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "sql/core/schema/btree_table.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

struct RowKeySet {
  std::size_t cursor = 0;
  std::size_t width = 1;  // registers of one key: 1 for a rowid
  bool rowids = true;
  std::string name;
};

// The number of registers the key of a row of `table` takes.
std::size_t row_key_width(const BTreeTable& table);

// Allocates and opens an empty set (named `name` in listings) for the keys of `table`.
RowKeySet open_row_key_set(vdbe::ProgramBuilder& b, const BTreeTable& table, const std::string& name);

// The key of the row under the target's cursor `table_cursor`, read into new registers (the first is
// returned).
std::size_t emit_row_key(vdbe::ProgramBuilder& b, const BTreeTable& table, std::size_t table_cursor);

// Puts the target's cursor on the row whose key stands in `key` ..; jumps to `gone` when no row has it.
void emit_seek_row_key(vdbe::ProgramBuilder& b, const RowKeySet& keys, std::size_t table_cursor, std::size_t key,
                       vdbe::BranchOffset gone);

// Adds the key standing in `key` .. to the set.
void emit_add_row_key(vdbe::ProgramBuilder& b, const RowKeySet& keys, std::size_t key);

// Jumps to `held` when the set holds the key standing in `key` ...
void emit_jump_if_held(vdbe::ProgramBuilder& b, const RowKeySet& keys, std::size_t key, vdbe::BranchOffset held);

// The key under the set's cursor, read into new registers (the first is returned).
std::size_t emit_read_row_key(vdbe::ProgramBuilder& b, const RowKeySet& keys);

}  // namespace quorl::core

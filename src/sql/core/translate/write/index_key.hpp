// The key of one index entry for a row: the index's columns in key order, then the rowid. A column that is
// the table's rowid alias holds NULL in the row's record, its value being the rowid, so its key value is
// taken from the rowid, never from the record: every writer of index entries builds keys here so that
// entries written by INSERT, UPDATE, DELETE, UPSERT and CREATE INDEX always agree.
#pragma once

#include <cstddef>

#include "sql/core/schema/index.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// Copies the key of `index` for the row whose column values stand in registers `first_column` ..
// (table order) and whose rowid is in `rowid_reg` into k + 1 new consecutive registers; the first is
// returned.
std::size_t emit_index_key_from_registers(vdbe::ProgramBuilder& b, const BTreeTable& table, const Index& index,
                                          std::size_t first_column, std::size_t rowid_reg);

// The same for the row under the table cursor `cursor`.
std::size_t emit_index_key_from_cursor(vdbe::ProgramBuilder& b, const BTreeTable& table, const Index& index,
                                       std::size_t cursor);

// The entry of `index` of a WITHOUT ROWID table for the row under `cursor` (a cursor over the table's own
// tree): the index's columns in key order, then its key suffix (the table's PRIMARY KEY columns it does
// not hold already), which leads from an entry to its row as the rowid does in the index of a rowid
// table. Copied into k + key suffix new consecutive registers; the first is returned.
std::size_t emit_without_rowid_index_key_from_cursor(vdbe::ProgramBuilder& b, const Index& index,
                                                     std::size_t cursor);

// "t.a, t.b": the key columns of `index`, each with the table's name, as constraint errors name them.
std::string index_description(std::string_view table_name, const Index& index);

}  // namespace quorl::core

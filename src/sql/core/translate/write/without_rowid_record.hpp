// The record of a WITHOUT ROWID table's row: the table is one tree keyed by its PRIMARY KEY, and each
// entry is the row's record holding the key columns first (in key order), then the other columns in
// table order. Writers keep the row in table order (for checks, RETURNING and triggers) and write the
// record from the block made here.
#pragma once

#include <cstddef>
#include <string>

#include "sql/core/schema/btree_table.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// The first of n consecutive registers holding the row whose column values stand in `first_column` ..
// (table order) in record order; the row's own registers when the two orders are one (the key columns
// declared first, in key order). Its first K registers are the row's key.
std::size_t emit_record_order_row(vdbe::ProgramBuilder& b, const BTreeTable& table, std::size_t first_column);

// "w.a, b": the table's name, a dot and the key columns' names, as a key conflict names them.
std::string without_rowid_key_description(const BTreeTable& table);

}  // namespace quorl::core

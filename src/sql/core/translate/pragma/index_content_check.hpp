// The half of PRAGMA integrity_check that reads rows: the page check finds trees that are sound as trees, but
// an index may still disagree with its table (a row without its entry, entries of rows that are gone), and a
// read through that index then answers differently from a scan. Every index of the database is compared with
// its table: each row's key must be in the index, and the index must hold as many entries as the table
// holds rows (with every row's entry there, a surplus means entries that no row has).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// The b-tree tables of the database at `db` (0 main, 1 temp, attached from 2), whichever database's table
// a plain name of the schema finds; none for a database the schema does not hold.
std::vector<std::shared_ptr<BTreeTable>> database_btree_tables(const Schema& schema, std::size_t db);

// Emits the comparison. `message` holds the page check's text when it runs and `message + 1` whether the
// trees themselves are sound: the comparison runs only when they are (a damaged tree is reported as such,
// not read), and then each finding replaces "ok" or is added on a line of its own after what the page
// check found (a page nothing uses ...): "row {rowid} missing from index {index}" and
// "wrong # of entries in index {index}".
void emit_index_content_check(vdbe::ProgramBuilder& b, const Schema& schema, std::size_t db, std::size_t message);

}  // namespace quorl::core

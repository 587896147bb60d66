// Filling a new index from its table in the program that creates it: every row's key goes to a sorter,
// then the sorted keys are appended to the index in order; a UNIQUE index refuses a key that is already
// present, so an index that claims uniqueness never holds duplicates.
#pragma once

#include <cstddef>
#include <memory>

#include "sql/core/schema/schema.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

struct IndexFillCursors {
  std::size_t index = 0;
  std::size_t table = 0;
  std::size_t sorter = 0;
  std::size_t pseudo = 0;  // reads the columns of the sorted key
};

// Registers the cursors of the fill, in the order above.
IndexFillCursors alloc_index_fill_cursors(vdbe::ProgramBuilder& b, const std::shared_ptr<BTreeTable>& table,
                                          const std::shared_ptr<Index>& index);

// Requires: the new index's root page is in register root_reg. A duplicate key of a UNIQUE index halts
// with a constraint error, first rolling back to the savepoint "_stmt" when `statement_savepoint`.
// After: the fill's cursors are closed.
void emit_index_fill(vdbe::ProgramBuilder& b, const BTreeTable& table, const Index& index,
                     const IndexFillCursors& cursors, std::size_t root_reg, std::size_t db, bool statement_savepoint);

}  // namespace quorl::core

// Where a row that fires a trigger stands while its triggers run: the registers of its rowid and of its
// columns, which NEW and OLD in the trigger's body read.
#pragma once

#include <cstddef>

namespace quorl::core {

// Where a row stands: its rowid and its columns (column i in first_column_reg + i, the rowid alias
// included).
struct RowRegisters {
  std::size_t rowid_reg = 0;
  std::size_t first_column_reg = 0;
};

}  // namespace quorl::core

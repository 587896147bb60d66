// ReturnedRows: the rows of a write with RETURNING (Program::rows_after_write), copied as its run
// publishes them while the write goes on to its end, and handed to the caller one by one after it. The
// caller thus sees a row only once the write is whole: one that reads a row and resets or drops the
// statement keeps the write, and a failure of the write comes before any row.
// One statement's thread.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "sql/core/vdbe/program_state.hpp"
#include "sql/core/vdbe/register.hpp"

namespace quorl::core::vdbe {

class ReturnedRows {
 public:
  // Copies the row's values. requires: every row kept since the last clear() has the row's width.
  void keep(const Row& row);
  // The next kept row, valid until clear(); none once every row has been handed out.
  std::optional<Row> next();
  // Forgets every row (a run that failed, was interrupted or is reset hands out none of them).
  void clear() noexcept;

 private:
  std::vector<Register> values_;
  std::size_t width_ = 0;
  std::size_t handed_ = 0;  // rows handed out
};

}  // namespace quorl::core::vdbe

// A RowSource over rows held in memory, reporting pending I/O before every row so that the loaders'
// I/O loop is exercised, and optionally failing at a given step.
#pragma once

#include <optional>
#include <vector>

#include "sql/core/schema/row_source.hpp"

namespace quorl::core::testing {

class FakeRows : public RowSource {
 public:
  explicit FakeRows(std::vector<std::vector<Value>> rows) : rows_(std::move(rows)) {}

  EngineResult<StepResult> step() override {
    ++steps_;
    if (fail_at_step_ && steps_ == *fail_at_step_) return meridra::common::Err{EngineError::internal("step failed")};
    if (!io_pending_) {
      io_pending_ = true;
      return StepResult::IO;
    }
    if (next_ >= rows_.size()) return StepResult::Done;
    io_pending_ = false;
    current_ = next_++;
    return StepResult::Row;
  }
  const Value& column(std::size_t i) const override { return rows_[current_].at(i); }
  EngineStatus run_io_once() override {
    ++io_runs_;
    return meridra::common::Unit{};
  }

  std::optional<int> fail_at_step_;
  int io_runs_ = 0;

 private:
  std::vector<std::vector<Value>> rows_;
  std::size_t next_ = 0;
  std::size_t current_ = 0;
  bool io_pending_ = false;
  int steps_ = 0;
};

inline Value text(const char* s) { return Value::text(s); }

}  // namespace quorl::core::testing

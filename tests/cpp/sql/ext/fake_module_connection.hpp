// A stand-in connection for the virtual-table tests: every prepared text is recorded, and each statement
// yields the rows set up for it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/ext/vtab/module_connection.hpp"

namespace quorl::core::testing {

struct FakeStatementScript {
  // Sets the column count and names the statement reports. The rows are not checked against it, so
  // a test must give each row as many values as it reads back.
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;
  // Tested before the fixed answer and the rows, so a script that sets it fails on the very first
  // step.
  bool fail_step = false;
  // Every step answers this instead of the rows; with IO, every run of the I/O back end fails.
  std::optional<StepResult> answer;
};

class FakeStatement final : public ModuleStatement {
 public:
  explicit FakeStatement(FakeStatementScript script, std::vector<std::pair<std::size_t, Value>>* binds)
      : script_(std::move(script)), binds_(binds) {}
  EngineResult<StepResult> step() override {
    if (script_.fail_step) return meridra::common::Err{EngineError::internal("step failed")};
    if (script_.answer) return *script_.answer;
    // Two rows give Row, Row, Done. next_ then stays at 2, so further steps answer Done again
    // until reset() puts it back to 0.
    if (next_ >= script_.rows.size()) {
      row_ = false;
      return StepResult::Done;
    }
    // current_ stays one behind next_, so row_value() reads the row just stepped onto: after the
    // first step current_ is 0 and next_ is 1.
    current_ = next_++;
    row_ = true;
    return StepResult::Row;
  }
  EngineStatus run_once() override {
    if (script_.answer == StepResult::IO) return meridra::common::Err{EngineError::internal("disk gone")};
    return meridra::common::Unit{};
  }
  void bind_at(std::size_t index, Value value) override { binds_->emplace_back(index, std::move(value)); }
  std::size_t column_count() const override { return script_.columns.size(); }
  std::string column_name(std::size_t i) const override { return script_.columns[i]; }
  bool has_row() const override { return row_; }
  // There is no bounds check here: call it only while has_row() is true, with an index inside the
  // scripted row.
  const Value& row_value(std::size_t i) const override { return script_.rows[current_][i]; }
  void reset() override { next_ = 0; row_ = false; }

 private:
  FakeStatementScript script_;
  // Points into the connection that prepared the statement and is not owned, so that connection
  // must still exist whenever bind_at() runs.
  std::vector<std::pair<std::size_t, Value>>* binds_;
  std::size_t next_ = 0, current_ = 0;
  bool row_ = false;
};

class FakeConnection final : public ModuleConnection {
 public:
  EngineResult<std::unique_ptr<ModuleStatement>> prepare_statement(std::string_view sql) override {
    // Recorded before the failure check, so text that is refused still shows up in prepared.
    prepared.emplace_back(sql);
    if (fail_prepare) return meridra::common::Err{EngineError::parse("near \"x\": syntax error")};
    // The script is copied, so later changes to it reach only statements prepared afterwards. The
    // bind list is shared by all statements of the connection.
    return std::unique_ptr<ModuleStatement>(new FakeStatement(script, &binds));
  }
  EngineResult<std::unique_ptr<ModuleStatement>> query_statement(std::string_view sql) override {
    // Empty text succeeds with a null statement and is not recorded, so callers must test the
    // pointer as well as the result.
    if (sql.empty()) return std::unique_ptr<ModuleStatement>();
    return prepare_statement(sql);
  }
  std::int64_t last_insert_row_id() const override { return 77; }

  FakeStatementScript script;
  bool fail_prepare = false;
  std::vector<std::string> prepared;
  std::vector<std::pair<std::size_t, Value>> binds;
};

}  // namespace quorl::core::testing

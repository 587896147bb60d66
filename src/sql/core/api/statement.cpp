#include "sql/core/api/statement.hpp"

#include <cmath>

#include "common/invariant.hpp"
#include "sql/core/api/column_naming.hpp"
#include "sql/core/api/statement_boundary.hpp"
#include "sql/core/vdbe/interpreter.hpp"
#include "sql/core/vdbe/statement_abort.hpp"
#include "sql/core/vdbe/statement_runs.hpp"

namespace quorl {

using meridra::common::Err;

Statement::Statement(std::shared_ptr<const core::vdbe::Program> program, std::shared_ptr<core::MvccStore> mv_store,
                     std::shared_ptr<core::Pager> pager, std::shared_ptr<core::vdbe::ConnectionState> connection)
    : state_(program->register_count, program->cursor_count()),
      program_(std::move(program)),
      pager_(std::move(pager)),
      mv_store_(std::move(mv_store)) {
  if (connection) state_.schema_undos_at_prepare = connection->schema_undos + 1;
  state_.connection = std::move(connection);
  if (program_->explain) listing_.emplace();
}

Statement::~Statement() { abandon_run(); }

void Statement::abandon_run() noexcept {
  // A row is a boundary between rows: the statement's own savepoint, or its auto-commit transaction,
  // takes back what it wrote. Pending I/O may stand between the writes of one row, as an interruption.
  if (run_ == Run::AtRow) core::vdbe::abort_statement(*program_, state_, pager_);
  if (run_ == Run::AtIo) core::vdbe::abort_interrupted_statement(*program_, state_, pager_);
  if (core::vdbe::ConnectionState* conn = state_.connection_for(*program_)) core::vdbe::end_run(*conn, state_);
  returned_.clear();
  run_ = Run::NotBegun;
}

Statement::Run Statement::run_after(const EngineResult<StepResult>& step) {
  if (!step.ok()) return Run::Stopped;
  switch (*step) {
    case StepResult::Done: return Run::Done;
    case StepResult::Interrupt: return Run::Interrupted;
    case StepResult::Row: return Run::AtRow;
    case StepResult::IO: return Run::AtIo;
    default: return Run::Stopped;
  }
}

EngineResult<StepResult> Statement::run_write_whole() {
  for (;;) {
    EngineResult<StepResult> r = core::vdbe::run_program_step(*program_, state_, pager_, mv_store_);
    // Pending I/O pauses the write, its rows kept; anything else but a row or the end ends the run.
    if (r.ok() && *r == StepResult::IO) return r;
    if (!r.ok() || *r != StepResult::Row) {
      if (r.ok() && *r == StepResult::Done) return hand_out_row();
      returned_.clear();
      return r;
    }
    returned_.keep(*state_.current_row);
    // No caller has the row yet: refused as busy after it, the write may still run again from its start.
    state_.handed_out_row = false;
  }
}

StepResult Statement::hand_out_row() {
  // The write is done: an interruption ends only the handing out of its rows.
  if (state_.interrupt_requested.load(std::memory_order_relaxed)) {
    returned_.clear();
    state_.current_row.reset();
    run_ = Run::Interrupted;
    return StepResult::Interrupt;
  }
  state_.current_row = returned_.next();
  run_ = state_.current_row ? Run::Handing : Run::Done;
  return state_.current_row ? StepResult::Row : StepResult::Done;
}

EngineResult<StepResult> Statement::step() {
  // The snapshot a run begun before a fork reads in is the parent's, which the parent's commits and
  // checkpoints move on from: its next pages could be of any later state of the file.
  if (const core::vdbe::ConnectionState* conn = state_.connection_for(*program_)) {
    MERIDRA_CHECK(conn->usable_in_this_process());
  }
  if (run_ == Run::Done) return StepResult::Done;
  if (run_ == Run::Interrupted) return StepResult::Interrupt;
  if (run_ == Run::Handing) return hand_out_row();
  return at_statement_boundary([&]() -> EngineResult<StepResult> {
    if (listing_) {
      if (listing_->next(*program_)) return StepResult::Row;
      run_ = Run::Done;
      return StepResult::Done;
    }
    core::vdbe::ConnectionState* conn = state_.connection_for(*program_);
    const bool rolled_back = conn && !mv_store_ && core::vdbe::rolled_back_since(*conn, state_);
    if (rolled_back && state_.began_in_transaction) {
      abandon_run();
      run_ = Run::Stopped;
      return Err{EngineError(EngineError::Kind::TxError, "the transaction the statement read in was rolled back")};
    }
    if (conn && !mv_store_ && pager_ && state_.run_kind == core::vdbe::RunKind::Open && state_.snapshot != 0 &&
        (!pager_->wal().holds_read_tx() || pager_->snapshots_begun() != state_.snapshot)) {
      // The snapshot the statement read its rows in has ended, and another may have begun: its next rows
      // would be of another commit.
      abandon_run();
      run_ = Run::Stopped;
      if (rolled_back) {
        return Err{EngineError(EngineError::Kind::TxError,
                               "a transaction that wrote beside the statement was rolled back: the statement may "
                               "have read its changes")};
      }
      return Err{EngineError::internal("the statement's read snapshot ended before the statement did")};
    }
    if (conn) core::vdbe::begin_step(*conn, *program_, state_);
    // The step is over however it ends, a thrown invariant failure included.
    struct EndStep {
      core::vdbe::ConnectionState* conn;
      core::vdbe::ProgramState& state;
      const Run& run;
      ~EndStep() {
        if (conn) core::vdbe::end_step(*conn, state, run == Run::AtRow || run == Run::AtIo);
      }
    } end_step{conn, state_, run_};
    run_ = Run::Stopped;
    if (program_->rows_after_write) {
      // The write's rows are handed out after its end, which ends the run among the connection's.
      EngineResult<StepResult> r = run_write_whole();
      if (!r.ok() || (*r != StepResult::Row && *r != StepResult::Done)) run_ = run_after(r);
      return r;
    }
    EngineResult<StepResult> r = core::vdbe::run_program_step(*program_, state_, pager_, mv_store_);
    run_ = run_after(r);
    return r;
  });
}

EngineStatus Statement::run_once() { return pager_->io()->run_once(); }

void Statement::bind_at(std::size_t index, core::Value value) {
  // A NaN is no SQL value (neither equal to itself nor NULL): bound, it is NULL, as every result that is
  // not a number is.
  if (value.is_float() && std::isnan(value.as_float())) value = core::Value::null();
  if (!literals_) state_.bind(index, std::move(value));
}

const core::vdbe::Parameters& Statement::parameters() const noexcept {
  static const core::vdbe::Parameters none;
  return literals_ ? none : program_->parameters;
}

void Statement::take_literal_values(std::vector<core::Value> values) {
  literals_ = std::move(values);
  bind_literals();
}

void Statement::bind_literals() {
  for (std::size_t i = 0; i < literals_->size(); ++i) state_.bind(i + 1, (*literals_)[i]);
}

std::size_t Statement::column_count() const {
  return listing_ ? core::vdbe::ExplainListing::column_count : program_->output_columns.size();
}

std::string Statement::column_name(std::size_t index) const {
  MERIDRA_INVARIANT(index < column_count(), "No column");
  if (listing_) return std::string(core::vdbe::ExplainListing::column_name(index));
  const auto& column = program_->output_columns[index];
  if (column.alias) return *column.alias;
  if (program_->table_refs) {
    if (auto name = result_column_name(column, *program_->table_refs)) return *name;
  }
  return result_column_text(column, program_->table_refs.get());
}

std::optional<std::string> Statement::column_decltype(std::size_t index) const {
  if (listing_ || index >= column_count()) return std::nullopt;
  if (!program_->table_refs) return std::nullopt;
  return result_column_decltype(program_->output_columns[index], *program_->table_refs);
}

bool Statement::has_row() const { return listing_ ? listing_->has_row() : state_.current_row.has_value(); }

const core::Value& Statement::row_value(std::size_t index) const {
  if (listing_) return listing_->value(index);
  MERIDRA_INVARIANT(state_.current_row && index < state_.current_row->count(), "No row available");
  return state_.current_row->get_value(index);
}

void Statement::reset() {
  abandon_run();
  state_.reset();
  if (literals_) bind_literals();
  if (listing_) listing_->reset();
}

}  // namespace quorl

// Statement: one prepared SQL command ready to run: its compiled program (possibly shared with other
// statements, never changed), the execution state the interpreter advances (registers, cursors, bound
// values, the current row, the connection it runs on), and the pager and multi-version store its
// instructions work on. Created by Connection::prepare and Connection::query.
// The protocol: bind, then step until Done; after Row read the row; after IO run the I/O back end once.
// A statement ends at Done, at an error, or interrupted; one reset or destroyed before it ends leaves
// nothing of its work, as one that fails, and one interrupted leaves what an interrupted program leaves
// (statement_abort.hpp), so no caller can leave an index short of a row or a transaction open behind it.
// A write with RETURNING is done whole at its first step, which yields its first row (or its error, before
// any row); its rows are handed out after it, so a reset or drop after a row keeps the write (committed
// in auto-commit mode), and so does an interruption.
// A statement on a program translated for EXPLAIN never runs it: its rows are the program's listing
// (ExplainListing), its columns the listing's eight, and it begins no transaction.
// Used by one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/ext/vtab/module_connection.hpp"
#include "sql/core/mvcc/mvcc_store.hpp"
#include "sql/core/schema/row_source.hpp"
#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/vdbe/explain_listing.hpp"
#include "sql/core/vdbe/program.hpp"
#include "sql/core/vdbe/program_state.hpp"
#include "sql/core/vdbe/returned_rows.hpp"

namespace quorl {

class Statement final : public core::ModuleStatement, public core::RowSource {
 public:
  // `connection` is the one the statement runs on; null runs it on the program's own.
  Statement(std::shared_ptr<const core::vdbe::Program> program, std::shared_ptr<core::MvccStore> mv_store,
            std::shared_ptr<core::Pager> pager, std::shared_ptr<core::vdbe::ConnectionState> connection = nullptr);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() override;

  // Runs the program to its next row, its end, or a failure. A broken invariant inside the engine comes
  // back as InternalError; a step after Done answers Done again, one after Interrupt Interrupt again
  // until the statement is reset. In a child made by fork that inherited the statement's connection, every
  // step is refused with the connection's LockingError (usable_in_this_process), one begun before the
  // fork too, and nothing of the run changes.
  EngineResult<StepResult> step() override;
  // Runs the I/O back end of the statement's pager once.
  EngineStatus run_once() override;
  EngineStatus run_io_once() override { return run_once(); }
  // Binds at a positive index, replacing a value bound there; an index no parameter uses is kept unread.
  void bind_at(std::size_t index, core::Value value) override;

  std::size_t column_count() const override;
  // The alias, the column's own name for a plain column (its table's rowid alias or "rowid" for a row
  // id), else the expression written back as SQL. requires: index < column_count()
  std::string column_name(std::size_t index) const override;
  // The declared type of a plain column reference's column (empty when declared without one); none for
  // other expressions and out-of-range indexes.
  std::optional<std::string> column_decltype(std::size_t index) const;

  bool has_row() const override;
  // requires: has_row() and index < column_count()
  const core::Value& row_value(std::size_t index) const override;
  const core::Value& column(std::size_t index) const override { return row_value(index); }
  // Back to the start of the program: cursors closed, registers and bindings cleared, the change
  // counter at 0; the work of a run that had not ended is undone first.
  void reset() override;

  const core::vdbe::Program& program() const noexcept { return *program_; }
  // The parameters a caller binds: none for a statement read in its literal form, whose program's
  // parameters are its literals.
  const core::vdbe::Parameters& parameters() const noexcept;
  // Makes the statement one read in its literal form (literal_form.hpp): the values of its literals are
  // bound as the program's parameters, now and after every reset, and no caller's binding replaces them.
  void take_literal_values(std::vector<core::Value> values);
  core::vdbe::ProgramState& state() noexcept { return state_; }

 private:
  core::vdbe::ProgramState state_;
  std::shared_ptr<const core::vdbe::Program> program_;
  std::shared_ptr<core::Pager> pager_;
  std::shared_ptr<core::MvccStore> mv_store_;
  // Present when the program is an EXPLAIN statement's: the rows stepping yields instead of running it.
  std::optional<core::vdbe::ExplainListing> listing_;
  // The values of the literals of a statement read in its literal form.
  std::optional<std::vector<core::Value>> literals_;
  // The rows of a write with RETURNING, kept while it runs to its end.
  core::vdbe::ReturnedRows returned_;
  void bind_literals();
  // Undoes the work of a run that began and has not ended.
  void abandon_run() noexcept;
  // Runs a write with RETURNING to its end, keeping its rows; then its first row, or Done without one.
  EngineResult<StepResult> run_write_whole();
  // The next row of those kept, or Done.
  StepResult hand_out_row();

  // Where the run stands: not begun; at a row or at pending I/O, to be stepped on; handing out the rows
  // of a finished write; done; interrupted (answering Interrupt until reset); or stopped otherwise (an
  // error, a busy database).
  enum class Run : std::uint8_t { NotBegun, AtRow, AtIo, Handing, Done, Interrupted, Stopped };
  // Where a step of the program leaves the run.
  static Run run_after(const EngineResult<StepResult>& step);
  Run run_ = Run::NotBegun;
};

}  // namespace quorl

// Test fixtures of the interpreter: a connection over an in-memory database, tables filled through the
// B-tree directly, and runners that execute a program to its end and collect the rows it produced.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/storage/database.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/core/vdbe/interpreter.hpp"

namespace quorl::core::vdbe::testing {

using Rows = std::vector<std::vector<Value>>;

// A connection with one database (main) and its schema.
class TestConnection : public ConnectionState {
 public:
  explicit TestConnection(std::shared_ptr<IoBackend> io) : io_(std::move(io)) {}
  std::shared_ptr<IoBackend> io_backend() override { return io_; }
  EngineResult<std::shared_ptr<const Schema>> schema(std::size_t db) override;
  EngineStatus update_schema(std::size_t db, const std::function<void(Schema&)>& change) override;
  // The two queries ParseSchema prepares, as scan programs of this fixture.
  EngineResult<std::unique_ptr<RowSource>> prepare_rows(std::string_view sql) override;

  std::shared_ptr<Schema> main_schema = std::make_shared<Schema>();
  std::shared_ptr<Pager> pager;       // set by TestDb
  std::vector<std::string> prepared;  // the SQL texts asked for

 private:
  std::shared_ptr<IoBackend> io_;
};

// An in-memory database with a pager and a connection; tables are written in committed transactions.
struct TestDb {
  TestDb();

  // A rowid table `name` whose rows are `rows` (row ids 1, 2, ... unless `rowids` is given), registered
  // in the schema with columns named by `columns`.
  std::shared_ptr<BTreeTable> create_table(const std::string& name, const std::vector<std::string>& columns,
                                           const Rows& rows, const std::vector<std::int64_t>& rowids = {});
  // An index over `table` whose entries are `keys` (each followed by its row id, already in any order).
  std::shared_ptr<Index> create_index(const std::string& name, const std::shared_ptr<BTreeTable>& table,
                                      const std::vector<std::size_t>& columns, const Rows& entries,
                                      bool unique = false);

  // A builder with the prologue emitted and the connection set.
  ProgramBuilder builder() const;
  // Epilogue (read transaction unless given) and build, counting changes of `target` when given.
  Program finish(ProgramBuilder b, TransactionMode mode = TransactionMode::Read,
                 std::optional<ChangeTarget> target = std::nullopt) const;
  // Runs the program to its end; the rows it produced, or the error that stopped it.
  EngineResult<Rows> run(const Program& p, ProgramState* state = nullptr) const;
  Rows run_ok(const Program& p) const;

  std::shared_ptr<StorageDatabase> db;
  std::shared_ptr<Pager> pager;
  std::shared_ptr<TestConnection> conn;
};

// A program of bare instructions (no builder, no connection): for handlers that touch only registers.
Program bare_program(std::vector<Insn> insns, std::size_t registers, std::size_t cursors = 0);
// Runs a bare program until it halts or fails, with the given register contents preset (from 1).
EngineResult<Rows> run_bare(const Program& p, ProgramState& state);

// Steps the aggregate once per row (row[0] into the argument register, row[1], when given, into the
// second one) and finishes it: the result, or the error that stopped it.
EngineResult<Value> run_aggregate(const AggFunc& func, const Rows& rows);

// Emits the instruction that loads `v` into `reg`.
void emit_load(ProgramBuilder& b, const Value& v, std::size_t reg);

// One instruction run on registers 1..n preset to `regs` (register 0 unused): the registers afterwards,
// the pc the handler left (0 before it ran), and the error it returned.
struct OneStep {
  std::vector<Value> regs;  // regs[i] is register i + 1; non-values shown as NULL
  std::uint32_t pc = 0;
  std::optional<EngineError> error;
};
OneStep run_one(const Insn& insn, std::vector<Value> regs, std::size_t extra_registers = 0);

Value I(std::int64_t v);
Value F(double v);
Value T(std::string v);
Value N();
Value B(std::vector<std::uint8_t> v);

// "Null", "Integer(5)" ... of every value of every row, for readable failures.
std::string rows_debug(const Rows& rows);

}  // namespace quorl::core::vdbe::testing

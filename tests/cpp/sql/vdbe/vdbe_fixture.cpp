/*
 * Gives the instruction tests a database to work on and several ways to execute code against it.
 * TestDb joins an in-memory database, one pager and a TestConnection; its helpers write trees
 * directly through cursors and register them in the connection's in-memory schema. A program goes
 * from builder() through the test's own instructions to finish(), and then to run(), which steps
 * it and gathers its rows. Instructions that need no storage can skip this path and run with a
 * null pager. When the engine asks the connection for rows of its own, prepare_rows() answers two
 * known queries with hand-built scans over the same pager.
 */
#include "vdbe_fixture.hpp"

#include "common/invariant.hpp"
#include "sql/core/io/memory.hpp"
#include "sql/core/storage/btree/cursor.hpp"

namespace quorl::core::vdbe::testing {

// The result shares ownership of main_schema and is no snapshot: a later update_schema() shows
// through a pointer obtained earlier.
EngineResult<std::shared_ptr<const Schema>> TestConnection::schema(std::size_t db) {
  if (db != 0) return meridra::common::Err{EngineError::internal("no such database: index " + std::to_string(db))};
  return std::shared_ptr<const Schema>(main_schema);
}

EngineStatus TestConnection::update_schema(std::size_t db, const std::function<void(Schema&)>& change) {
  if (db != 0) return meridra::common::Err{EngineError::internal("no such database: index " + std::to_string(db))};
  // The change is applied in place, so nothing is undone if the callback stops halfway.
  change(*main_schema);
  return meridra::common::Unit{};
}

TestDb::TestDb() {
  db = *StorageDatabase::create_memory(4096);
  pager = db->connect();
  conn = std::make_shared<TestConnection>(std::make_shared<MemoryIo>());
  // Connection and tests share one pager, so a transaction begun through either is the same
  // transaction.
  conn->pager = pager;
}

namespace {

Column named_column(const std::string& name) {
  Column c;
  c.name = name;
  return c;
}

}  // namespace

std::shared_ptr<BTreeTable> TestDb::create_table(const std::string& name, const std::vector<std::string>& columns,
                                                 const Rows& rows, const std::vector<std::int64_t>& rowids) {
  // The read transaction has to be open before it can be upgraded to a write transaction.
  EXPECT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
  const std::uint32_t root = *pager->create_btree(kCreateBTreeTable);
  {
    BTreeCursor c(pager, root);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ImmutableRecord rec = ImmutableRecord::from_values(std::span<const Value>(rows[i]));
      // Without explicit row ids, rows are numbered from 1: three rows get 1, 2 and 3. If rowids
      // is given, it needs at least one entry per row, as it is indexed without a check.
      const std::int64_t rowid = rowids.empty() ? static_cast<std::int64_t>(i + 1) : rowids[i];
      EXPECT_TRUE(c.insert(TableRowId{rowid, rec.payload()}).ok());
    }
  }
  EXPECT_TRUE(pager->commit_tx().ok());
  auto table = std::make_shared<BTreeTable>();
  table->root_page = root;
  table->name = name;
  for (const auto& c : columns) table->columns.push_back(named_column(c));
  // The table is known to the in-memory schema alone; no row describing it is written to page 1.
  conn->main_schema->add_btree_table(table);
  return table;
}

std::shared_ptr<Index> TestDb::create_index(const std::string& name, const std::shared_ptr<BTreeTable>& table,
                                            const std::vector<std::size_t>& columns, const Rows& entries,
                                            bool unique) {
  auto index = std::make_shared<Index>();
  index->name = name;
  index->table_name = table->name;
  index->unique = unique;
  for (std::size_t pos : columns) {
    IndexColumn ic;
    // The column name is optional and dereferenced unchecked, so the table's columns must be
    // named, as those from create_table() are.
    ic.name = *table->columns[pos].name;
    ic.pos_in_table = pos;
    ic.collation = table->columns[pos].collation;
    index->columns.push_back(ic);
  }
  EXPECT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
  index->root_page = *pager->create_btree(kCreateBTreeIndex);
  {
    std::vector<Collation> collations;
    // The cursor needs one collation per index column to order keys; a column that declares none
    // compares as Binary.
    for (const auto& ic : index->columns) collations.push_back(ic.collation.value_or(Collation::Binary));
    BTreeCursor c(pager, static_cast<std::uint32_t>(index->root_page), index_key_info(*index), collations);
    // Entries are stored as given and not derived from the table, so the caller supplies the whole
    // key including the trailing row id, for example {a, rowid}.
    for (const auto& e : entries) {
      ImmutableRecord rec = ImmutableRecord::from_values(std::span<const Value>(e));
      EXPECT_TRUE(c.insert(BTreeKey(&rec)).ok());
    }
  }
  EXPECT_TRUE(pager->commit_tx().ok());
  conn->main_schema->add_index(index);
  return index;
}

ProgramBuilder TestDb::builder() const {
  ProgramBuilder b;
  b.connection = conn;
  // The version is read at this moment from the pager's header copy; a cookie changed afterwards
  // does not reach a builder already handed out.
  b.schema_version = pager->header().schema_cookie;
  b.emit_prologue();
  return b;
}

Program TestDb::finish(ProgramBuilder b, TransactionMode mode, std::optional<ChangeTarget> target) const {
  // The epilogue closes what emit_prologue() began in builder(), so it must come after the last
  // body instruction and before build(). The builder is consumed here.
  b.epilogue(mode);
  Program p = std::move(b).build(conn->main_schema, conn, true);
  p.change_target = target;
  return p;
}

namespace {

// Steps until the program ends, collecting its rows.
EngineResult<Rows> collect_rows(const Program& p, ProgramState& s, const std::shared_ptr<Pager>& pager) {
  Rows rows;
  for (;;) {
    // An error leaves the function at once, and the rows gathered so far are dropped.
    MERIDRA_TRY(StepResult r, run_program_step(p, s, pager));
    if (r == StepResult::Row) {
      std::vector<Value> row;
      // Values are copied out now because the next step may overwrite the registers behind
      // current_row.
      for (std::size_t i = 0; i < s.current_row->count(); ++i) row.push_back(s.current_row->get_value(i));
      rows.push_back(std::move(row));
      continue;
    }
    if (r == StepResult::Done) return rows;
    // This loop neither waits nor retries, so a result other than Row or Done ends the run as an
    // error.
    return meridra::common::Err{EngineError::internal("unexpected step result")};
  }
}

}  // namespace

EngineResult<Rows> TestDb::run(const Program& p, ProgramState* state) const {
  ProgramState own(p.register_count, p.cursor_count());
  // Passing a state lets the caller inspect registers afterwards; it must be sized for this
  // program. Otherwise a private state is used and discarded.
  return collect_rows(p, state ? *state : own, pager);
}

Rows TestDb::run_ok(const Program& p) const {
  auto r = run(p);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
  // EXPECT does not stop the test, so a failed run is recorded and the caller goes on with no
  // rows.
  return r.ok() ? *r : Rows{};
}

Program bare_program(std::vector<Insn> insns, std::size_t registers, std::size_t cursors) {
  Program p;
  for (auto& i : insns) {
    // The handler is looked up before the instruction is moved into its entry; afterwards i could
    // no longer be asked.
    InsnFunction h = i.handler();
    p.instructions.push_back(InsnEntry{std::move(i), h});
  }
  p.register_count = registers;
  p.cursor_kinds.resize(cursors);
  return p;
}

EngineResult<Rows> run_bare(const Program& p, ProgramState& s) { return collect_rows(p, s, nullptr); }

EngineResult<Value> run_aggregate(const AggFunc& func, const Rows& rows) {
  const Insn step = insn::AggStep{.acc_reg = 1, .col = 2, .delimiter = 3, .func = func};
  const Insn final = insn::AggFinal{.register_ = 1, .func = func};
  // Four registers because numbering starts at 0: register 1 accumulates, 2 holds the argument and
  // 3 the delimiter. The handlers are called directly, so the program counter does not decide what
  // runs next.
  Program p = bare_program({step, final}, 4);
  ProgramState s(4, 0);
  for (const auto& row : rows) {
    s.set(2, row.at(0));
    // A row with one value gets a default Value as its delimiter. With no rows at all the loop is
    // skipped and AggFinal works on an untouched accumulator, which gives the result for an empty
    // group.
    s.set(3, row.size() > 1 ? row[1] : Value());
    MERIDRA_CHECK(step.handler()(p, s, step, nullptr, nullptr));
  }
  MERIDRA_CHECK(final.handler()(p, s, final, nullptr, nullptr));
  return s.value(1);
}

void emit_load(ProgramBuilder& b, const Value& v, std::size_t reg) {
  switch (v.kind()) {
    case ValueKind::Null: b.emit_insn(insn::Null{.dest = reg, .dest_end = std::nullopt}); break;
    case ValueKind::Integer: b.emit_insn(insn::Integer{.value = v.as_integer(), .dest = reg}); break;
    case ValueKind::Float: b.emit_insn(insn::Real{.value = v.as_float(), .dest = reg}); break;
    case ValueKind::Text: b.emit_insn(insn::String8{.value = std::string(v.text_bytes()), .dest = reg}); break;
    case ValueKind::Blob: b.emit_insn(insn::Blob{.value = v.as_blob(), .dest = reg}); break;
  }
}

OneStep run_one(const Insn& insn, std::vector<Value> regs, std::size_t extra_registers) {
  // Register 0 is left unused, so two inputs and one extra register need n = 4, numbered 1 to 3.
  // In the result, regs[0] is register 1.
  const std::size_t n = regs.size() + extra_registers + 1;
  Program p = bare_program({insn}, n);
  ProgramState s(n, 0);
  for (std::size_t i = 0; i < regs.size(); ++i) s.set(i + 1, std::move(regs[i]));
  OneStep out;
  try {
    HandlerResult r = insn.handler()(p, s, insn, nullptr, nullptr);
    if (!r.ok()) out.error = r.error();
  } catch (const meridra::common::InvariantError& e) {
    // A broken invariant is reported like an ordinary error, so tests can compare its message in
    // the same way. The program counter and registers are captured in both cases.
    out.error = EngineError::internal(e.what());
  }
  out.pc = s.pc;
  for (std::size_t i = 1; i < n; ++i) {
    const Value* v = s.reg(i).value_if();
    // A register that holds something other than a plain value is shown as a default Value.
    out.regs.push_back(v ? *v : Value());
  }
  return out;
}

Value I(std::int64_t v) { return Value::integer(v); }
Value F(double v) { return Value::real(v); }
Value T(std::string v) { return Value::text(std::move(v)); }
Value N() { return Value::null(); }
Value B(std::vector<std::uint8_t> v) { return Value::blob(std::move(v)); }

std::string rows_debug(const Rows& rows) {
  std::string out;
  for (const auto& row : rows) {
    out += "[";
    // Two rows (1, 2) and (3) give one bracketed line each; no rows give an empty string.
    for (std::size_t i = 0; i < row.size(); ++i) out += (i ? ", " : "") + row[i].debug();
    out += "]\n";
  }
  return out;
}

}  // namespace quorl::core::vdbe::testing

namespace quorl::core::vdbe::testing {

namespace {

// Rows of a program, stepped one at a time (what the schema loaders read).
class ProgramRows final : public RowSource {
 public:
  ProgramRows(Program program, std::shared_ptr<Pager> pager)
      : program_(std::move(program)),
        state_(program_.register_count, program_.cursor_count()),
        pager_(std::move(pager)) {}
  EngineResult<StepResult> step() override { return run_program_step(program_, state_, pager_); }
  // Valid after step() has returned Row; the reference points into the current row and should not
  // be kept across the next step.
  const Value& column(std::size_t i) const override { return state_.current_row->get_value(i); }
  EngineStatus run_io_once() override { return meridra::common::Unit{}; }

 private:
  // Must stay declared before state_: members are initialised in declaration order, and state_
  // takes its sizes from program_.
  Program program_;
  ProgramState state_;
  std::shared_ptr<Pager> pager_;
};

// SELECT of the first `count` columns of the table at `root`, in row order, inside the connection's
// current transaction (no Transaction of its own).
Program scan_program(std::uint32_t root, std::size_t count) {
  ProgramBuilder b;
  b.emit_prologue();
  auto table = std::make_shared<BTreeTable>();
  table->root_page = root;
  const auto cur = b.alloc_cursor_id(CursorType::btree_table(table));
  const auto out = b.alloc_registers(count);
  b.emit_insn(insn::OpenRead{.cursor_id = cur, .root_page = root, .db = 0});
  const auto end = b.allocate_label();
  const auto loop = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cur, .pc_if_empty = end});
  b.resolve_label_checked(loop);
  for (std::size_t i = 0; i < count; ++i) {
    // The stand-alone table above has a root page but no column definitions, so columns are
    // addressed by position.
    b.emit_insn(insn::Column{.cursor_id = cur, .column = i, .dest = out + i, .default_ = {}});
  }
  b.emit_insn(insn::ResultRow{.start_reg = out, .count = count});
  b.emit_insn(insn::Next{.cursor_id = cur, .pc_if_next = loop});
  b.resolve_label_checked(end);
  b.epilogue(TransactionMode::None);
  return std::move(b).build(nullptr, nullptr, false);
}

}  // namespace

EngineResult<std::unique_ptr<RowSource>> TestConnection::prepare_rows(std::string_view sql) {
  // Recorded before the text is matched, so a query that is then refused also appears in the list.
  prepared.emplace_back(sql);
  if (sql == "SELECT * FROM sqlite_schema") {
    return std::unique_ptr<RowSource>(std::make_unique<ProgramRows>(scan_program(1, 5), pager));
  }
  if (sql == "SELECT tbl, idx, stat FROM sqlite_stat1") {
    // The root page comes from the in-memory schema, so sqlite_stat1 must be registered there
    // before its statistics can be read.
    auto stat = main_schema->get_btree_table("sqlite_stat1");
    if (!stat) return meridra::common::Err{EngineError::parse("no such table: sqlite_stat1")};
    return std::unique_ptr<RowSource>(
        std::make_unique<ProgramRows>(scan_program(static_cast<std::uint32_t>(stat->root_page), 3), pager));
  }
  return meridra::common::Err{EngineError::parse("the test connection cannot prepare " + std::string(sql))};
}

}  // namespace quorl::core::vdbe::testing

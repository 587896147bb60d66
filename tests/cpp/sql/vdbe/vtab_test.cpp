// Virtual-table instructions against a connection whose module serves a fixed list of rows, and the
// extension aggregate callbacks of AggStep and AggFinal.
#include "sql/core/abi/ext_value.hpp"
#include "vdbe_fixture.hpp"

namespace quorl::core::vdbe::testing {
namespace {

// A module cursor over the rows 10, 20, 30 (one column), filtered to values >= the first argument.
class ListCursor final : public VirtualTableCursor {
 public:
  // The result says whether the cursor stands on a row, and so does that of next(). With a floor
  // of 15, skip() moves pos_ from 0 to 1 and the result is true. With a floor above 30, pos_ ends
  // at 3 and the result is false.
  EngineResult<bool> filter(std::int64_t idx_num, const std::optional<std::string>& idx_str,
                            std::span<const Value> args) override {
    // Kept in a static because the program owns the cursor and the test never gets hold of it.
    // Number 3 with string "plan" gives "3:plan", and without a string the number stands alone.
    seen_idx = std::to_string(idx_num) + (idx_str ? ":" + *idx_str : "");
    // Without arguments the floor is 0, which lets all three rows through.
    floor_ = args.empty() ? 0 : args[0].as_integer();
    pos_ = 0;
    skip();
    return pos_ < kRows.size();
  }
  // Reads kRows[pos_] without a bounds check, so it may be called only after filter() or next()
  // returned true.
  EngineResult<Value> column(std::size_t i) override {
    if (i != 0) return meridra::common::Err{EngineError(EngineError::Kind::ExtensionError, "no such column")};
    return Value::integer(kRows[pos_]);
  }
  // Steps off the current row before skipping. Otherwise skip() would stop at once on the row just
  // served and the scan would not end.
  EngineResult<bool> next() override {
    ++pos_;
    skip();
    return pos_ < kRows.size();
  }
  // The row id is the position in the unfiltered list plus one, so 20 keeps row id 2 even when the
  // filter drops 10.
  EngineResult<std::int64_t> rowid() override { return static_cast<std::int64_t>(pos_ + 1); }

  static inline std::string seen_idx;

 private:
  // Stops at the first row from pos_ on that reaches the floor, or at kRows.size(), which is the
  // end-of-scan position.
  void skip() {
    while (pos_ < kRows.size() && kRows[pos_] < floor_) ++pos_;
  }
  static inline const std::vector<std::int64_t> kRows = {10, 20, 30};
  std::size_t pos_ = 0;
  std::int64_t floor_ = 0;
};

class ModuleConnection final : public TestConnection {
 public:
  using TestConnection::TestConnection;
  // A new cursor for each open, whatever table is asked for, so no scan inherits the position or
  // floor of an earlier one.
  EngineResult<std::unique_ptr<VirtualTableCursor>> open_virtual_table(const VirtualTable&) override {
    return std::unique_ptr<VirtualTableCursor>(std::make_unique<ListCursor>());
  }
  EngineResult<std::optional<std::int64_t>> update_virtual_table(const VirtualTable&,
                                                                std::span<const Value> args) override {
    // Recorded before the refusal below, so a failed update is counted too. An empty list
    // therefore proves that the module was not reached.
    updates.push_back(args.size());
    // Text in the third argument is the switch by which a test makes the module fail. The size
    // check comes first because args[2] may not exist.
    if (args.size() > 2 && args[2].is_text()) {
      return meridra::common::Err{EngineError(EngineError::Kind::ExtensionError, "read-only module")};
    }
    // A fixed row id that no row of the list has, so a test can tell when it reached
    // last_insert_rowid.
    return std::optional<std::int64_t>(99);
  }
  EngineStatus create_virtual_table(std::string_view table, std::string_view module,
                                    std::span<const Value> args) override {
    created.push_back(std::string(table) + " using " + std::string(module) + " with " + std::to_string(args.size()));
    return meridra::common::Unit{};
  }
  std::vector<std::size_t> updates;
  std::vector<std::string> created;
};

struct VtabTest : ::testing::Test {
  TestDb db;
  std::shared_ptr<ModuleConnection> conn;
  std::shared_ptr<VirtualTable> vt = std::make_shared<VirtualTable>();

  void SetUp() override {
    // The replacement shares the backend and pager of the connection TestDb made. It must be in
    // place before a test calls db.builder(), since the builder carries the connection the program
    // runs on.
    conn = std::make_shared<ModuleConnection>(db.conn->io_backend());
    conn->pager = db.pager;
    db.conn = conn;
    vt->name = "numbers";
  }
};

TEST_F(VtabTest, FilterColumnNextAndRowId) {
  ProgramBuilder b = db.builder();
  const auto cur = b.alloc_cursor_id(CursorType::virtual_table_of(vt));
  const auto arg = b.alloc_register();
  const auto idx_str = b.alloc_register();
  // Two adjacent registers, because ResultRow emits a contiguous range: the column value at out
  // and the row id at out + 1.
  const auto out = b.alloc_registers(2);
  b.emit_insn(insn::VOpen{.cursor_id = cur});
  // A floor of 15 lies between rows, so 10 is skipped and the scan starts at 20.
  b.emit_insn(insn::Integer{.value = 15, .dest = arg});
  b.emit_insn(insn::String8{.value = "plan", .dest = idx_str});
  const auto end = b.allocate_label();
  const auto loop = b.allocate_label();
  b.emit_insn(insn::VFilter{
      .cursor_id = cur, .pc_if_empty = end, .arg_count = 1, .args_reg = arg, .idx_str = idx_str, .idx_num = 3});
  // Resolved after VFilter, so VNext jumps back to the column reads. A jump to the filter would
  // restart the scan at its first row each time.
  b.resolve_label_checked(loop);
  b.emit_insn(insn::VColumn{.cursor_id = cur, .column = 0, .dest = out});
  b.emit_insn(insn::RowId{.cursor_id = cur, .dest = out + 1});
  b.emit_insn(insn::ResultRow{.start_reg = out, .count = 2});
  b.emit_insn(insn::VNext{.cursor_id = cur, .pc_if_next = loop});
  b.resolve_label_checked(end);
  EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b)))), rows_debug({{I(20), I(2)}, {I(30), I(3)}}));
  EXPECT_EQ(ListCursor::seen_idx, "3:plan");
}

TEST_F(VtabTest, UpdateCreateAndDestroy) {
  // Registers that are not loaded stay NULL, so the module accepts the call unless text_column
  // puts text into the third one. argc is free to differ from the three registers reserved, which
  // the failing calls below use.
  auto update = [&](std::size_t argc, std::uint16_t conflict, bool text_column) {
    ProgramBuilder b = db.builder();
    const auto cur = b.alloc_cursor_id(CursorType::virtual_table_of(vt));
    const auto regs = b.alloc_registers(3);
    if (text_column) b.emit_insn(insn::String8{.value = "x", .dest = regs + 2});
    b.emit_insn(insn::VUpdate{.cursor_id = cur, .arg_count = argc, .start_reg = regs, .conflict_action = conflict});
    auto r = db.run(db.finish(std::move(b), TransactionMode::None));
    return r.ok() ? std::string("ok") : r.error().to_string();
  };
  // One argument is refused before the module is called, hence the empty updates list.
  EXPECT_EQ(update(1, 0, false), "Internal error: VUpdate: arg_count must be at least 2 (rowid and insert_rowid)");
  EXPECT_TRUE(conn->updates.empty());
  EXPECT_EQ(update(3, 0, false), "ok");
  // The module returned 99 here as well, but with conflict action 0 the connection keeps its old
  // value.
  EXPECT_EQ(conn->last_insert_rowid, 0);
  EXPECT_EQ(update(3, 5, false), "ok");  // REPLACE passes the module's row id on
  EXPECT_EQ(conn->last_insert_rowid, 99);
  EXPECT_EQ(update(3, 0, true), "Extension error: Virtual table update failed: read-only module");
  // The program has registers 1 to 3, so reading nine from regs fails at the fourth.
  EXPECT_EQ(update(9, 0, false), "Internal error: VUpdate: register out of bounds at 4");

  ProgramBuilder b = db.builder();
  const auto regs = b.alloc_registers(2);
  const auto args = b.alloc_registers(3);
  const auto rec = b.alloc_register();
  b.emit_insn(insn::String8{.value = "mod", .dest = regs});
  b.emit_insn(insn::String8{.value = "vt", .dest = regs + 1});
  // VCreate takes the module arguments packed into one record. The three registers are never
  // loaded, so they count as three NULLs.
  b.emit_insn(insn::MakeRecord{.start_reg = args, .count = 3, .dest_reg = rec, .index_name = {}});
  b.emit_insn(insn::VCreate{.module_name = regs, .table_name = regs + 1, .args_reg = rec});
  b.emit_insn(insn::VCreate{.module_name = regs, .table_name = regs + 1, .args_reg = std::nullopt});
  // No table "vt" is in the schema, as the module connection only notes the creations. The program
  // fails here, after both VCreate instructions have run.
  b.emit_insn(insn::VDestroy{.table_name = "vt", .db = 0});
  auto r = db.run(db.finish(std::move(b), TransactionMode::None));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Could not find Virtual Table to Destroy");
  EXPECT_EQ(conn->created, (std::vector<std::string>{"vt using mod with 3", "vt using mod with 0"}));
}

// An extension aggregate that sums its integer arguments: init, one step per row, finalize once.
struct SumState {
  std::int64_t total = 0;
};
// The state lives on the heap between callbacks, and sum_finalize frees it.
void* sum_init() { return new SumState; }
void sum_step(void* state, std::int32_t argc, const ExtValue* argv) {
  // An argument with no integer form adds 0 instead of failing the step.
  for (std::int32_t i = 0; i < argc; ++i) static_cast<SumState*>(state)->total += argv[i].to_integer().value_or(0);
}
ExtValue sum_finalize(void* state) {
  auto* s = static_cast<SumState*>(state);
  // Copied out because the state is deleted before the result is built.
  const std::int64_t total = s->total;
  delete s;
  return total < 0 ? ExtValue::error_with_message("negative total") : ExtValue::integer(total);
}

TEST(ExternalAggregateTest, CallbacksRunOncePerRowAndFinalizeOnce) {
  auto callbacks = std::make_shared<ExternalAggregate>(ExternalAggregate{2, sum_init, sum_step, sum_finalize});
  const AggFunc func = AggFunc::external("pairsum", callbacks);
  auto run = [&](const Rows& rows) {
    auto r = run_aggregate(func, rows);
    return r.ok() ? r->debug() : r.error().to_string();
  };
  // 1 + 2 + 3 + 4 = 10, where the text "4" is converted by to_integer().
  EXPECT_EQ(run({{I(1), I(2)}, {I(3), T("4")}}), I(10).debug());
  EXPECT_EQ(run({{I(-1), I(-2)}}), "Extension error: negative total");
  EXPECT_EQ(run({}), N().debug());  // no row: the callbacks are not called
}

TEST(JsonAggregateTest, GroupArrayAndObject) {
  auto run = [](AggFunc func, const Rows& rows) {
    auto r = run_aggregate(func, rows);
    return r.ok() ? r->display_text() : r.error().to_string();
  };
  EXPECT_EQ(run(AggFunc::JsonGroupArray, {{I(1)}, {N()}, {T("x")}}), "[1,null,\"x\"]");
  EXPECT_EQ(run(AggFunc::JsonGroupObject, {{T("a"), I(1)}, {T("b"), T("y")}}), "{\"a\":1,\"b\":\"y\"}");
  EXPECT_EQ(run(AggFunc::JsonGroupArray, {}), "");
  // Text marked as JSON is parsed instead of quoted, so broken input fails. Plain text such as "x"
  // above becomes a JSON string.
  EXPECT_EQ(run(AggFunc::JsonGroupArray, {{Value::text("{bad", TextSubtype::Json)}}), "Parse error: malformed JSON");
}

}  // namespace
}  // namespace quorl::core::vdbe::testing

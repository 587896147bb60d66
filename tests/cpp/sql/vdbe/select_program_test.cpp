// Whole read-only programs as the translators write them: table scans with a filter, an index range,
// a join through a deferred seek, ORDER BY through the sorter, LIMIT and OFFSET, and a coroutine.
#include <limits>
#include <span>

#include "vdbe_fixture.hpp"

namespace quorl::core::vdbe::testing {
namespace {

struct SelectTest : ::testing::Test {
  TestDb db;
  std::shared_ptr<BTreeTable> t;

  void SetUp() override {
    // t(a, b): five rows, b deliberately out of order.
    t = db.create_table("t", {"a", "b"},
                        {{I(1), T("e")}, {I(2), T("c")}, {I(3), T("a")}, {I(4), T("d")}, {I(5), T("b")}});
  }
};

// SELECT a, b FROM t WHERE a > 2
TEST_F(SelectTest, ScanWithFilter) {
  ProgramBuilder b = db.builder();
  const auto cur = b.alloc_cursor_id_keyed(CursorKey::table({1}), CursorType::btree_table(t));
  const auto two = b.alloc_register();
  const auto out = b.alloc_registers(2);
  b.emit_insn(insn::Integer{.value = 2, .dest = two});
  b.mark_last_insn_constant();
  b.emit_insn(insn::OpenRead{.cursor_id = cur, .root_page = t->root_page, .db = 0});
  const auto end = b.allocate_label();
  const auto loop = b.allocate_label();
  const auto next = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cur, .pc_if_empty = end});
  b.resolve_label_checked(loop);
  b.emit_column(cur, 0, out);
  b.emit_insn(insn::Le{.lhs = out, .rhs = two, .target_pc = next, .flags = CmpInsFlags{}.with_jump_if_null(),
                       .collation = {}});
  b.emit_column(cur, 1, out + 1);
  b.emit_insn(insn::ResultRow{.start_reg = out, .count = 2});
  b.resolve_label_here(next);
  b.emit_insn(insn::Next{.cursor_id = cur, .pc_if_next = loop});
  b.resolve_label_checked(end);
  Program p = db.finish(std::move(b));
  EXPECT_EQ(rows_debug(db.run_ok(p)), rows_debug({{I(3), T("a")}, {I(4), T("d")}, {I(5), T("b")}}));
  // The hoisted constant runs after the Transaction, before the body.
  EXPECT_EQ(p.instructions.back().insn.opcode(), Opcode::Goto);
}

// SELECT a FROM t ORDER BY b DESC LIMIT 2 OFFSET 1
TEST_F(SelectTest, OrderByWithLimitAndOffset) {
  ProgramBuilder b = db.builder();
  const auto cur = b.alloc_cursor_id_keyed(CursorKey::table({1}), CursorType::btree_table(t));
  const auto sorter = b.alloc_cursor_id(CursorType::sorter());
  const auto pseudo = b.alloc_cursor_id(CursorType::pseudo_table(std::make_shared<PseudoTable>()));
  const auto limit = b.alloc_register();
  const auto offset = b.alloc_register();
  const auto key = b.alloc_registers(2);
  const auto rec = b.alloc_register();
  const auto out = b.alloc_register();
  const auto sorted = b.alloc_register();
  b.emit_insn(insn::Integer{.value = 2, .dest = limit});
  b.emit_insn(insn::Integer{.value = 1, .dest = offset});
  b.emit_insn(insn::SorterOpen{
      .cursor_id = sorter, .columns = 2, .order = {SortDirection::Desc}, .collations = {std::nullopt}});
  b.emit_insn(insn::OpenPseudo{.cursor_id = pseudo, .content_reg = sorted, .num_fields = 2});
  b.emit_insn(insn::OpenRead{.cursor_id = cur, .root_page = t->root_page, .db = 0});
  const auto scan_end = b.allocate_label();
  const auto scan_loop = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cur, .pc_if_empty = scan_end});
  b.resolve_label_checked(scan_loop);
  b.emit_column(cur, 1, key);
  b.emit_column(cur, 0, key + 1);
  b.emit_insn(insn::MakeRecord{.start_reg = key, .count = 2, .dest_reg = rec, .index_name = {}});
  b.emit_insn(insn::SorterInsert{.cursor_id = sorter, .record_reg = rec});
  b.emit_insn(insn::Next{.cursor_id = cur, .pc_if_next = scan_loop});
  b.resolve_label_checked(scan_end);
  const auto out_end = b.allocate_label();
  const auto out_loop = b.allocate_label();
  const auto out_next = b.allocate_label();
  b.emit_insn(insn::SorterSort{.cursor_id = sorter, .pc_if_empty = out_end});
  b.resolve_label_checked(out_loop);
  b.emit_insn(insn::SorterData{.cursor_id = sorter, .dest_reg = sorted, .pseudo_cursor = pseudo});
  b.emit_insn(insn::IfPos{.reg = offset, .target_pc = out_next, .decrement_by = 1});
  b.emit_insn(insn::Column{.cursor_id = pseudo, .column = 1, .dest = out, .default_ = {}});
  b.emit_insn(insn::ResultRow{.start_reg = out, .count = 1});
  b.emit_insn(insn::DecrJumpZero{.reg = limit, .target_pc = out_end});
  b.resolve_label_here(out_next);
  b.emit_insn(insn::SorterNext{.cursor_id = sorter, .pc_if_next = out_loop});
  b.resolve_label_checked(out_end);
  // b descending is e, d, c, b, a: skip one, take two.
  EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b)))), rows_debug({{I(4)}, {I(2)}}));
}

// SELECT b FROM t WHERE a BETWEEN 2 AND 4 through an index on a, reading t by deferred seek.
TEST_F(SelectTest, IndexRangeWithDeferredSeek) {
  auto idx = db.create_index("t_a", t, {0}, {{I(1), I(1)}, {I(2), I(2)}, {I(3), I(3)}, {I(4), I(4)}, {I(5), I(5)}});
  ProgramBuilder b = db.builder();
  const auto tc = b.alloc_cursor_id_keyed(CursorKey::table({1}), CursorType::btree_table(t));
  const auto ic = b.alloc_cursor_id_keyed(CursorKey::index_of({1}, idx), CursorType::btree_index(idx));
  const auto lo = b.alloc_register();
  const auto hi = b.alloc_register();
  const auto out = b.alloc_register();
  b.emit_insn(insn::OpenRead{.cursor_id = tc, .root_page = t->root_page, .db = 0});
  b.emit_insn(insn::OpenRead{.cursor_id = ic, .root_page = idx->root_page, .db = 0});
  b.emit_insn(insn::Integer{.value = 2, .dest = lo});
  b.emit_insn(insn::Integer{.value = 4, .dest = hi});
  const auto end = b.allocate_label();
  const auto loop = b.allocate_label();
  b.emit_insn(insn::SeekGE{
      .is_index = true, .cursor_id = ic, .start_reg = lo, .num_regs = 1, .target_pc = end, .eq_only = false});
  b.resolve_label_checked(loop);
  b.emit_insn(insn::IdxGT{.cursor_id = ic, .start_reg = hi, .num_regs = 1, .target_pc = end});
  b.emit_insn(insn::DeferredSeek{.index_cursor_id = ic, .table_cursor_id = tc});
  b.emit_column(tc, 1, out);
  b.emit_insn(insn::ResultRow{.start_reg = out, .count = 1});
  b.emit_insn(insn::Next{.cursor_id = ic, .pc_if_next = loop});
  b.resolve_label_checked(end);
  EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b)))), rows_debug({{T("c")}, {T("a")}, {T("d")}}));
}

// The unmatched side of a LEFT JOIN read through an index: the index loop left a seek pending on the
// table cursor (its last entry did not match), and NullRow must win over it: the row of NULLs reads
// NULL, not the row of that entry.
TEST_F(SelectTest, NullRowCancelsAPendingDeferredSeek) {
  auto idx = db.create_index("t_a", t, {0}, {{I(1), I(1)}, {I(2), I(2)}});
  ProgramBuilder b = db.builder();
  const auto tc = b.alloc_cursor_id_keyed(CursorKey::table({1}), CursorType::btree_table(t));
  const auto ic = b.alloc_cursor_id_keyed(CursorKey::index_of({1}, idx), CursorType::btree_index(idx));
  const auto out = b.alloc_registers(2);
  b.emit_insn(insn::OpenRead{.cursor_id = tc, .root_page = t->root_page, .db = 0});
  b.emit_insn(insn::OpenRead{.cursor_id = ic, .root_page = idx->root_page, .db = 0});
  const auto done = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = ic, .pc_if_empty = done});
  b.emit_insn(insn::DeferredSeek{.index_cursor_id = ic, .table_cursor_id = tc});
  b.resolve_label_checked(done);
  b.emit_insn(insn::NullRow{.cursor_id = tc});
  b.emit_insn(insn::NullRow{.cursor_id = ic});
  b.emit_column(tc, 1, out);
  b.emit_insn(insn::RowId{.cursor_id = tc, .dest = out + 1});
  b.emit_insn(insn::ResultRow{.start_reg = out, .count = 2});
  EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b)))), rows_debug({{N(), N()}}));
}

// A row-id seek on `table` by `key`: the row id it lands on, or none when it jumps.
struct RowidSeek {
  Opcode op;
  Value key;
  std::optional<std::int64_t> lands_on;  // none: the seek jumps
  bool eq_only = false;
};

void expect_rowid_seeks(TestDb& db, const std::shared_ptr<BTreeTable>& table, std::span<const RowidSeek> cases) {
  for (const RowidSeek& c : cases) {
    ProgramBuilder b = db.builder();
    const auto cur = b.alloc_cursor_id(CursorType::btree_table(table));
    const auto key = b.alloc_register();
    const auto out = b.alloc_register();
    const auto miss = b.allocate_label();
    b.emit_insn(insn::OpenRead{.cursor_id = cur, .root_page = table->root_page, .db = 0});
    emit_load(b, c.key, key);
    switch (c.op) {
      case Opcode::SeekGE: b.emit_insn(insn::SeekGE{false, cur, key, 1, miss, c.eq_only}); break;
      case Opcode::SeekGT: b.emit_insn(insn::SeekGT{false, cur, key, 1, miss}); break;
      case Opcode::SeekLE: b.emit_insn(insn::SeekLE{false, cur, key, 1, miss, c.eq_only}); break;
      default: b.emit_insn(insn::SeekLT{false, cur, key, 1, miss}); break;
    }
    b.emit_insn(insn::RowId{.cursor_id = cur, .dest = out});
    b.emit_insn(insn::ResultRow{.start_reg = out, .count = 1});
    b.resolve_label_checked(miss);
    Rows rows = db.run_ok(db.finish(std::move(b)));
    SCOPED_TRACE(std::string(opcode_name(c.op)) + " " + c.key.debug() + (c.eq_only ? " eq" : ""));
    if (c.lands_on) EXPECT_EQ(rows_debug(rows), rows_debug({{I(*c.lands_on)}}));
    else EXPECT_TRUE(rows.empty()) << rows_debug(rows);
  }
}

// Row-id seeks with reals and texts land where the comparison says.
TEST_F(SelectTest, RowidSeekRoundsRealKeys) {
  const RowidSeek cases[] = {
      {Opcode::SeekGE, F(2.5), 3},  {Opcode::SeekLE, F(2.5), 2},  {Opcode::SeekGT, F(-2.5), 1},
      {Opcode::SeekLT, F(2.5), 2},  {Opcode::SeekGE, T("4"), 4},  {Opcode::SeekGE, T("x"), std::nullopt},
      {Opcode::SeekLT, T("x"), 5},  {Opcode::SeekGE, N(), std::nullopt}, {Opcode::SeekGT, I(5), std::nullopt},
  };
  expect_rowid_seeks(db, t, cases);
  // 2^63 as a real rounds to the same double as the largest row id, yet exceeds it: an equality probe
  // finds no row, and the range seeks keep the largest row id on the side below.
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  auto big = db.create_table("big", {"a"}, {{T("one")}, {T("max")}}, {1, max});
  const Value two63 = F(9223372036854775808.0);
  const RowidSeek past_the_largest[] = {{Opcode::SeekGE, two63, std::nullopt, true},
                                        {Opcode::SeekGE, two63, std::nullopt},
                                        {Opcode::SeekLE, two63, max},
                                        {Opcode::SeekLT, two63, max}};
  expect_rowid_seeks(db, big, past_the_largest);
}

// SeekRowid: a text that is wholly a number finds its row; '2abc' is no row id.
TEST_F(SelectTest, SeekRowidConvertsOnlyWholeNumbers) {
  const std::pair<Value, bool> cases[] = {{T("2"), true}, {T(" 2 "), true}, {F(2.0), true},
                                          {T("2abc"), false}, {F(2.5), false}, {N(), false}, {B({'2'}), false}};
  for (const auto& [key, found] : cases) {
    ProgramBuilder b = db.builder();
    const auto cur = b.alloc_cursor_id(CursorType::btree_table(t));
    const auto reg = b.alloc_register();
    const auto out = b.alloc_register();
    const auto miss = b.allocate_label();
    b.emit_insn(insn::OpenRead{.cursor_id = cur, .root_page = t->root_page, .db = 0});
    emit_load(b, key, reg);
    b.emit_insn(insn::SeekRowid{.cursor_id = cur, .src_reg = reg, .target_pc = miss});
    b.emit_column(cur, 1, out);
    b.emit_insn(insn::ResultRow{.start_reg = out, .count = 1});
    b.resolve_label_checked(miss);
    SCOPED_TRACE(key.debug());
    EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b)))), found ? rows_debug({{T("c")}}) : "");
  }
}

// A coroutine yields two rows; the caller's Yield runs four times and leaves through end_offset.
TEST(CoroutineTest, ProducesRowsOnDemand) {
  TestDb db;
  ProgramBuilder b = db.builder();
  const auto yield = b.alloc_register();
  const auto value = b.alloc_register();
  const auto body = b.allocate_label();
  const auto after_body = b.allocate_label();
  const auto done = b.allocate_label();
  const auto loop = b.allocate_label();
  b.emit_insn(insn::InitCoroutine{.yield_reg = yield, .jump_on_definition = after_body, .start_offset = body});
  b.resolve_label_here(body);
  b.emit_insn(insn::Integer{.value = 10, .dest = value});
  b.emit_insn(insn::Yield{.yield_reg = yield, .end_offset = BranchOffset::offset(0)});
  b.emit_insn(insn::Integer{.value = 20, .dest = value});
  b.emit_insn(insn::Yield{.yield_reg = yield, .end_offset = BranchOffset::offset(0)});
  b.emit_insn(insn::EndCoroutine{.yield_reg = yield});
  b.resolve_label_here(after_body);
  b.resolve_label_here(loop);
  b.emit_insn(insn::Yield{.yield_reg = yield, .end_offset = done});
  b.emit_insn(insn::ResultRow{.start_reg = value, .count = 1});
  b.emit_insn(insn::Goto{.target_pc = loop});
  b.resolve_label_here(done);
  EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b), TransactionMode::None))), rows_debug({{I(10)}, {I(20)}}));
}

}  // namespace
}  // namespace quorl::core::vdbe::testing

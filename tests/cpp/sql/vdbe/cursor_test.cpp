// Cursor instructions: walking in both directions, NULL rows, Once, Count, temporary B-trees, the
// existence probes, Column defaults, and cursor kinds that an instruction refuses.
#include "vdbe_fixture.hpp"

namespace quorl::core::vdbe::testing {
namespace {

struct CursorTest : ::testing::Test {
  TestDb db;
  std::shared_ptr<BTreeTable> t;
  void SetUp() override { t = db.create_table("t", {"a", "b"}, {{I(1), T("x")}, {I(2)}, {I(3), T("z")}}); }

  // Opens t on cursor 0 and registers for the caller; the caller emits the body.
  ProgramBuilder reader(std::size_t& cur) {
    ProgramBuilder b = db.builder();
    cur = b.alloc_cursor_id(CursorType::btree_table(t));
    b.emit_insn(insn::OpenRead{.cursor_id = cur, .root_page = t->root_page, .db = 0});
    return b;
  }
};

TEST_F(CursorTest, BackwardsWithDefaultsAndNullRows) {
  // The second row was written before column b existed: its default fills in.
  Column b_col;
  b_col.name = "b";
  b_col.default_expr =
      std::make_shared<const parser::Expr>(parser::Expr::literal(parser::Literal::Kind::String, "'dflt'"));
  t->columns[1] = b_col;
  std::size_t cur;
  ProgramBuilder b = reader(cur);
  const auto out = b.alloc_registers(2);
  const auto end = b.allocate_label();
  const auto loop = b.allocate_label();
  b.emit_insn(insn::Last{.cursor_id = cur, .pc_if_empty = end});
  b.resolve_label_checked(loop);
  b.emit_column(cur, 0, out);
  b.emit_column(cur, 1, out + 1);
  b.emit_insn(insn::ResultRow{.start_reg = out, .count = 2});
  b.emit_insn(insn::Prev{.cursor_id = cur, .pc_if_prev = loop});
  b.resolve_label_checked(end);
  // After the loop the cursor has passed its first row; NullRow then reads NULL everywhere.
  b.emit_insn(insn::NullRow{.cursor_id = cur});
  b.emit_column(cur, 0, out);
  b.emit_insn(insn::RowId{.cursor_id = cur, .dest = out + 1});
  b.emit_insn(insn::ResultRow{.start_reg = out, .count = 1});
  EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b)))),
            rows_debug({{I(3), T("z")}, {I(2), T("dflt")}, {I(1), T("x")}, {N()}}));
}

// A cursor whose scan found nothing, or has passed its last row, reports no row to Next and Prev (the
// LEFT JOIN sequence steps such cursors after NullRow).
TEST_F(CursorTest, StepsPastTheEndFindNothing) {
  auto empty = db.create_table("empty", {"a"}, {});
  for (const auto& table : {empty, t}) {
    ProgramBuilder b = db.builder();
    const auto cur = b.alloc_cursor_id(CursorType::btree_table(table));
    const auto out = b.alloc_register();
    b.emit_insn(insn::OpenRead{.cursor_id = cur, .root_page = table->root_page, .db = 0});
    const auto scanned = b.allocate_label();
    const auto loop = b.allocate_label();
    b.emit_insn(insn::Rewind{.cursor_id = cur, .pc_if_empty = scanned});
    b.resolve_label_checked(loop);
    b.emit_insn(insn::Next{.cursor_id = cur, .pc_if_next = loop});
    b.resolve_label_checked(scanned);
    const auto bad = b.allocate_label();
    b.emit_insn(insn::NullRow{.cursor_id = cur});
    b.emit_insn(insn::Next{.cursor_id = cur, .pc_if_next = bad});
    b.emit_insn(insn::Next{.cursor_id = cur, .pc_if_next = bad});
    b.emit_insn(insn::Integer{.value = 1, .dest = out});
    b.emit_insn(insn::ResultRow{.start_reg = out, .count = 1});
    b.resolve_label_here(bad);
    SCOPED_TRACE(table->name);
    EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b)))), rows_debug({{I(1)}}));
  }
}

// A row of NULLs ends its loop even when the cursor still stands before rows (an earlier seek left it
// there): Next and Prev after NullRow fall through, and the next move starts afresh.
TEST_F(CursorTest, NullRowEndsTheLoopWhereverTheCursorStood) {
  std::size_t cur;
  ProgramBuilder b = reader(cur);
  const auto out = b.alloc_register();
  const auto end = b.allocate_label();
  const auto bad = b.allocate_label();
  const auto moved = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cur, .pc_if_empty = end});
  b.emit_insn(insn::NullRow{.cursor_id = cur});
  b.emit_insn(insn::Next{.cursor_id = cur, .pc_if_next = bad});
  b.emit_insn(insn::Last{.cursor_id = cur, .pc_if_empty = end});
  b.emit_insn(insn::NullRow{.cursor_id = cur});
  b.emit_insn(insn::Prev{.cursor_id = cur, .pc_if_prev = bad});
  b.emit_insn(insn::Prev{.cursor_id = cur, .pc_if_prev = moved});  // moves again: the flag was spent
  b.emit_insn(insn::Goto{.target_pc = end});
  b.resolve_label_here(moved);
  b.emit_column(cur, 0, out);
  b.emit_insn(insn::ResultRow{.start_reg = out, .count = 1});
  b.emit_insn(insn::Goto{.target_pc = end});
  b.resolve_label_here(bad);
  b.emit_insn(insn::Integer{.value = -1, .dest = out});
  b.emit_insn(insn::ResultRow{.start_reg = out, .count = 1});
  b.resolve_label_checked(end);
  EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b)))), rows_debug({{I(2)}}));
}

TEST_F(CursorTest, OnceCountAndClose) {
  std::size_t cur;
  ProgramBuilder b = reader(cur);
  const auto counter = b.alloc_register();
  const auto n = b.alloc_register();
  b.emit_insn(insn::Integer{.value = 0, .dest = counter});
  b.emit_insn(insn::Integer{.value = 1, .dest = n});
  const auto end = b.allocate_label();
  const auto loop = b.allocate_label();
  const auto skip = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cur, .pc_if_empty = end});
  b.resolve_label_checked(loop);
  b.emit_insn(insn::Once{.target_pc_when_reentered = skip});
  b.emit_insn(insn::Add{.lhs = counter, .rhs = n, .dest = counter});
  b.resolve_label_here(skip);
  b.emit_insn(insn::Next{.cursor_id = cur, .pc_if_next = loop});
  b.resolve_label_checked(end);
  b.emit_insn(insn::Count{.cursor_id = cur, .target_reg = n, .exact = true});
  b.emit_insn(insn::ResultRow{.start_reg = counter, .count = 2});
  b.emit_insn(insn::Close{.cursor_id = cur});
  b.emit_insn(insn::Close{.cursor_id = cur});  // closing an empty slot is allowed
  Program p = db.finish(std::move(b));
  EXPECT_EQ(rows_debug(db.run_ok(p)), rows_debug({{I(1), I(3)}}));
  // A second execution of the same state runs Once's body again after a reset.
  ProgramState s(p.register_count, p.cursor_count());
  ASSERT_TRUE(db.run(p, &s).ok());
  s.reset();
  EXPECT_EQ(rows_debug(*db.run(p, &s)), rows_debug({{I(1), I(3)}}));
}

TEST_F(CursorTest, EphemeralIndexAnswersFoundAndNoConflict) {
  auto idx = std::make_shared<Index>();
  idx->name = "distinct";
  idx->columns.resize(1);
  idx->columns[0].name = "v";
  ProgramBuilder b = db.builder();
  const auto eph = b.alloc_cursor_id(CursorType::btree_index(idx));
  const auto key = b.alloc_registers(2);
  const auto rec = b.alloc_register();
  const auto out = b.alloc_register();
  b.emit_insn(insn::OpenEphemeral{.cursor_id = eph, .is_table = false});
  for (std::int64_t v : {5, 7}) {
    b.emit_insn(insn::Integer{.value = v, .dest = key});
    b.emit_insn(insn::Integer{.value = v * 10, .dest = key + 1});
    b.emit_insn(insn::MakeRecord{.start_reg = key, .count = 2, .dest_reg = rec, .index_name = {}});
    b.emit_insn(
        insn::IdxInsert{.cursor_id = eph, .record_reg = rec, .unpacked_start = {}, .unpacked_count = {}, .flags = {}});
  }
  // Probe 7 (present), 6 (absent) and NULL (never conflicts) with each instruction.
  for (const Value& probe : {I(7), I(6), N()}) {
    emit_load(b, probe, key);
    for (Opcode op : {Opcode::Found, Opcode::NotFound, Opcode::NoConflict}) {
      const auto jumped = b.allocate_label();
      const auto done = b.allocate_label();
      if (op == Opcode::Found)
        b.emit_insn(insn::Found{.cursor_id = eph, .target_pc = jumped, .record_reg = key, .num_regs = 1});
      if (op == Opcode::NotFound)
        b.emit_insn(insn::NotFound{.cursor_id = eph, .target_pc = jumped, .record_reg = key, .num_regs = 1});
      if (op == Opcode::NoConflict)
        b.emit_insn(insn::NoConflict{.cursor_id = eph, .target_pc = jumped, .record_reg = key, .num_regs = 1});
      b.emit_insn(insn::Integer{.value = 0, .dest = out});
      b.emit_insn(insn::Goto{.target_pc = done});
      b.resolve_label_here(jumped);
      b.emit_insn(insn::Integer{.value = 1, .dest = out});
      b.resolve_label_here(done);
      b.emit_insn(insn::ResultRow{.start_reg = out, .count = 1});
    }
  }
  // Found, NotFound, NoConflict for 7; then for 6; then for NULL.
  EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b)))),
            rows_debug({{I(1)}, {I(0)}, {I(0)}, {I(0)}, {I(1)}, {I(1)}, {I(0)}, {I(1)}, {I(1)}}));
}

// A temporary tree keeps all its pages in memory: it grows past its first cache of 2000 pages.
TEST_F(CursorTest, EphemeralTreeGrowsBeyondItsFirstCache) {
  auto idx = std::make_shared<Index>();
  idx->name = "big";
  idx->columns.resize(1);
  ProgramBuilder b = db.builder();
  const auto eph = b.alloc_cursor_id(CursorType::btree_index(idx));
  const auto key = b.alloc_registers(2);
  const auto rec = b.alloc_register();
  const auto n = b.alloc_register();
  b.emit_insn(insn::OpenEphemeral{.cursor_id = eph, .is_table = false});
  b.emit_insn(insn::Integer{.value = 20000, .dest = n});
  b.emit_insn(insn::String8{.value = std::string(500, 'k'), .dest = key});
  const auto loop = b.allocate_label();
  const auto done = b.allocate_label();
  b.resolve_label_here(loop);
  b.emit_insn(insn::Copy{.src_reg = n, .dst_reg = key + 1, .amount = 0});
  b.emit_insn(insn::MakeRecord{.start_reg = key, .count = 2, .dest_reg = rec, .index_name = {}});
  b.emit_insn(
      insn::IdxInsert{.cursor_id = eph, .record_reg = rec, .unpacked_start = {}, .unpacked_count = {}, .flags = {}});
  b.emit_insn(insn::DecrJumpZero{.reg = n, .target_pc = done});
  b.emit_insn(insn::Goto{.target_pc = loop});
  b.resolve_label_here(done);
  b.emit_insn(insn::Count{.cursor_id = eph, .target_reg = n, .exact = true});
  b.emit_insn(insn::ResultRow{.start_reg = n, .count = 1});
  EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b), TransactionMode::None))), rows_debug({{I(20000)}}));
}

TEST_F(CursorTest, NotExistsAndRecordKeyErrors) {
  std::size_t cur;
  ProgramBuilder b = reader(cur);
  const auto key = b.alloc_register();
  const auto out = b.alloc_register();
  for (const Value& rowid : {I(2), I(9), T("2")}) {
    const auto missing = b.allocate_label();
    const auto done = b.allocate_label();
    emit_load(b, rowid, key);
    b.emit_insn(insn::NotExists{.cursor = cur, .rowid_reg = key, .target_pc = missing});
    b.emit_column(cur, 0, out);
    b.emit_insn(insn::Goto{.target_pc = done});
    b.resolve_label_here(missing);
    b.emit_insn(insn::Null{.dest = out, .dest_end = std::nullopt});
    b.resolve_label_here(done);
    b.emit_insn(insn::ResultRow{.start_reg = out, .count = 1});
  }
  EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b)))), rows_debug({{I(2)}, {N()}, {N()}}));

  std::size_t c2;
  ProgramBuilder e = reader(c2);
  const auto plain = e.alloc_register();
  e.emit_insn(insn::Found{.cursor_id = c2, .target_pc = BranchOffset::offset(0), .record_reg = plain, .num_regs = 0});
  auto r = db.run(db.finish(std::move(e)));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "NotFound: exepected a record in the register");
}

TEST_F(CursorTest, RefusedCursorKindsAreInternalErrors) {
  auto run_with = [&](CursorType type, const std::function<void(ProgramBuilder&, std::size_t)>& body) {
    ProgramBuilder b = db.builder();
    const auto cur = b.alloc_cursor_id(std::move(type));
    body(b, cur);
    auto r = db.run(db.finish(std::move(b)));
    return r.ok() ? std::string("ok") : r.error().to_string();
  };
  EXPECT_EQ(run_with(CursorType::sorter(),
                     [&](ProgramBuilder& b, std::size_t c) {
                       b.emit_insn(insn::OpenRead{.cursor_id = c, .root_page = t->root_page, .db = 0});
                     }),
            "Internal error: OpenRead on sorter cursor");
  EXPECT_EQ(run_with(CursorType::sorter(),
                     [&](ProgramBuilder& b, std::size_t c) {
                       b.emit_insn(insn::SorterOpen{.cursor_id = c, .columns = 1, .order = {}, .collations = {}});
                       b.emit_insn(insn::Rewind{.cursor_id = c, .pc_if_empty = BranchOffset::offset(0)});
                     }),
            "Internal error: Rewind on sorter cursor");
  EXPECT_EQ(run_with(CursorType::btree_table(t),
                     [&](ProgramBuilder& b, std::size_t c) {
                       b.emit_insn(insn::Rewind{.cursor_id = c, .pc_if_empty = BranchOffset::offset(0)});
                     }),
            "Internal error: cursor id 0 is None");
  EXPECT_EQ(run_with(CursorType::sorter(),
                     [&](ProgramBuilder& b, std::size_t c) {
                       b.emit_insn(insn::SorterOpen{.cursor_id = c, .columns = 1, .order = {}, .collations = {}});
                       b.emit_insn(insn::RowId{.cursor_id = c, .dest = 1});
                     }),
            "Internal error: RowId: cursor is not a table or virtual cursor");
  // OpenWrite takes its root page from a register only when it holds an integer.
  EXPECT_EQ(run_with(CursorType::btree_table(t),
                     [&](ProgramBuilder& b, std::size_t c) {
                       const auto reg = b.alloc_register();
                       b.emit_insn(insn::String8{.value = "2", .dest = reg});
                       b.emit_insn(insn::OpenWrite{
                           .cursor_id = c, .root_page = RegisterOrLiteral::reg(reg), .name = "t", .db = 0});
                     }),
            "Internal error: OpenWrite: the value in root_page is not an integer");
}

// The sorter: equal keys keep insertion order, a descending key, NULL placement, collations, keys past
// the 64th, and an empty sorter.
TEST(SorterTest, OrderOfRecords) {
  auto sorted = [](std::vector<SortDirection> order, std::vector<std::optional<Collation>> collations,
                   const Rows& rows) {
    RecordSorter s(std::move(order), collations);
    for (const auto& row : rows) EXPECT_TRUE(s.insert(ImmutableRecord::from_values(std::span<const Value>(row))).ok());
    Rows out;
    for (bool on = s.sort(); on; on = s.next()) {
      std::vector<Value> row;
      for (const ValueRef& v : s.current()->values()) row.push_back(v.to_owned());
      out.push_back(row);
    }
    return out;
  };
  EXPECT_EQ(rows_debug(sorted({SortDirection::Asc}, {}, {{I(1), T("a")}, {I(1), T("b")}, {I(0), T("c")}})),
            rows_debug({{I(0), T("c")}, {I(1), T("a")}, {I(1), T("b")}}));
  EXPECT_EQ(rows_debug(sorted({SortDirection::Desc}, {}, {{I(3)}, {N()}, {I(1)}, {I(2)}})),
            rows_debug({{I(3)}, {I(2)}, {I(1)}, {N()}}));
  EXPECT_EQ(rows_debug(sorted({SortDirection::Asc}, {Collation::NoCase}, {{T("c")}, {T("B")}, {T("a")}})),
            rows_debug({{T("a")}, {T("B")}, {T("c")}}));
  EXPECT_EQ(rows_debug(sorted({SortDirection::Asc}, {std::nullopt}, {{T("c")}, {T("B")}, {T("a")}})),
            rows_debug({{T("B")}, {T("a")}, {T("c")}}));
  // The 66th key keeps its direction.
  std::vector<SortDirection> order(66, SortDirection::Asc);
  order[65] = SortDirection::Desc;
  std::vector<Value> low(66, I(0)), high(66, I(0));
  high[65] = I(1);
  EXPECT_EQ(rows_debug(sorted(order, {}, {low, high})), rows_debug({high, low}));
  RecordSorter empty({SortDirection::Asc}, {});
  EXPECT_FALSE(empty.sort());
  EXPECT_EQ(empty.current(), nullptr);
  // A record shorter than the key, and a full sorter, are refused.
  RecordSorter small({SortDirection::Asc, SortDirection::Asc}, {}, 64);
  EXPECT_FALSE(small.insert(ImmutableRecord::from_values(std::span<const Value>(std::vector<Value>{I(1)}))).ok());
  auto too_much = small.insert(
      ImmutableRecord::from_values(std::span<const Value>(std::vector<Value>{T(std::string(100, 'x')), I(1)})));
  ASSERT_FALSE(too_much.ok());
  // Past the limit the statement fails with a plain error naming it, not an internal one.
  EXPECT_EQ(too_much.error().to_string(), "Runtime error: the rows to sort need more than the sorter's memory "
                                          "limit of 64 bytes");
}

// The first key in every kind and both directions: NULL, then numbers by value (integers and reals
// mixed), then texts byte by byte (long ones alike in their first eight bytes, one with a NUL byte at
// its end), then blobs; equal keys in insertion order. The order is worked out here from those rules.
TEST(SorterTest, OrderOfEveryKindOfFirstKey) {
  const std::vector<Value> keys = {T("abcdefgh1"), I(5), T("ab"), N(), T(std::string("ab\0", 3)), F(2.5),
                                   T("abcdefgh0"), I(-3), B({1, 2}), T("b"), I(5), F(5.0), T("abcdefgh1"),
                                   T(""), I(INT64_MIN), N(), B({1})};
  auto rank = [](const Value& v) {
    switch (v.kind()) {
      case ValueKind::Null: return 0;
      case ValueKind::Integer:
      case ValueKind::Float: return 1;
      case ValueKind::Text: return 2;
      case ValueKind::Blob: return 3;
    }
    return 4;
  };
  auto number = [](const Value& v) {
    return v.kind() == ValueKind::Integer ? static_cast<long double>(v.as_integer())
                                          : static_cast<long double>(v.as_float());
  };
  auto less = [&](const Value& a, const Value& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    if (rank(a) == 1) return number(a) < number(b);
    if (rank(a) == 2) return a.text_bytes() < b.text_bytes();
    if (rank(a) == 3) return a.as_blob() < b.as_blob();
    return false;
  };
  for (SortDirection direction : {SortDirection::Asc, SortDirection::Desc}) {
    std::vector<std::size_t> expected(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
      return direction == SortDirection::Asc ? less(keys[a], keys[b]) : less(keys[b], keys[a]);
    });
    RecordSorter s({direction}, {});
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::vector<Value> row{keys[i], I(static_cast<std::int64_t>(i))};
      ASSERT_TRUE(s.insert(ImmutableRecord::from_values(std::span<const Value>(row))).ok());
    }
    std::vector<std::size_t> got;
    for (bool on = s.sort(); on; on = s.next()) {
      got.push_back(static_cast<std::size_t>(s.current()->get(1).as_integer()));
    }
    EXPECT_EQ(got, expected);
  }
}

// Records of every size, one larger than the blocks the sorter keeps its copies in and many that fill
// several blocks, come out whole: each text is made again here from its key and compared byte by byte.
TEST(SorterTest, RecordsOfAnySizeComeOutWhole) {
  auto text_of = [](std::int64_t key) {
    const std::size_t size = key % 97 == 0 ? (std::size_t{1} << 19) + static_cast<std::size_t>(key) : key % 300;
    std::string text(size, 'a');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (key + static_cast<std::int64_t>(i)) % 26);
    return text;
  };
  RecordSorter s({SortDirection::Desc}, {});
  constexpr std::int64_t kRows = 3000;
  for (std::int64_t i = 0; i < kRows; ++i) {
    const std::int64_t key = i * 7919 % kRows;
    const std::vector<Value> row{I(key), T(text_of(key)), B({static_cast<std::uint8_t>(key % 256)})};
    ASSERT_TRUE(s.insert(ImmutableRecord::from_values(std::span<const Value>(row))).ok());
  }
  std::int64_t expected = kRows - 1;
  for (bool on = s.sort(); on; on = s.next(), --expected) {
    const RecordArena::Stored& rec = *s.current();
    ASSERT_EQ(rec.get(0).as_integer(), expected);
    ASSERT_EQ(rec.get(1).as_text().bytes, text_of(expected));
    ASSERT_EQ(rec.get(2).as_blob().size(), 1u);
    ASSERT_EQ(rec.get(2).as_blob().data()[0], static_cast<std::uint8_t>(expected % 256));
  }
  EXPECT_EQ(expected, -1);
}

// A sorter that keeps its first k records (ORDER BY ... LIMIT k) holds at most k while records come in
// and delivers exactly the first k of the full sort, the earliest inserted first among equal keys. The
// records: keys 0..9 and NULL repeating in a scrambled order, each with its insertion number.
TEST(SorterTest, KeepsFirstRecords) {
  constexpr int kRecords = 500;
  auto key_of = [](int i) { return (i * 37) % 11; };  // 10 stands for NULL
  auto key_value = [&](int i) { return key_of(i) == 10 ? N() : I(key_of(i)); };
  for (SortDirection direction : {SortDirection::Asc, SortDirection::Desc}) {
    // The full order, worked out here: NULL below every number, equal keys by insertion.
    std::vector<int> expected(kRecords);
    for (int i = 0; i < kRecords; ++i) expected[i] = i;
    auto rank = [&](int i) { return key_of(i) == 10 ? -1 : key_of(i); };
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
      return direction == SortDirection::Asc ? rank(a) < rank(b) : rank(a) > rank(b);
    });
    for (std::size_t keep : {std::size_t{1}, std::size_t{7}, std::size_t{46}, std::size_t{499}, std::size_t{800}}) {
      RecordSorter s({direction}, {});
      s.keep_first(keep);
      for (int i = 0; i < kRecords; ++i) {
        const std::vector<Value> row{key_value(i), I(i)};
        ASSERT_TRUE(s.insert(ImmutableRecord::from_values(std::span<const Value>(row))).ok());
        ASSERT_LE(s.pending(), keep);
      }
      std::vector<int> got;
      for (bool on = s.sort(); on; on = s.next()) got.push_back(static_cast<int>(s.current()->get(1).as_integer()));
      const std::size_t n = std::min<std::size_t>(keep, kRecords);
      EXPECT_EQ(got, std::vector<int>(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(n)))
          << "keep " << keep;
    }
  }
  // Records that are never delivered take no memory: 10,000 records of 100 bytes through a sorter of
  // 4,096 bytes that keeps 3.
  RecordSorter bounded({SortDirection::Asc}, {}, 4096);
  bounded.keep_first(3);
  for (int i = 0; i < 10000; ++i) {
    const std::vector<Value> row{I(10000 - i), T(std::string(100, 'x'))};
    auto added = bounded.insert(ImmutableRecord::from_values(std::span<const Value>(row)));
    ASSERT_TRUE(added.ok()) << added.error().message();
  }
  ASSERT_TRUE(bounded.sort());
  EXPECT_EQ(bounded.current()->get(0).as_integer(), 1);
}

}  // namespace
}  // namespace quorl::core::vdbe::testing

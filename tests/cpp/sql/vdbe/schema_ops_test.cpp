// Schema and header instructions: cookies, page count, B-tree creation and destruction, schema reloads
// with statistics, dropping objects from the in-memory schema, ANALYZE statistics, integrity checks,
// the change counter's snapshot, and the argument checks of ATTACH and DETACH.
#include "vdbe_fixture.hpp"

namespace quorl::core::vdbe::testing {
namespace {

// Builds small bytecode programs by hand, runs them against a fresh in-memory database and
// compares the outcome as text. A test passes run() a lambda that emits instructions; run() wraps
// them with the fixture's prologue and epilogue, executes them and returns the printed rows or the
// error message, so an empty string means success without rows. Programs run one after another in
// a test share the same pager and connection, and later checks depend on what earlier programs
// left there. Effects that produce no row are read straight from the pager's header, the
// connection or its in-memory schema.
struct SchemaOpsTest : ::testing::Test {
  TestDb db;

  // Runs `body` in a write transaction and returns its rows or its error text.
  std::string run(const std::function<void(ProgramBuilder&)>& body, TransactionMode mode = TransactionMode::Write,
                  std::optional<ChangeTarget> target = std::nullopt) {
    ProgramBuilder b = db.builder();
    body(b);
    auto r = db.run(db.finish(std::move(b), mode, target));
    return r.ok() ? rows_debug(*r) : r.error().to_string();
  }
};

TEST_F(SchemaOpsTest, CookiesReadSignedOrUnsignedAndWriteTheHeader) {
  // The database's committed header, which the connection's next transaction starts from, and the
  // connection's own copy.
  for (DatabaseHeader* header : {db.db->header().get(), &db.pager->header()}) {
    // The lock is taken inside the loop body, so the two headers are locked one after the other
    // and not both at once.
    std::lock_guard<std::mutex> lock(header->lock);
    header->user_version = 0xffffffffu;
    header->schema_cookie = 0xffffffffu;
  }
  EXPECT_EQ(run([](ProgramBuilder& b) {
              const auto r = b.alloc_registers(2);
              // The same 32 bits read differently by cookie: 0xffffffff comes back as -1 for the
              // user version, which is signed, and as 4294967295 for the schema version, which is
              // not.
              b.emit_insn(insn::ReadCookie{.db = 0, .dest = r, .cookie = Cookie::UserVersion});
              b.emit_insn(insn::ReadCookie{.db = 0, .dest = r + 1, .cookie = Cookie::SchemaVersion});
              b.emit_insn(insn::ResultRow{.start_reg = r, .count = 2});
            }),
            rows_debug({{I(-1), I(4294967295)}}));
  EXPECT_EQ(run([](ProgramBuilder& b) {
              const auto r = b.alloc_register();
              b.emit_insn(insn::SetCookie{.db = 0, .cookie = Cookie::UserVersion, .value = -5, .p5 = 0});
              // The new database has just its first page, and changing a header field adds none,
              // hence the count of 1.
              b.emit_insn(insn::PageCount{.db = 0, .dest = r});
              b.emit_insn(insn::ResultRow{.start_reg = r, .count = 1});
            }),
            rows_debug({{I(1)}}));
  // The header field is unsigned, so -5 is stored modulo 2^32: 4294967296 - 5 = 4294967291.
  EXPECT_EQ(db.pager->header().user_version, 4294967291u);
  EXPECT_EQ(run([](ProgramBuilder& b) {
              b.emit_insn(insn::SetCookie{.db = 0, .cookie = Cookie::DatabaseFormat, .value = 1, .p5 = 0});
            }),
            "Internal error: DatabaseFormat is not yet implemented for SetCookie");
  // TestDb::run() does no cleanup after an error, so the pager's transaction and the connection's
  // state are both reset by hand before the next program, which opens a transaction of its own.
  db.pager->rollback_tx();
  db.conn->transaction_state = TransactionState::None;
  EXPECT_EQ(run([](ProgramBuilder& b) { b.emit_insn(insn::PageCount{.db = 7, .dest = 1}); }),
            "Internal error: no such database: index 7");
}

TEST_F(SchemaOpsTest, CreateAndDestroyTrees) {
  // Page 1 is already in use, so the new tree gets page 2 as its root. PageCount runs in the same
  // program and already counts that page, although nothing has been committed yet.
  EXPECT_EQ(run([](ProgramBuilder& b) {
              const auto r = b.alloc_registers(2);
              b.emit_insn(insn::CreateBtree{.db = 0, .root = r, .flags = CreateBTreeFlags{kCreateBTreeTable}});
              b.emit_insn(insn::PageCount{.db = 0, .dest = r + 1});
              b.emit_insn(insn::ResultRow{.start_reg = r, .count = 2});
            }),
            rows_debug({{I(2), I(2)}}));
  EXPECT_EQ(run([](ProgramBuilder& b) {
              const auto r = b.alloc_register();
              // Root 2 comes from the program above, so the two runs must stay in this order. The
              // register receives 0, and the page is kept for reuse: the header counts one free
              // page afterwards.
              b.emit_insn(insn::Destroy{.root = 2, .former_root_reg = r, .is_temp = 0});
              b.emit_insn(insn::ResultRow{.start_reg = r, .count = 1});
            }),
            rows_debug({{I(0)}}));
  EXPECT_EQ(db.pager->header().freelist_pages, 1u);
}

TEST_F(SchemaOpsTest, StatisticsAndIntegrity) {
  auto t = db.create_table("t", {"a", "b"}, {});
  Rows entries;
  // Entries are (i / 2, i, row id i + 1): (0,0,1), (0,1,2), (1,2,3) up to (4,9,10). The first
  // column therefore has five distinct values with two entries each, while the pair (a, b) is
  // unique.
  for (std::int64_t i = 0; i < 10; ++i) entries.push_back({I(i / 2), I(i), I(i + 1)});
  auto idx = db.create_index("t_ab", t, {0, 1}, entries);
  const std::string stat = run([&](ProgramBuilder& b) {
    const auto cur = b.alloc_cursor_id(CursorType::btree_index(idx));
    const auto r = b.alloc_register();
    b.emit_insn(insn::OpenRead{.cursor_id = cur, .root_page = idx->root_page, .db = 0});
    b.emit_insn(insn::IdxStat{.cursor_id = cur, .num_cols = 2, .dest = r});
    b.emit_insn(insn::ResultRow{.start_reg = r, .count = 1});
  });
  // Ten entries in total, then the average number of entries per distinct prefix: 10 / 5 = 2 for a
  // alone and 10 / 10 = 1 for a and b together.
  EXPECT_EQ(stat, rows_debug({{T("10 2 1")}}));
  const std::string empty_stat = run([&](ProgramBuilder& b) {
    const auto cur = b.alloc_cursor_id(CursorType::btree_table(t));
    const auto r = b.alloc_register();
    // Table t was created without rows, so its tree serves as the empty input. IdxStat then gives
    // NULL and not a text such as "0".
    b.emit_insn(insn::OpenRead{.cursor_id = cur, .root_page = t->root_page, .db = 0});
    b.emit_insn(insn::IdxStat{.cursor_id = cur, .num_cols = 1, .dest = r});
    b.emit_insn(insn::ResultRow{.start_reg = r, .count = 1});
  });
  EXPECT_EQ(empty_stat, rows_debug({{N()}}));
  EXPECT_EQ(run([&](ProgramBuilder& b) {
              const auto r = b.alloc_registers(2);
              // The check walks the schema table's root and both trees. It reports "ok" although
              // the index holds ten entries and the table none, so the result speaks for the trees
              // themselves and not for agreement between index and table.
              b.emit_insn(insn::IntegrityCk{
                  .max_errors = 0, .roots = {1, t->root_page, idx->root_page}, .message_register = r});
              b.emit_insn(insn::ResultRow{.start_reg = r, .count = 1});
            },
            TransactionMode::Read),
            rows_debug({{T("ok")}}));
}

// The frame of a trigger body: the change count and the last inserted rowid, both given back at its end.
TEST_F(SchemaOpsTest, ChangeCounterSnapshotRestores) {
  auto t = db.create_table("t", {"a"}, {});
  // A value the insert below cannot produce, so that finding 42 at the end proves the restore took
  // place.
  db.conn->last_insert_rowid = 42;
  EXPECT_EQ(run([&](ProgramBuilder& b) {
              const auto cur = b.alloc_cursor_id(CursorType::btree_table(t));
              // A snapshot takes two neighbouring registers, the change count first and the last
              // inserted rowid second. Here the saved pair is (0, 42), and the pair taken after
              // the insert is (1, 7).
              const auto saved = b.alloc_registers(2);
              const auto key = b.alloc_register();
              const auto rec = b.alloc_register();
              const auto out = b.alloc_registers(2);
              b.emit_insn(insn::OpenWrite{
                  .cursor_id = cur, .root_page = RegisterOrLiteral::literal(t->root_page), .name = "t", .db = 0});
              b.emit_insn(insn::ChangeCounterSnapshot{.reg = saved, .save = true});
              b.emit_insn(insn::Integer{.value = 7, .dest = key});
              b.emit_insn(insn::MakeRecord{.start_reg = key, .count = 1, .dest_reg = rec, .index_name = {}});
              b.emit_insn(insn::Insert{.cursor = cur, .key_reg = key, .record_reg = rec,
                                       .flag = InsertFlags{InsertFlags::kLastRowid}, .table_name = "t"});
              b.emit_insn(insn::ChangeCounterSnapshot{.reg = out, .save = true});
              // The restore comes after the second snapshot; swapped, that snapshot would show the
              // old pair instead of the insert's own effect.
              b.emit_insn(insn::ChangeCounterSnapshot{.reg = saved, .save = false});
              b.emit_insn(insn::ResultRow{.start_reg = out, .count = 2});
            },
            TransactionMode::Write, ChangeTarget{ChangeTarget::Kind::Insert, 0, t->root_page}),
            rows_debug({{I(1), I(7)}}));
  EXPECT_EQ(db.conn->last_change_count, 0);
  EXPECT_EQ(db.conn->last_insert_rowid, 42);
  EXPECT_EQ(run([](ProgramBuilder& b) {
              // The freshly allocated register was never written, so it holds Null and the restore
              // is refused.
              b.emit_insn(insn::ChangeCounterSnapshot{.reg = b.alloc_register(), .save = false});
            }),
            "Internal error: ChangeCounterSnapshot: register 1 holds Null, expected an integer");
}

TEST_F(SchemaOpsTest, ParseSchemaReloadsTablesAndStatistics) {
  // The schema table holds one table row; sqlite_stat1 is absent at first.
  auto write_schema_row = [&](const std::string& name, std::int64_t root, const std::string& sql) {
    // Column order of the schema table: type, name, table name, root page, SQL text.
    const std::vector<Value> row = {T("table"), T(name), T(name), I(root), T(sql)};
    return run([&](ProgramBuilder& b) {
      const auto cur = b.alloc_cursor_id(CursorType::btree_table(schema_table_definition()));
      const auto regs = b.alloc_registers(5);
      const auto key = b.alloc_register();
      const auto rec = b.alloc_register();
      b.emit_insn(insn::OpenWrite{
          .cursor_id = cur, .root_page = RegisterOrLiteral::literal(1), .name = "sqlite_schema", .db = 0});
      for (std::size_t i = 0; i < row.size(); ++i) emit_load(b, row[i], regs + i);
      b.emit_insn(insn::NewRowid{.cursor = cur, .rowid_reg = key, .prev_largest_reg = 0});
      b.emit_insn(insn::MakeRecord{.start_reg = regs, .count = 5, .dest_reg = rec, .index_name = {}});
      b.emit_insn(
          insn::Insert{.cursor = cur, .key_reg = key, .record_reg = rec, .flag = {}, .table_name = "sqlite_schema"});
      // ParseSchema follows the Insert in the same program, so it has to see a row that is not
      // committed yet. The fixture allows this because its row source reads through the same
      // pager.
      b.emit_insn(insn::ParseSchema{.db = 0, .where_clause = std::nullopt});
    });
  };
  // create_table() builds the tree and registers it in memory but writes no row to page 1, which
  // is why the schema row is added separately.
  auto t = db.create_table("t", {"a"}, {});
  ASSERT_EQ(write_schema_row("t", static_cast<std::int64_t>(t->root_page), "CREATE TABLE t(a INTEGER)"), "");
  EXPECT_EQ(db.conn->last_insert_rowid, 0);  // schema rows are not the statement's inserts
  EXPECT_NE(db.conn->main_schema->get_btree_table("t"), nullptr);
  // A single query shows that the statistics were not looked for while sqlite_stat1 was absent.
  EXPECT_EQ(db.conn->prepared, std::vector<std::string>{"SELECT * FROM sqlite_schema"});
  // With sqlite_stat1 present, the statistics are read again as well.
  auto stat = db.create_table("sqlite_stat1", {"tbl", "idx", "stat"}, {{T("t"), N(), T("42")}});
  ASSERT_EQ(write_schema_row("sqlite_stat1", static_cast<std::int64_t>(stat->root_page),
                             "CREATE TABLE sqlite_stat1(tbl,idx,stat)"),
            "");
  EXPECT_EQ(db.conn->prepared.back(), "SELECT tbl, idx, stat FROM sqlite_stat1");
  EXPECT_EQ(db.conn->main_schema->statistics().at("t").row_count, 42);
  // Dropping the table removes it from the in-memory schema only.
  EXPECT_EQ(run([](ProgramBuilder& b) {
              b.emit_insn(insn::DropTable{.db = 0, ._p2 = 0, ._p3 = 0, .table_name = "t"});
              // Dropping a trigger that does not exist is no error.
              b.emit_insn(insn::DropTrigger{.trigger_name = "nothing"});
            }),
            "");
  EXPECT_EQ(db.conn->main_schema->get_btree_table("t"), nullptr);
}

TEST_F(SchemaOpsTest, AttachArgumentsMustBeText) {
  EXPECT_EQ(run([](ProgramBuilder& b) {
              const auto r = b.alloc_registers(2);
              // Just the alias is loaded, so the path register is still NULL and the error names
              // the filename.
              b.emit_insn(insn::String8{.value = "x", .dest = r + 1});
              b.emit_insn(insn::Attach{.path_reg = r, .alias_reg = r + 1});
            }),
            "Invalid argument supplied: ATTACH: filename must be a text value, got NULL");
  EXPECT_EQ(run([](ProgramBuilder& b) {
              const auto r = b.alloc_register();
              b.emit_insn(insn::Integer{.value = 3, .dest = r});
              b.emit_insn(insn::Detach{.alias_reg = r});
            }),
            "Invalid argument supplied: DETACH: schema name must be a text value, got INT");
}

}  // namespace
}  // namespace quorl::core::vdbe::testing

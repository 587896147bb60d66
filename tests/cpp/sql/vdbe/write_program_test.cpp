// Programs that write: the transaction state machine and statement commit, halt errors, row and index
// mutation with their bookkeeping, and the UNIQUE check.
#include "vdbe_fixture.hpp"

namespace quorl::core::vdbe::testing {
namespace {

// Each test starts from a fresh database in which t holds 10 at row id 1 and 20 at row id 2,
// already committed. Expected rows and counts below build on these two.
struct WriteTest : ::testing::Test {
  TestDb db;
  std::shared_ptr<BTreeTable> t;
  void SetUp() override { t = db.create_table("t", {"a"}, {{I(10)}, {I(20)}}); }

  // INSERT INTO t(rowid, a) VALUES (rowid, value), as one program of a statement of `kind` on t (none: on
  // another table).
  Program insert_program(std::int64_t rowid, Value value,
                         std::optional<ChangeTarget::Kind> kind = ChangeTarget::Kind::Insert, bool update = false) {
    ProgramBuilder b = db.builder();
    const auto cur = b.alloc_cursor_id(CursorType::btree_table(t));
    const auto key = b.alloc_register();
    const auto val = b.alloc_register();
    const auto rec = b.alloc_register();
    b.emit_insn(
        insn::OpenWrite{.cursor_id = cur, .root_page = RegisterOrLiteral::literal(t->root_page), .name = "t", .db = 0});
    b.emit_insn(insn::Integer{.value = rowid, .dest = key});
    emit_load(b, value, val);
    // The record holds only column a. The row id travels separately, in key_reg.
    b.emit_insn(insn::MakeRecord{.start_reg = val, .count = 1, .dest_reg = rec, .index_name = {}});
    b.emit_insn(insn::Insert{.cursor = cur, .key_reg = key, .record_reg = rec,
                             .flag = update ? InsertFlags{InsertFlags::kUpdate} : InsertFlags{InsertFlags::kLastRowid},
                             .table_name = "t"});
    // Changes count only when the written root page is that of the target. For no kind, the target
    // is given the page after t's, so that writes to t do not match it.
    std::optional<ChangeTarget> target;
    if (kind) target = ChangeTarget{*kind, 0, t->root_page};
    else target = ChangeTarget{ChangeTarget::Kind::Insert, 0, t->root_page + 1};
    return db.finish(std::move(b), TransactionMode::Write, target);
  }

  // Reads t through a program of its own, as pairs of row id and a in row id order. Inside an
  // explicit transaction it also sees rows that are not committed yet.
  Rows scan() {
    ProgramBuilder b = db.builder();
    const auto cur = b.alloc_cursor_id(CursorType::btree_table(t));
    const auto out = b.alloc_registers(2);
    b.emit_insn(insn::OpenRead{.cursor_id = cur, .root_page = t->root_page, .db = 0});
    const auto end = b.allocate_label();
    const auto loop = b.allocate_label();
    // Jumps over the loop when t is empty, as the body would otherwise read a column with no
    // current row.
    b.emit_insn(insn::Rewind{.cursor_id = cur, .pc_if_empty = end});
    b.resolve_label_checked(loop);
    b.emit_insn(insn::RowId{.cursor_id = cur, .dest = out});
    b.emit_column(cur, 0, out + 1);
    b.emit_insn(insn::ResultRow{.start_reg = out, .count = 2});
    b.emit_insn(insn::Next{.cursor_id = cur, .pc_if_next = loop});
    b.resolve_label_checked(end);
    return db.run_ok(db.finish(std::move(b)));
  }
};

TEST_F(WriteTest, InsertCommitsAndCounts) {
  db.run_ok(insert_program(5, I(50)));
  EXPECT_EQ(db.conn->transaction_state, TransactionState::None);
  EXPECT_EQ(db.conn->last_insert_rowid, 5);
  EXPECT_EQ(db.conn->last_change_count, 1);
  // The same row id again replaces the row and counts again.
  db.run_ok(insert_program(5, I(55)));
  // One for the first insert and one for the replacement, while last_change_count would show only
  // the latest statement.
  EXPECT_EQ(db.conn->total_change_count, 2);
  // An UPDATE's write-back counts the row updated and leaves the last inserted row id.
  db.run_ok(insert_program(1, I(11), ChangeTarget::Kind::Update, true));
  // insert_program passes kUpdate instead of kLastRowid here, so writing row 1 does not move the
  // value from 5.
  EXPECT_EQ(db.conn->last_insert_rowid, 5);
  EXPECT_EQ(db.conn->last_change_count, 1);
  // A row written by a DELETE, or into a table that is not the statement's target, is no change of it.
  db.run_ok(insert_program(6, I(66), ChangeTarget::Kind::Delete));
  EXPECT_EQ(db.conn->last_change_count, 0);
  db.run_ok(insert_program(7, I(77), std::nullopt));
  EXPECT_EQ(db.conn->last_change_count, 0);
  // Two inserts and one update. The last two statements reset last_change_count to 0 but add
  // nothing to the total.
  EXPECT_EQ(db.conn->total_change_count, 3);
  // Rows 6 and 7 are stored all the same: the change target decides what is counted, not what is
  // written.
  EXPECT_EQ(rows_debug(scan()),
            rows_debug({{I(1), I(11)}, {I(2), I(20)}, {I(5), I(55)}, {I(6), I(66)}, {I(7), I(77)}}));
}

TEST_F(WriteTest, ExplicitTransactionsAndTheirErrors) {
  // TransactionMode::None keeps the program from opening a transaction itself, so any change of
  // state comes from AutoCommit alone. The pairs (false, false), (true, false) and (true, true)
  // are BEGIN, COMMIT and ROLLBACK.
  auto run_auto_commit = [&](bool auto_commit, bool rollback) {
    ProgramBuilder b = db.builder();
    b.emit_insn(insn::AutoCommit{.auto_commit = auto_commit, .rollback = rollback});
    auto r = db.run(db.finish(std::move(b), TransactionMode::None));
    return r.ok() ? std::string("ok") : r.error().to_string();
  };
  EXPECT_EQ(run_auto_commit(true, false), "Transaction error: cannot commit - no transaction is active");
  EXPECT_EQ(run_auto_commit(true, true), "Transaction error: cannot rollback - no transaction is active");
  EXPECT_EQ(run_auto_commit(false, false), "ok");  // BEGIN
  EXPECT_FALSE(db.conn->auto_commit);
  EXPECT_EQ(db.conn->transaction_state, TransactionState::None);  // BEGIN takes no lock itself
  // The refused BEGIN leaves the first one open, which the uncommitted insert that follows relies
  // on.
  EXPECT_EQ(run_auto_commit(false, false), "Transaction error: cannot start a transaction within a transaction");
  db.run_ok(insert_program(7, I(70)));
  EXPECT_EQ(db.conn->transaction_state, TransactionState::Write);  // not committed inside BEGIN
  EXPECT_EQ(run_auto_commit(true, true), "ok");                    // ROLLBACK
  EXPECT_TRUE(db.conn->auto_commit);
  // Row 7 is gone and the two rows of the fixture remain.
  EXPECT_EQ(rows_debug(scan()), rows_debug({{I(1), I(10)}, {I(2), I(20)}}));
  EXPECT_EQ(run_auto_commit(false, false), "ok");
  db.run_ok(insert_program(8, I(80)));
  EXPECT_EQ(run_auto_commit(true, false), "ok");  // COMMIT
  EXPECT_EQ(db.conn->transaction_state, TransactionState::None);
  // The two rows of the fixture and row 8.
  EXPECT_EQ(scan().size(), 3u);
}

TEST_F(WriteTest, SchemaChangeAndReadOnly) {
  // Built before the cookie changes, so the program still expects the old value when it runs.
  Program stale = insert_program(9, I(90));
  {
    // The inner scope releases the header lock before the program runs.
    std::lock_guard<std::mutex> lock(db.pager->header().lock);
    db.pager->header().schema_cookie = 3;
  }
  auto r = db.run(stale);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "database schema has changed");
  {
    // The old cookie is put back so that the next program passes the schema check and can fail
    // only on the read-only connection.
    std::lock_guard<std::mutex> lock(db.pager->header().lock);
    db.pager->header().schema_cookie = 0;
  }
  db.conn->read_only = true;
  r = db.run(insert_program(9, I(90)));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "Database Connection is read-only");
  // The refused write must not leave a transaction open on the connection.
  EXPECT_EQ(db.conn->transaction_state, TransactionState::None);
}

TEST_F(WriteTest, HaltErrors) {
  // Each code selects its own message: 1555 and 1299 name a constraint and append the description,
  // 1811 reports the description alone, and a code without a message of its own reports the number
  // and drops the description.
  auto halt = [&](std::size_t code, const char* description) {
    ProgramBuilder b = db.builder();
    b.emit_insn(insn::Halt{.err_code = code, .description = description, .on_error = HaltAction::Abort});
    auto r = db.run(db.finish(std::move(b), TransactionMode::None));
    return r.ok() ? std::string("ok") : r.error().to_string();
  };
  EXPECT_EQ(halt(1555, "t.id"), "Runtime error: UNIQUE constraint failed: t.id (19)");
  EXPECT_EQ(halt(1299, "t.id"), "Runtime error: NOTNULL constraint failed: t.id (19)");
  EXPECT_EQ(halt(1811, "boom"), "Runtime error: boom");
  EXPECT_EQ(halt(2067, "x"), "Runtime error: undocumented halt error code 2067");
  ProgramBuilder b = db.builder();
  // Never loaded, so it is NULL and HaltIfNull stops the program.
  const auto reg = b.alloc_register();
  b.emit_insn(
      insn::HaltIfNull{.target_reg = reg, .description = "t.id", .err_code = 1299, .on_error = HaltAction::Abort});
  auto r = db.run(db.finish(std::move(b), TransactionMode::None));
  // The wording is "NOT NULL" here but "NOTNULL" from Halt with the same code 1299, so the two
  // expected strings cannot be shared.
  EXPECT_EQ(r.error().to_string(), "Runtime error: NOT NULL constraint failed: t.id (19)");
}

// The new row id is the largest one in the table plus one. An empty table starts at 1.
TEST_F(WriteTest, NewRowidFollowsTheLargest) {
  auto new_rowid = [&](const std::shared_ptr<BTreeTable>& table) {
    ProgramBuilder b = db.builder();
    const auto cur = b.alloc_cursor_id(CursorType::btree_table(table));
    const auto out = b.alloc_register();
    b.emit_insn(insn::OpenWrite{
        .cursor_id = cur, .root_page = RegisterOrLiteral::literal(table->root_page), .name = "", .db = 0});
    b.emit_insn(insn::NewRowid{.cursor = cur, .rowid_reg = out, .prev_largest_reg = 0});
    b.emit_insn(insn::ResultRow{.start_reg = out, .count = 1});
    auto r = db.run(db.finish(std::move(b), TransactionMode::Write));
    return r.ok() ? rows_debug(*r) : r.error().to_string();
  };
  EXPECT_EQ(new_rowid(db.create_table("empty", {"a"}, {})), rows_debug({{I(1)}}));
  // Row ids 3 and 41 give 42: gaps below the largest are not filled.
  EXPECT_EQ(new_rowid(db.create_table("gaps", {"a"}, {{I(1)}, {I(2)}}, {3, 41})), rows_debug({{I(42)}}));
  // INT64_MAX has no successor, and the instruction reports a full table instead of wrapping
  // around.
  EXPECT_EQ(new_rowid(db.create_table("full", {"a"}, {{I(1)}}, {INT64_MAX})),
            "Runtime error: database or object is full");
}

// IdxInsert into a UNIQUE index: NULLs never conflict, and the index's collation decides equality.
TEST_F(WriteTest, UniqueIndexHonoursNullsAndCollation) {
  Column name;
  name.name = "name";
  name.collation = Collation::NoCase;
  // Created without columns because create_table takes only names, while this column needs a
  // collation. It has to be added before create_index refers to it as column 0.
  auto people = db.create_table("people", {}, {});
  people->columns.push_back(name);
  // Each entry is the key followed by its row id, the same layout insert_key packs into its
  // record.
  auto idx = db.create_index("people_name", people, {0}, {{T("a"), I(1)}, {N(), I(2)}}, true);
  auto insert_key = [&](Value key, std::int64_t rowid) {
    ProgramBuilder b = db.builder();
    const auto cur = b.alloc_cursor_id(CursorType::btree_index(idx));
    const auto regs = b.alloc_registers(2);
    const auto rec = b.alloc_register();
    b.emit_insn(insn::OpenWrite{
        .cursor_id = cur, .root_page = RegisterOrLiteral::literal(idx->root_page), .name = "", .db = 0});
    emit_load(b, key, regs);
    b.emit_insn(insn::Integer{.value = rowid, .dest = regs + 1});
    b.emit_insn(insn::MakeRecord{.start_reg = regs, .count = 2, .dest_reg = rec, .index_name = {}});
    b.emit_insn(
        insn::IdxInsert{.cursor_id = cur, .record_reg = rec, .unpacked_start = {}, .unpacked_count = {}, .flags = {}});
    auto r = db.run(db.finish(std::move(b), TransactionMode::Write));
    // A failed insert leaves the write transaction open. The pager is rolled back and the
    // connection's state reset by hand, because each call of the helper has to start outside a
    // transaction.
    if (!r.ok()) db.pager->rollback_tx(), db.conn->transaction_state = TransactionState::None;
    return r.ok() ? std::string("ok") : r.error().to_string();
  };
  // "A" equals the stored "a" under NoCase. The row ids 3 and 1 differ, so uniqueness is decided
  // on the key without the row id.
  EXPECT_EQ(insert_key(T("A"), 3), "Runtime error: UNIQUE constraint failed: duplicate key");
  // The index already holds a NULL key, and a second one is still accepted.
  EXPECT_EQ(insert_key(N(), 4), "ok");
  EXPECT_EQ(insert_key(T("b"), 5), "ok");
  // Conflicts with the "b" that the previous call committed.
  EXPECT_EQ(insert_key(T("B"), 6), "Runtime error: UNIQUE constraint failed: duplicate key");
}

TEST_F(WriteTest, IdxDeleteOfAnAbsentKeyIsCorrupt) {
  // One entry for each row of t, as value and row id.
  auto idx = db.create_index("t_a", t, {0}, {{I(10), I(1)}, {I(20), I(2)}});
  auto delete_key = [&](std::int64_t a, std::int64_t rowid) {
    ProgramBuilder b = db.builder();
    const auto cur = b.alloc_cursor_id(CursorType::btree_index(idx));
    const auto regs = b.alloc_registers(2);
    b.emit_insn(insn::OpenWrite{
        .cursor_id = cur, .root_page = RegisterOrLiteral::literal(idx->root_page), .name = "", .db = 0});
    b.emit_insn(insn::Integer{.value = a, .dest = regs});
    b.emit_insn(insn::Integer{.value = rowid, .dest = regs + 1});
    // Both registers form the search key, so value and row id must match an entry together.
    b.emit_insn(insn::IdxDelete{.start_reg = regs, .num_regs = 2, .cursor_id = cur});
    // Reuses regs for the result, which is possible only because the delete has already read its
    // key from there.
    b.emit_insn(insn::Count{.cursor_id = cur, .target_reg = regs, .exact = true});
    b.emit_insn(insn::ResultRow{.start_reg = regs, .count = 1});
    auto r = db.run(db.finish(std::move(b), TransactionMode::Write));
    return r.ok() ? rows_debug(*r) : r.error().to_string();
  };
  // Two entries less the deleted one leaves 1.
  EXPECT_EQ(delete_key(20, 2), rows_debug({{I(1)}}));
  const std::string absent = delete_key(30, 3);
  // rfind with position 0 matches only at the start of the string. The prefix is compared because
  // the message may go on with details of the record.
  EXPECT_EQ(absent.rfind("Corrupt database: IdxDelete: no matching index entry found for record", 0), 0u) << absent;
}

TEST_F(WriteTest, SavepointsNestAndTheOutermostCommits) {
  // As with AutoCommit, the program opens no transaction of its own, so what is checked is the
  // effect of the savepoint instruction alone.
  auto savepoint = [&](SavepointAction op, const char* name) {
    ProgramBuilder b = db.builder();
    b.emit_insn(insn::Savepoint{.op = op, .name = name});
    auto r = db.run(db.finish(std::move(b), TransactionMode::None));
    return r.ok() ? std::string("ok") : r.error().to_string();
  };
  // The outermost savepoint turns auto-commit off, which keeps the inserts below from committing
  // at the end of their statements.
  EXPECT_EQ(savepoint(SavepointAction::Begin, "a"), "ok");
  EXPECT_FALSE(db.conn->auto_commit);
  // Like a deferred BEGIN: the statements that follow take the locks they need.
  EXPECT_EQ(db.conn->transaction_state, TransactionState::None);
  EXPECT_EQ(savepoint(SavepointAction::Begin, "b"), "ok");
  db.run_ok(insert_program(7, I(70)));
  EXPECT_EQ(savepoint(SavepointAction::RollbackTo, "B"), "ok");  // names ignore ASCII case
  // Row 7 was written after "b" began and is undone, leaving the two rows of the fixture.
  EXPECT_EQ(scan().size(), 2u);
  db.run_ok(insert_program(8, I(80)));
  // Rolling back to "b" did not remove it, so it can still be released. The release keeps row 8,
  // but "a" is still open and nothing is committed yet.
  EXPECT_EQ(savepoint(SavepointAction::Release, "b"), "ok");
  EXPECT_FALSE(db.conn->auto_commit);
  // An unknown name fails without touching the open savepoints, as the release of "a" on the next
  // line shows.
  EXPECT_EQ(savepoint(SavepointAction::Release, "x"), "Parse error: no such savepoint: x");
  EXPECT_EQ(savepoint(SavepointAction::Release, "A"), "ok");  // the outermost one commits
  EXPECT_TRUE(db.conn->auto_commit);
  EXPECT_EQ(db.conn->transaction_state, TransactionState::None);
  EXPECT_EQ(rows_debug(scan()), rows_debug({{I(1), I(10)}, {I(2), I(20)}, {I(8), I(80)}}));
}

TEST_F(WriteTest, CheckpointReportsItsCounts) {
  // A committed write beforehand, so the checkpoint does not run on a database that only the
  // fixture has filled.
  db.run_ok(insert_program(3, I(30)));
  ProgramBuilder b = db.builder();
  // Three adjacent registers are reserved from dest on, but only the first goes into the result
  // row and is compared.
  const auto r = b.alloc_registers(3);
  b.emit_insn(insn::Checkpoint{.database = 0, .checkpoint_mode = CheckpointMode::Passive, .dest = r});
  b.emit_insn(insn::ResultRow{.start_reg = r, .count = 1});
  EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b), TransactionMode::None))), rows_debug({{I(0)}}));
}

// TypeCheck on a STRICT table: affinity first, then the declared type; NULL only where it may stand.
TEST_F(WriteTest, TypeCheckOfStrictTables) {
  // Built by hand and never stored: TypeCheck needs only the description of the table, and run_one
  // executes it on plain registers.
  auto strict = std::make_shared<BTreeTable>();
  strict->name = "s";
  strict->is_strict = true;
  auto column = [](const char* name, const char* type, bool pk = false, bool alias = false) {
    Column c;
    c.name = name;
    c.ty_str = type;
    c.primary_key = pk;
    c.is_rowid_alias = alias;
    return c;
  };
  // "id" is the row id alias, so its NULL is allowed although it is a key. "k" is a key without
  // being the alias, so its NULL is refused. The declared types vary in case because the check
  // must not depend on it.
  strict->columns = {column("id", "INTEGER", true, true), column("n", "int"), column("r", "REAL"),
                     column("t", "Text"), column("any", "ANY"), column("k", "TEXT", true)};
  // A row that passes is returned as the registers stand afterwards, which makes the conversions
  // by affinity visible.
  auto check = [&](std::vector<Value> row, std::size_t count = 6) {
    OneStep r = run_one(
        insn::TypeCheck{.start_reg = 1, .count = count, .check_generated = false, .table_reference = strict}, row);
    return r.error ? r.error->to_string() : rows_debug({r.regs});
  };
  // The text "12" becomes the integer 12 and the integer 2 becomes 2.0, while the blob in the ANY
  // column stays as it is.
  EXPECT_EQ(check({N(), T("12"), I(2), T("x"), B({1}), T("k")}),
            rows_debug({{N(), I(12), F(2.0), T("x"), B({1}), T("k")}}));
  // 1.5 cannot become an integer without loss, so it stays REAL and is refused. The message
  // repeats the type as it was declared, "int".
  EXPECT_EQ(check({N(), F(1.5), I(2), T("x"), I(1), T("k")}),
            "Runtime error: cannot store REAL value in int column s.n (19)");
  // '12abc' is no integer: it stays text and is refused.
  EXPECT_EQ(check({N(), T("12abc"), I(2), T("x"), I(1), T("k")}),
            "Runtime error: cannot store TEXT value in int column s.n (19)");
  // NULL passes an ordinary column; a NULL key column that is not the row id fails.
  EXPECT_EQ(check({N(), N(), N(), N(), N(), T("k")}), rows_debug({{N(), N(), N(), N(), N(), T("k")}}));
  EXPECT_EQ(check({N(), N(), N(), N(), N(), N()}), "Runtime error: NOT NULL constraint failed: s.k (19)");
  // Only the first `count` columns are looked at.
  EXPECT_EQ(check({N(), I(1), T("not real")}, 2), rows_debug({{N(), I(1), T("not real")}}));
}

// Statement commit walks the attached databases that hold a transaction, then the main one.
class AttachedConnection final : public TestConnection {
 public:
  using TestConnection::TestConnection;
  std::size_t database_count() const override { return 4; }  // main, temp (empty slot), two attached
  // Slot 1 has no database, slot 2 holds a read transaction and slot 3 is idle, so slot 2 is the
  // only one a commit should visit.
  std::optional<TransactionState> database_transaction_state(std::size_t db) const override {
    if (db == 1) return std::nullopt;
    return db == 2 ? TransactionState::Read : TransactionState::None;
  }
  // Records the visit and succeeds, so the commit goes on to the main database.
  EngineStatus commit_database_transaction(std::size_t db, bool) override {
    committed.push_back(db);
    return meridra::common::Unit{};
  }
  std::vector<std::size_t> committed;
};

TEST_F(WriteTest, CommitVisitsAttachedDatabasesWithATransaction) {
  // Put in place before insert_program builds, as the program runs on the connection its builder
  // was given.
  auto conn = std::make_shared<AttachedConnection>(db.conn->io_backend());
  conn->pager = db.pager;
  db.conn = conn;
  db.run_ok(insert_program(4, I(40)));
  // Main is absent from the list because it is committed through its pager. Its success shows in
  // the transaction state checked next.
  EXPECT_EQ(conn->committed, std::vector<std::size_t>{2});
  EXPECT_EQ(conn->transaction_state, TransactionState::None);
}

// With the multi-version store, Transaction begins one store transaction per statement and statement
// commit commits the connection's open ones.
TEST_F(WriteTest, MultiVersionTransactions) {
  auto store = std::make_shared<MvccStore>();
  ProgramBuilder b = db.builder();
  // The body does nothing, so the transaction instruction and the commit at the end are all that
  // is exercised.
  b.emit_insn(insn::Noop{});
  Program p = db.finish(std::move(b), TransactionMode::Read);
  ProgramState s(p.register_count, p.cursor_count());
  // With auto-commit off, the end of the statement leaves the store transaction open for the
  // checks below.
  db.conn->auto_commit = false;
  // Called directly because TestDb::run has no parameter for the store.
  auto r = run_program_step(p, s, db.pager, store);
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(s.mv_tx_id.has_value());
  EXPECT_EQ(db.conn->mv_transactions, std::vector<std::uint64_t>{*s.mv_tx_id});
  EXPECT_EQ(db.conn->transaction_state, TransactionState::None);  // the log is not touched
  db.conn->auto_commit = true;
  // A second execution needs its own state: the first has run to its end and holds the id of its
  // transaction. With auto-commit back on, this run also commits the transaction the first one
  // left open, which empties the list.
  ProgramState again(p.register_count, p.cursor_count());
  ASSERT_TRUE(run_program_step(p, again, db.pager, store).ok());
  EXPECT_TRUE(db.conn->mv_transactions.empty());
}

}  // namespace
}  // namespace quorl::core::vdbe::testing

// UPDATE and DELETE run end to end: the rows they change, the index entries that must follow (also when
// the rowid changes or an index holds the rowid alias), ORDER BY with LIMIT, row-value assignments,
// RETURNING, and the refusals of what they do not carry out.
#include "statement_fixture.hpp"

namespace quorl::core::testing {
namespace {

struct Shop : ::testing::Test {
  StatementDb db;
  void SetUp() override {
    db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT UNIQUE, b INTEGER, c);"
               "CREATE INDEX t_b ON t(b); CREATE INDEX t_c_id ON t(c, id);"
               "INSERT INTO t VALUES (1, 'x', 10, 'p'), (2, 'y', 20, 'q'), (3, 'z', 30, 'r'), (4, 'w', 40, 's')");
  }
};

TEST_F(Shop, UpdateKeepsEveryIndexInStep) {
  db.exec_ok("UPDATE t SET b = '15' WHERE id = 1");
  db.exec_ok("UPDATE t SET id = 13 WHERE b = 30");
  db.exec_ok("UPDATE t SET id = 14 WHERE a = 'w'");
  db.exec_ok("UPDATE t SET (a, c) = ('v', 'vv') WHERE a = 'y'");
  EXPECT_EQ(rows_text(db.table_rows("t")),
            "1|NULL|'x'|15|'p'; 2|NULL|'v'|20|'vv'; 13|NULL|'z'|30|'r'; 14|NULL|'w'|40|'s'");
  EXPECT_EQ(rows_text(db.index_entries("t", "t_c_id")), "'p'|1|1; 'r'|13|13; 's'|14|14; 'vv'|2|2");
  EXPECT_EQ(db.query("SELECT id FROM t WHERE b = 15"), "1");
  db.reopen();
  EXPECT_EQ(db.check_integrity(), "ok");
}

// Rows given new rowids are each changed once, however their new rowids fall against the walk.
TEST_F(Shop, RowidChangesMoveEveryChosenRowOnce) {
  db.exec_ok("UPDATE t SET id = id + 10");
  EXPECT_EQ(db.query("SELECT id, a FROM t ORDER BY id"), "11|'x'; 12|'y'; 13|'z'; 14|'w'");
  db.exec_ok("UPDATE t SET id = 30 - id WHERE b >= 20 LIMIT 2 OFFSET 1");
  EXPECT_EQ(db.query("SELECT id, b FROM t ORDER BY id"), "11|10; 12|20; 16|40; 17|30");
  EXPECT_EQ(db.exec_error("UPDATE t SET id = 11 WHERE id = 12"), "Runtime error: UNIQUE constraint failed: t.id (19)");
  EXPECT_EQ(rows_text(db.index_entries("t", "t_c_id")), "'p'|11|11; 'q'|12|12; 'r'|17|17; 's'|16|16");
  db.reopen();
  EXPECT_EQ(db.check_integrity(), "ok");
}

// SET rowid (oid, _rowid_) on a table without a rowid alias moves the row, with every index entry, as a
// rowid alias assignment does; on a table with an alias it is that column's assignment.
TEST(Update, RowidNamesMoveTheRow) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(a UNIQUE, b); CREATE INDEX t_b ON t(b); INSERT INTO t VALUES ('x', 1), ('y', 2), ('z', 3);"
             "CREATE TABLE k(id INTEGER PRIMARY KEY, v); INSERT INTO k VALUES (1, 'a')");
  db.exec_ok("UPDATE t SET rowid = rowid + 10");
  EXPECT_EQ(db.query("UPDATE t SET _rowid_ = 5, b = 50 WHERE a = 'z' RETURNING oid, a, b"), "5|'z'|50");
  EXPECT_EQ(db.exec_error("UPDATE t SET oid = 12 WHERE a = 'x'"),
            "Runtime error: UNIQUE constraint failed: t.rowid (19)");
  EXPECT_EQ(rows_text(db.table_rows("t")), "5|'z'|50; 11|'x'|1; 12|'y'|2");
  EXPECT_EQ(rows_text(db.index_entries("t", "t_b")), "1|11; 2|12; 50|5");
  db.exec_ok("UPDATE k SET rowid = 4");
  EXPECT_EQ(rows_text(db.table_rows("k")), "4|NULL|'a'");
  db.reopen();
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST_F(Shop, UpdateConflictsLeaveTheTableAsItWas) {
  EXPECT_EQ(db.exec_error("UPDATE t SET a = 'w' WHERE id = 1"), "Runtime error: UNIQUE constraint failed: t.a (19)");
  EXPECT_EQ(db.exec_error("UPDATE t SET id = 4 WHERE id = 1"), "Runtime error: UNIQUE constraint failed: t.id (19)");
  db.exec_ok("BEGIN");
  EXPECT_EQ(db.exec_error("UPDATE t SET a = a || '1' WHERE id < 3; UPDATE t SET a = 'w' WHERE id = 3"),
            "Runtime error: UNIQUE constraint failed: t.a (19)");
  db.exec_ok("COMMIT");
  EXPECT_EQ(db.query("SELECT a FROM t ORDER BY id"), "'x1'; 'y1'; 'z'; 'w'");
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST_F(Shop, OrderByWithLimitPicksTheRowsItNames) {
  db.exec_ok("UPDATE t SET c = 'top' ORDER BY b DESC, id LIMIT 2");
  EXPECT_EQ(db.query("SELECT id FROM t WHERE c = 'top' ORDER BY id"), "3; 4");
  db.exec_ok("UPDATE t SET c = 'mid' ORDER BY a LIMIT 1 OFFSET 1");
  EXPECT_EQ(db.query("SELECT a FROM t WHERE c = 'mid'"), "'x'");
  db.exec_ok("DELETE FROM t WHERE b > 10 ORDER BY c DESC, b LIMIT 2");
  EXPECT_EQ(db.query("SELECT id FROM t ORDER BY id"), "1; 2");
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST_F(Shop, DeleteRemovesRowsAndTheirEntries) {
  db.exec_ok("DELETE FROM t WHERE b = 20 OR a = 'w'");
  EXPECT_EQ(rows_text(db.table_rows("t")), "1|NULL|'x'|10|'p'; 3|NULL|'z'|30|'r'");
  EXPECT_EQ(rows_text(db.index_entries("t", "t_c_id")), "'p'|1|1; 'r'|3|3");
  db.exec_ok("DELETE FROM t LIMIT 0");
  EXPECT_EQ(db.table_rows("t").size(), 2u);
  db.exec_ok("DELETE FROM t");
  EXPECT_EQ(rows_text(db.table_rows("t")), "");
  db.reopen();
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST_F(Shop, Returning) {
  EXPECT_EQ(db.query("UPDATE t SET b = b + 1 WHERE id <= 2 RETURNING id, b AS new_b, a x"), "1|11|'x'; 2|21|'y'");
  EXPECT_EQ(db.query("DELETE FROM t WHERE id = 4 RETURNING *"), "4|'w'|40|'s'");
}

// The updated row must pass the table's CHECK constraints (they were never looked at): the statement stops
// and leaves no row changed, OR IGNORE leaves only the rows that would fail, a trigger's UPDATE is checked too.
TEST(Update, CheckConstraints) {
  StatementDb db;
  db.exec_ok(
      "CREATE TABLE t(id INTEGER PRIMARY KEY, a INTEGER CHECK (a > 0), b, CHECK (id < 100));"
      "INSERT INTO t VALUES (1, 5, 'x'), (2, 6, 'y'), (3, 7, 'z');"
      "CREATE TABLE log(x); CREATE TRIGGER tr AFTER INSERT ON log BEGIN UPDATE t SET a = NEW.x WHERE id = 1; END");
  EXPECT_EQ(db.exec_error("UPDATE t SET a = a - 6"), "Runtime error: CHECK constraint failed: a > 0 (19)");
  EXPECT_EQ(db.exec_error("UPDATE t SET id = id + 100 WHERE id = 3"),
            "Runtime error: CHECK constraint failed: id < 100 (19)");
  EXPECT_EQ(db.exec_error("INSERT INTO log VALUES (-3)"), "Runtime error: CHECK constraint failed: a > 0 (19)");
  db.exec_ok("UPDATE OR IGNORE t SET a = a - 6");
  EXPECT_EQ(db.query("SELECT id, a FROM t; SELECT count(*) FROM log"), "1|5; 2|6; 3|1; 0");
  EXPECT_EQ(db.check_integrity(), "ok");
}

// UPDATE OR IGNORE / OR REPLACE (and a constraint's own ON CONFLICT) settle the conflicts of the new row
// instead of stopping the statement: IGNORE leaves the row as it was, REPLACE deletes every other row that
// holds one of the new keys or the new rowid (with all its index entries, and without firing its DELETE
// triggers); a NULL in a NOT NULL column is skipped or takes the default. Each case starts from the same
// four rows.
TEST(Update, ConflictResolutions) {
  const struct {
    const char* sql;
    const char* rows;  // id, a, b, c
  } cases[] = {
      {"UPDATE OR IGNORE u SET a = 'a' || (id + 1)", "1|'a1'|10|'x'; 2|'a2'|20|'y'; 3|'a3'|30|'z'; 4|'a5'|40|'w'"},
      {"UPDATE OR IGNORE u SET b = 20, c = 'y' WHERE id IN (1, 3)",
       "1|'a1'|10|'x'; 2|'a2'|20|'y'; 3|'a3'|30|'z'; 4|'a4'|40|'w'"},
      {"UPDATE OR IGNORE u SET id = id + 1", "1|'a1'|10|'x'; 2|'a2'|20|'y'; 3|'a3'|30|'z'; 5|'a4'|40|'w'"},
      {"UPDATE OR IGNORE u SET c = NULL WHERE id < 3", "1|'a1'|10|'x'; 2|'a2'|20|'y'; 3|'a3'|30|'z'; 4|'a4'|40|'w'"},
      {"UPDATE OR REPLACE u SET a = 'a4' WHERE id = 1", "1|'a4'|10|'x'; 2|'a2'|20|'y'; 3|'a3'|30|'z'"},
      // One new row meets two others, on two different keys: both go.
      {"UPDATE OR REPLACE u SET a = 'a2', b = 30, c = 'z' WHERE id = 1", "1|'a2'|30|'z'; 4|'a4'|40|'w'"},
      {"UPDATE OR REPLACE u SET id = 3 WHERE id = 1", "2|'a2'|20|'y'; 3|'a1'|10|'x'; 4|'a4'|40|'w'"},
      {"UPDATE OR REPLACE u SET c = NULL WHERE id = 2", "1|'a1'|10|'x'; 2|'a2'|20|'d'; 3|'a3'|30|'z'; 4|'a4'|40|'w'"},
      // Every row takes the same key: each one removes the one changed before it, walking the table or an index.
      {"UPDATE OR REPLACE u SET a = 'same'", "4|'same'|40|'w'"},
      {"UPDATE OR REPLACE u SET a = 'same' WHERE b > 15", "1|'a1'|10|'x'; 4|'same'|40|'w'"},
      {"UPDATE OR REPLACE u SET a = 'same' WHERE c >= 'x'", "3|'same'|30|'z'; 4|'a4'|40|'w'"},
      {"UPDATE OR ABORT u SET a = 'a3' WHERE id = 1", "1|'a1'|10|'x'; 2|'a2'|20|'y'; 3|'a3'|30|'z'; 4|'a4'|40|'w'"},
  };
  for (const auto& c : cases) {
    StatementDb db;
    db.exec_ok("CREATE TABLE u(id INTEGER PRIMARY KEY, a UNIQUE, b, c NOT NULL DEFAULT 'd', UNIQUE (b, c));"
               "CREATE INDEX u_c ON u(c); CREATE TABLE log(x);"
               "CREATE TRIGGER gone AFTER DELETE ON u BEGIN INSERT INTO log VALUES (OLD.id); END;"
               "INSERT INTO u VALUES (1, 'a1', 10, 'x'), (2, 'a2', 20, 'y'), (3, 'a3', 30, 'z'), (4, 'a4', 40, 'w')");
    (void)db.exec(c.sql);
    EXPECT_EQ(db.query("SELECT * FROM u ORDER BY id"), c.rows) << c.sql;
    EXPECT_EQ(db.query("SELECT count(*) FROM log"), "0") << c.sql;
    db.reopen();
    EXPECT_EQ(db.check_integrity(), "ok") << c.sql;
  }
}

// A constraint that skips the row is settled before one that replaces: the row it skips removes nothing
// (UPDATE and INSERT alike). OR FAIL keeps the rows changed before the failing one; OR ABORT none.
TEST(Update, IgnoreBeforeReplaceAndFailKeepsEarlierRows) {
  StatementDb db;
  db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY, a UNIQUE ON CONFLICT REPLACE, b UNIQUE ON CONFLICT IGNORE);"
             "INSERT INTO t VALUES (1, 'a1', 'b1'), (2, 'a2', 'b2'), (3, 'a3', 'b3')");
  db.exec_ok("UPDATE t SET a = 'a2', b = 'b3' WHERE id = 1");
  db.exec_ok("INSERT INTO t VALUES (9, 'a2', 'b3')");
  EXPECT_EQ(db.query("SELECT * FROM t ORDER BY id"), "1|'a1'|'b1'; 2|'a2'|'b2'; 3|'a3'|'b3'");
  db.exec_ok("UPDATE t SET a = 'a3' WHERE id = 1");
  EXPECT_EQ(db.query("SELECT * FROM t ORDER BY id"), "1|'a3'|'b1'; 2|'a2'|'b2'");
  db.exec_ok("BEGIN");
  EXPECT_EQ(db.exec_error("UPDATE OR FAIL t SET b = b || 'x', a = CASE id WHEN 2 THEN 'a3' ELSE a END"),
            "Runtime error: UNIQUE constraint failed: t.a (19)");
  EXPECT_EQ(db.exec_error("UPDATE OR ABORT t SET b = b || 'y', a = CASE id WHEN 2 THEN 'a3' ELSE a END"),
            "Runtime error: UNIQUE constraint failed: t.a (19)");
  db.exec_ok("COMMIT");
  EXPECT_EQ(db.query("SELECT * FROM t ORDER BY id"), "1|'a3'|'b1x'; 2|'a2'|'b2'");
  db.reopen();
  EXPECT_EQ(db.check_integrity(), "ok");
}

TEST_F(Shop, Refusals) {
  db.exec_ok("CREATE VIEW v AS SELECT * FROM t");
  const struct {
    const char* sql;
    const char* error;
  } cases[] = {
      {"UPDATE v SET a = 1", "Parse error: cannot modify v because it is a view"},
      {"DELETE FROM v", "Parse error: cannot modify v because it is a view"},
      {"UPDATE nosuch SET a = 1", "Parse error: no such table: nosuch"},
      {"DELETE FROM main.nosuch", "Parse error: no such table: main.nosuch"},
      {"UPDATE t SET nosuch = 1", "Parse error: column 'nosuch' not found in table 't'"},
      {"UPDATE t SET a = nosuch", "Parse error: Column nosuch not found"},
      {"WITH c AS (SELECT 1) UPDATE t SET a = 1", "Parse error: WITH clause is not supported"},
      {"WITH c AS (SELECT 1) DELETE FROM t", "Parse error: WITH clause is not supported"},
      {"DELETE FROM t INDEXED BY t_b WHERE b = 1",
       "Parse error: INDEXED BY and NOT INDEXED are not supported in DELETE"},
      {"UPDATE t NOT INDEXED SET b = 1", "Parse error: INDEXED BY and NOT INDEXED are not supported in UPDATE"},
      {"UPDATE t SET (a, b) = (1, 2, 3)", "Parse error: 2 columns assigned 3 values"},
      {"DELETE FROM t LIMIT 'x'", "Parse error: Invalid LIMIT clause"},
  };
  for (const auto& c : cases) EXPECT_EQ(db.exec_error(c.sql), c.error) << c.sql;
  EXPECT_EQ(db.table_rows("t").size(), 4u);
}

// One pass finds and changes each row unless the row work may read or change the target beyond the row
// at hand (a subquery over it, a DELETE trigger, an UPDATE trigger that may write the target or a table
// the WHERE reads, at any depth, a row moved to a new key, a REPLACE), or a DELETE walks an index whose
// entries it removes: only then are the rows' keys collected first, in a temporary tree. The common
// statements do without, an UPDATE whose triggers only log elsewhere among them. An UPDATE through an
// index also opens a set that it fills only if the walk's rows come out of the table's order, which is
// no collecting first.
TEST(Update, RowsAreCollectedFirstOnlyWhereTheRowWorkMayReadTheTarget) {
  StatementDb db;
  db.exec_ok("CREATE TABLE p(id INTEGER PRIMARY KEY, code INTEGER, name TEXT UNIQUE); CREATE INDEX p_code ON p(code);"
             "CREATE TABLE w(k INTEGER PRIMARY KEY, v) WITHOUT ROWID; CREATE TABLE other(x);"
             "CREATE TABLE g(a, b); CREATE TRIGGER gi AFTER INSERT ON g BEGIN DELETE FROM g WHERE a = NEW.a + 1; END;"
             "CREATE TABLE h(a, b); CREATE TRIGGER hu AFTER UPDATE ON h BEGIN DELETE FROM other; END;"
             "CREATE VIEW vo AS SELECT x FROM other;"
             "CREATE TABLE r(a, b); CREATE TRIGGER ru BEFORE UPDATE ON r BEGIN UPDATE r SET a = a WHERE 0; END;"
             "CREATE TABLE c(a, b); CREATE TABLE clog(x);"
             "CREATE TRIGGER cu AFTER UPDATE ON c BEGIN INSERT INTO clog VALUES (1); END;"
             "CREATE TRIGGER cl AFTER INSERT ON clog BEGIN DELETE FROM c WHERE 0; END");
  const struct {
    const char* sql;
    bool collects;
  } cases[] = {
      {"UPDATE p SET name = 'x' WHERE code = 20", false},
      {"UPDATE p SET code = code + 1 WHERE code > 10 RETURNING id, code", false},
      {"DELETE FROM p WHERE length(name) > 1", false},
      {"DELETE FROM p WHERE id > 3", false},
      {"UPDATE p SET code = (SELECT max(x) FROM other)", false},
      {"UPDATE w SET v = v + 1 WHERE k > 0", false},
      {"DELETE FROM w WHERE v = 5", false},
      {"UPDATE g SET b = 1", false},
      {"DELETE FROM h", false},
      {"UPDATE p SET code = (SELECT max(code) FROM p)", true},
      {"UPDATE p SET name = 'x' WHERE EXISTS (SELECT 1 FROM p AS q WHERE q.code = p.code + 10)", true},
      {"UPDATE p SET name = 'x' RETURNING (SELECT count(*) FROM p)", true},
      {"DELETE FROM p WHERE code IN (SELECT code + 10 FROM p)", true},
      // A range is read through the index as a query reads it (one that proves wide turns to a walk).
      {"DELETE FROM p WHERE name > 'b'", true},
      {"DELETE FROM p WHERE name > 'b' AND name < 'd'", true},
      {"DELETE FROM p WHERE code = 20", true},
      {"UPDATE p SET id = id + 10", true},
      {"UPDATE OR REPLACE p SET name = 'x'", true},
      {"UPDATE w SET k = k + 1", true},
      {"DELETE FROM w WHERE v IN (SELECT v FROM w AS o WHERE o.k <> w.k)", true},
      {"UPDATE h SET b = 1", false},
      {"UPDATE h SET b = (SELECT count(*) FROM other) WHERE a > 0", false},
      {"UPDATE h SET b = 1 WHERE EXISTS (SELECT 1 FROM other WHERE x = h.a)", true},
      {"UPDATE h SET b = 1 WHERE EXISTS (SELECT 1 FROM vo WHERE x = h.a)", true},
      {"UPDATE r SET b = 1", true},
      {"UPDATE c SET b = 1", true},
  };
  for (const auto& c : cases) {
    auto program = db.translate(c.sql);
    ASSERT_TRUE(program.ok()) << c.sql << ": " << program.error().to_string();
    bool ephemeral = false;
    for (const auto& entry : program->instructions) {
      const auto* open = entry.insn.get_if<vdbe::insn::OpenEphemeral>();
      if (open == nullptr) continue;
      const auto& kind = program->cursor_kinds.at(open->cursor_id).type;
      const bool watch = kind.table && kind.table->name == "update_keys_out_of_order";
      ephemeral = ephemeral || !watch;
    }
    EXPECT_EQ(ephemeral, c.collects) << c.sql;
  }
}

// A WITHOUT ROWID table is changed through its primary-key tree alone; a trigger or an index that such a
// table cannot be given here, brought by a database file, is refused by UPDATE and DELETE as by INSERT,
// rather than left out of step.
TEST(WithoutRowid, UpdateAndDeleteRefuseWhatTheyCannotKeepInStep) {
  StatementDb db;
  db.exec_ok("CREATE TABLE w(k PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO w VALUES (1, 2)");
  db.put_row("sqlite_schema", 9, {T("trigger"), T("wt"), T("w"), I(0),
                                  T("CREATE TRIGGER wt AFTER UPDATE ON w BEGIN DELETE FROM w WHERE 0; END")});
  db.reopen();
  EXPECT_EQ(db.exec_error("UPDATE w SET v = 3"),
            "Parse error: UPDATE with triggers is not supported for WITHOUT ROWID table w");
  EXPECT_EQ(db.exec_error("DELETE FROM w"),
            "Parse error: DELETE with triggers is not supported for WITHOUT ROWID table w");
  EXPECT_EQ(db.exec_error("UPDATE w SET v = 3 ORDER BY v LIMIT 1"),
            "Parse error: UPDATE with triggers is not supported for WITHOUT ROWID table w");
  EXPECT_EQ(rows_text(db.table_rows("w")), "1|2");
}

}  // namespace
}  // namespace quorl::core::testing

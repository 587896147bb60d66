// A REAL column of a file another writer made may hold a whole real as an integer, its compact form. A
// SELECT reads it as the real; so must every other place that shows a stored row: RETURNING of DELETE and
// UPDATE, a trigger's OLD, the NEW of an UPDATE that leaves the column as it is (and the CHECK it must
// pass), and the existing row an UPSERT's DO UPDATE reads.
#include "statement_fixture.hpp"

namespace quorl::core::testing {
namespace {

// Rows 1 and 2 hold a = 2 and a = 3 as integers, written straight into the table's b-tree.
void make_rows(StatementDb& db) {
  db.exec_ok("CREATE TABLE t(id INTEGER PRIMARY KEY, a REAL CHECK (typeof(a) = 'real'), c);"
             "CREATE TABLE log(what, v)");
  db.put_row("t", 1, {N(), I(2), T("p")});
  db.put_row("t", 2, {N(), I(3), T("q")});
}

TEST(RealColumnRows, EveryReadOfAStoredRowGivesTheReal) {
  struct Case {
    const char* sql;
    const char* rows;  // of the statement; then the log
    const char* log;
  };
  const Case cases[] = {
      {"SELECT a, typeof(a) FROM t", "2.0r|'real'; 3.0r|'real'", ""},
      {"DELETE FROM t WHERE id = 1 RETURNING a, typeof(a)", "2.0r|'real'", ""},
      {"UPDATE t SET c = 'r' WHERE id = 2 RETURNING a, typeof(a), c", "3.0r|'real'|'r'", ""},
      {"UPDATE t SET c = a RETURNING typeof(c)", "'real'; 'real'", ""},
      {"CREATE TRIGGER u AFTER UPDATE ON t BEGIN INSERT INTO log VALUES ('old', old.a), ('new', new.a); END;"
       "UPDATE t SET c = 'z' WHERE id = 1",
       "", "1|'old'|2.0r; 2|'new'|2.0r"},
      {"CREATE TRIGGER d BEFORE DELETE ON t BEGIN INSERT INTO log VALUES ('old', old.a); END;"
       "DELETE FROM t WHERE id = 2",
       "", "1|'old'|3.0r"},
      {"INSERT INTO t VALUES (1, 9, 'x') ON CONFLICT(id) DO UPDATE SET c = typeof(a) || ' ' || a RETURNING a, c",
       "2.0r|'real 2.0'", ""},
  };
  for (const Case& k : cases) {
    StatementDb db;
    make_rows(db);
    ASSERT_EQ(rows_text(db.table_rows("t")), "1|NULL|2|'p'; 2|NULL|3|'q'");
    EXPECT_EQ(db.query(k.sql), k.rows) << k.sql;
    EXPECT_EQ(rows_text(db.table_rows("log")), k.log) << k.sql;
    EXPECT_EQ(db.check_integrity(), "ok") << k.sql;
  }
}

}  // namespace
}  // namespace quorl::core::testing

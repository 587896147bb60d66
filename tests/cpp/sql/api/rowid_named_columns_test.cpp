// A column named rowid, oid or _rowid_, as a file another program made may declare one (its dialect lets a
// column take a name of the rowid): the stored definition is read as it stands, the column answers to its
// name, and the rowid to the names the table leaves free (none where the columns take all three). Every
// table of such a file is read and written; a new definition still may not name a column rowid. The file
// is built here byte by byte (header, schema page, one leaf page per tree).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "handmade_file.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::connect;
using testing::query_text;
using testing::TempDir;
using namespace testing::handmade;

using I = std::int64_t;
using S = std::string;
const Field kNull = std::monostate{};

std::vector<SchemaObject> objects() {
  return {
      {"table", "t", "t", "CREATE TABLE t(rowid TEXT, a INTEGER)", kTableLeaf,
       {table_cell(1, {S("dup"), I(10)}), table_cell(2, {S("dup"), I(20)}), table_cell(3, {S("r3"), I(30)})}},
      {"index", "t_rowid", "t", "CREATE INDEX t_rowid ON t(rowid)", kIndexLeaf,
       {index_cell({S("dup"), I(1)}), index_cell({S("dup"), I(2)}), index_cell({S("r3"), I(3)})}},
      // The columns take every name of the rowid.
      {"table", "u", "u", "CREATE TABLE u(oid, _rowid_, \"ROWID\")", kTableLeaf,
       {table_cell(7, {S("o"), S("u"), S("r")})}},
      // An INTEGER PRIMARY KEY is the rowid: oid and rowid reach it, _rowid_ is the column.
      {"table", "w", "w", "CREATE TABLE w(k INTEGER PRIMARY KEY, _rowid_)", kTableLeaf,
       {table_cell(4, {kNull, S("x4")}), table_cell(5, {kNull, S("x5")})}},
      {"table", "plain", "plain", "CREATE TABLE plain(x)", kTableLeaf, {table_cell(1, {S("p")})}},
  };
}

class RowidNamedColumns : public ::testing::Test {
 protected:
  void SetUp() override { write_file(path, database(objects())); }
  std::shared_ptr<Connection> open() const {
    return connect(Database::open_file(std::make_shared<core::FileIo>(), path));
  }

  struct Step {
    const char* sql;
    const char* result;  // the rows, "" for none; an error by its text's start
  };
  static void run(Connection& c, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      const std::string got = query_text(c, s.sql);
      if (std::string(s.result).starts_with("error: ")) {
        EXPECT_TRUE(got.starts_with(s.result)) << s.sql << "\n" << got;
      } else {
        EXPECT_EQ(got, s.result) << s.sql;
      }
    }
  }

  TempDir dir;
  std::string path = dir.file("rowid.db");
};

TEST_F(RowidNamedColumns, EachNameReadsWhatTheTableLeavesIt) {
  auto c = open();
  run(*c, {
              {"SELECT rowid, oid, _rowid_, a FROM t ORDER BY a", "dup|1|1|10\ndup|2|2|20\nr3|3|3|30"},
              {"SELECT t.rowid, t.oid, main.t._rowid_ FROM t WHERE a = 30", "r3|3|3"},
              {"SELECT a FROM t WHERE oid = 2", "20"},
              {"SELECT count(*) FROM t WHERE rowid = 'dup'", "2"},
              {"SELECT a FROM t INDEXED BY t_rowid WHERE rowid = 'r3'", "30"},
              {"SELECT rowid, oid, _rowid_ FROM u", "r|o|u"},
              {"SELECT k, oid, rowid, _rowid_ FROM w ORDER BY k", "4|4|4|x4\n5|5|5|x5"},
              {"SELECT x FROM plain", "p"},
              {"SELECT name FROM pragma_table_info('t')", "rowid\na"},
              {"PRAGMA integrity_check", "ok"},
          });
}

// Writes take the same names: the column where a column has the name, the rowid by the others. A write
// that picks its rows by ORDER BY and LIMIT picks them by a name of the rowid no column takes (picked by
// the column, it changed every row holding the same value), and is refused where there is none.
TEST_F(RowidNamedColumns, WritesReachTheColumnAndTheRowid) {
  {
    auto c = open();
    run(*c, {
                {"INSERT INTO t(rowid, a) VALUES ('new', 40)", ""},
                {"SELECT oid, rowid FROM t WHERE a = 40", "4|new"},
                {"INSERT INTO t(oid, rowid, a) VALUES (10, 'ten', 100)", ""},
                {"UPDATE t SET rowid = 'upd' WHERE oid = 10", ""},
                {"UPDATE t SET oid = 11 WHERE rowid = 'upd'", ""},
                {"SELECT oid, rowid, a FROM t WHERE a >= 40 ORDER BY a", "4|new|40\n11|upd|100"},
                {"DELETE FROM t WHERE rowid = 'dup' ORDER BY a LIMIT 1", ""},
                {"UPDATE t SET a = a + 1 WHERE rowid IN ('dup', 'r3') ORDER BY a DESC LIMIT 1", ""},
                {"SELECT oid, rowid, a FROM t ORDER BY oid", "2|dup|20\n3|r3|31\n4|new|40\n11|upd|100"},
                {"SELECT a FROM t INDEXED BY t_rowid WHERE rowid = 'upd'", "100"},
                {"DELETE FROM u ORDER BY oid LIMIT 1",
                 "error: Parse error: ORDER BY with LIMIT needs a name of the rowid"},
                {"INSERT INTO u VALUES ('o2', 'u2', 'r2')", ""},
                {"SELECT rowid FROM u ORDER BY rowid", "r\nr2"},
                {"INSERT INTO w(_rowid_) VALUES ('x6')", ""},
                {"UPDATE w SET rowid = 9 WHERE _rowid_ = 'x6'", ""},
                {"SELECT k, _rowid_ FROM w ORDER BY k", "4|x4\n5|x5\n9|x6"},
                {"CREATE TABLE log(c, r)", ""},
                {"CREATE TRIGGER tl AFTER INSERT ON t BEGIN INSERT INTO log VALUES (NEW.rowid, NEW.oid); END", ""},
                {"INSERT INTO t(rowid, a) VALUES ('fired', 50)", ""},
                {"SELECT c, r FROM log", "fired|12"},
                {"INSERT INTO plain VALUES ('q')", ""},
            });
  }
  auto c = open();
  run(*c, {
              {"PRAGMA integrity_check", "ok"},
              {"SELECT oid, rowid, a FROM t ORDER BY oid", "2|dup|20\n3|r3|31\n4|new|40\n11|upd|100\n12|fired|50"},
              {"SELECT oid, _rowid_, rowid FROM u ORDER BY oid", "o|u|r\no2|u2|r2"},
              {"SELECT x FROM plain ORDER BY x", "p\nq"},
          });
}

// The definitions change as others do. A new column may not take the name rowid (CREATE TABLE, ADD COLUMN,
// RENAME COLUMN), as a new table's may not: oid and _rowid_ are free. A table made from a query takes the
// names of its result, rowid among them, and reads back as such a file does.
TEST_F(RowidNamedColumns, DefinitionsChangeAsOthersDo) {
  {
    auto c = open();
    run(*c, {
                {"CREATE TABLE f(a, rowid)", "error: cannot use reserved word: ROWID"},
                {"ALTER TABLE plain ADD COLUMN ROWID", "error: cannot use reserved word: ROWID"},
                {"ALTER TABLE plain RENAME COLUMN x TO \"rowid\"", "error: cannot use reserved word: ROWID"},
                {"CREATE TABLE f(oid, _rowid_)", ""},
                {"ALTER TABLE t RENAME TO t2", ""},
                {"ALTER TABLE t2 ADD COLUMN b DEFAULT 'b'", ""},
                {"SELECT rowid, oid, b FROM t2 WHERE a = 20", "dup|2|b"},
                {"ALTER TABLE u RENAME COLUMN rowid TO r", ""},
                {"SELECT rowid, r FROM u", "7|r"},
                {"CREATE TABLE made AS SELECT rowid, oid AS n, a FROM t2 WHERE a < 30", ""},
                {"ALTER TABLE t2 RENAME COLUMN rowid TO label", ""},
                {"SELECT rowid, label FROM t2 WHERE a = 20", "2|dup"},
            });
  }
  auto c = open();
  run(*c, {
              {"SELECT rowid, oid, n, a FROM made ORDER BY a", "dup|1|1|10\ndup|2|2|20"},
              {"SELECT sql FROM sqlite_schema WHERE name = 't_rowid'", "CREATE INDEX t_rowid ON t2 (label)"},
              {"PRAGMA integrity_check", "ok"},
          });
}

}  // namespace
}  // namespace quorl

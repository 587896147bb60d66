// An index of a WITHOUT ROWID table, as a database made elsewhere may bring one (this engine creates none):
// each entry holds the indexed columns and then the table's PRIMARY KEY, which leads the loop to the row.
// The fixture is made here from what the engine writes: an index of a rowid table whose INTEGER PRIMARY
// KEY holds the same values has the same entries (x, then the key), so its schema row is renamed in the
// file's bytes onto the WITHOUT ROWID table that holds the same rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::connect;
using testing::query_text;
using testing::TempDir;

// Replaces the one occurrence of `from` in the file by `to`, of the same length.
void patch_once(const std::string& path, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  ASSERT_EQ(bytes.find(from, at + 1), std::string::npos) << from;
  bytes.replace(at, from.size(), to);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The plan of a query, as EXPLAIN QUERY PLAN leaves it on the connection.
std::string plan_of(Connection& c, const std::string& sql) {
  auto r = c.query("EXPLAIN QUERY PLAN " + sql);
  if (!r.ok()) return "error: " + r.error().to_string();
  return c.take_query_plan();
}

class WithoutRowidIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      auto c = open();
      const char* rows = "VALUES (1, 'k', 'one'), (2, 'b', 'two'), (3, 'k', 'three'), (4, 'm', 'four'), "
                         "(5, NULL, 'five'), (6, 'c', 'six')";
      for (const std::string sql :
           {std::string("CREATE TABLE w(a INTEGER PRIMARY KEY, x TEXT, y) WITHOUT ROWID"),
            std::string("CREATE TABLE v(a INTEGER PRIMARY KEY, x TEXT, y)"), std::string("CREATE INDEX v_x ON v(x)"),
            "INSERT INTO w " + std::string(rows), "INSERT INTO v " + std::string(rows)}) {
        ASSERT_EQ(query_text(*c, sql), "") << sql;
      }
      ASSERT_EQ(query_text(*c, "PRAGMA wal_checkpoint").rfind("error", 0), std::string::npos);
    }
    // Checkpointed: the file holds every page, and the log is no longer needed.
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path + suffix);
    // The schema row's type, name and table name lie side by side in its record, as does its text.
    patch_once(path, "indexv_xv", "indexw_xw");
    patch_once(path, "CREATE INDEX v_x ON v (x)", "CREATE INDEX w_x ON w (x)");
  }

  std::shared_ptr<Connection> open() const {
    return connect(Database::open_file(std::make_shared<core::FileIo>(), path));
  }

  TempDir dir;
  std::string path = dir.file("w.db");
};

TEST_F(WithoutRowidIndex, SeeksLeadToTheRowByItsKey) {
  auto c = open();
  EXPECT_EQ(query_text(*c, "SELECT name FROM sqlite_schema WHERE tbl_name = 'w' ORDER BY name"), "w\nw_x");
  const struct {
    const char* sql;
    const char* plan;
    const char* rows;
  } cases[] = {
      {"SELECT a, y FROM w WHERE x = 'k'", "SEARCH w USING INDEX w_x (x=?)", "1|one\n3|three"},
      {"SELECT a, y FROM w WHERE x > 'b' AND x <= 'k'", "SEARCH w USING INDEX w_x (x>? AND x<=?)",
       "6|six\n1|one\n3|three"},
      {"SELECT y FROM w WHERE x IN ('m', 'c', 'zz')", "SEARCH w USING INDEX w_x (x=?)", "six\nfour"},
      {"SELECT x FROM w WHERE x < 'k'", "SEARCH w USING INDEX w_x (x<?)", "b\nc"},
      {"SELECT count(*) FROM w WHERE x = 'nothing'", "SEARCH w USING INDEX w_x (x=?)", "0"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(plan_of(*c, k.sql), std::string("QUERY PLAN\n`--") + k.plan + "\n") << k.sql;
    EXPECT_EQ(query_text(*c, k.sql), k.rows) << k.sql;
  }
  // The rows a scan gives ("+x" is no column a seek could use).
  EXPECT_EQ(query_text(*c, "SELECT group_concat(y) FROM (SELECT y FROM w WHERE +x = 'k' ORDER BY a)"), "one,three");
  // A join reaches w through the index by each outer row.
  EXPECT_EQ(query_text(*c, "SELECT group_concat(t.n || ':' || w.y, ' ') FROM (SELECT 1 AS n, 'k' AS k UNION ALL "
                           "SELECT 2, 'm') AS t JOIN w ON w.x = t.k"),
            "1:one 1:three 2:four");
}

}  // namespace
}  // namespace quorl

// A list read by the handle's shorter way (CrsDatabase::read_list) gives the rows the plain query gives,
// value for value and kind for kind: on every whole list the identification index is built from, and on a
// small table with a column of each declared type whose values the compatibility layer reads by that type
// (dates, times, timestamps, UUIDs) beside plain ones, with bound values and without.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/crs_database.hpp"
#include "db/identification_index.hpp"
#include "db_fixture.hpp"

namespace meridra::db {
namespace {

void expect_same_rows(const CrsDatabase& db, const std::string& sql,
                      const std::vector<strellum::SqlValue>& params = {}) {
  engine::OpResult<SqlRows> plain = db.query(sql, params), listed = db.read_list(sql, params);
  ASSERT_TRUE(plain.ok()) << sql;
  ASSERT_TRUE(listed.ok()) << sql;
  ASSERT_EQ(listed->size(), plain->size()) << sql;
  for (std::size_t i = 0; i < plain->size(); ++i) {
    ASSERT_EQ((*listed)[i].size(), (*plain)[i].size()) << sql << " row " << i;
    for (std::size_t j = 0; j < (*plain)[i].size(); ++j) {
      EXPECT_EQ((*listed)[i][j].debug(), (*plain)[i][j].debug()) << sql << " row " << i << " column " << j;
    }
  }
}

TEST(ListReading, EveryListOfTheIdentificationIndexReadsAsTheQueryDoes) {
  auto db = CrsDatabase::open();
  ASSERT_TRUE(db.ok());
  for (const std::string& sql : IdentificationIndex::statements()) expect_same_rows(**db, sql);
}

TEST(ListReading, ColumnsOfEveryDeclaredTypeReadAsTheQueryDoes) {
  auto db = testing::database_of({
      "CREATE TABLE t (d DATE, dt DATETIME, ts TIMESTAMP, tm TIME, u UUID, ub uuid, n INTEGER, x REAL, s TEXT, "
      "b BLOB, bare)",
      "INSERT INTO t VALUES ('2024-02-29', '2024-02-29 10:11:12', '2024-02-29T10:11:12.5', '10:11:12', "
      "'123e4567-e89b-12d3-a456-426614174000', x'123e4567e89b12d3a456426614174000', 5, 2.5, 'text', x'0102', 7)",
      "INSERT INTO t VALUES (19782, 1, 2, 3, 'not a uuid', x'01', '6', '2.5', 12, NULL, 'word')",
      "INSERT INTO t VALUES ('not a date', 'no', 'no', 'no', NULL, NULL, NULL, NULL, NULL, 'text', 1.5)",
  });
  expect_same_rows(*db, "SELECT * FROM t");
  expect_same_rows(*db, "SELECT s, n + 1, d, upper(s), u FROM t");
  // Bound values, as a list of codes is asked.
  using strellum::SqlValue;
  namespace sv = strellum::sql_value;
  expect_same_rows(*db, "SELECT d, n, s FROM t WHERE n IN ($1, $2) OR s = $3",
                   {SqlValue{sv::I64{5}}, SqlValue{sv::I64{6}}, SqlValue{sv::Text{"word"}}});
  EXPECT_FALSE(db->read_list("SELECT n FROM t WHERE n = $2", std::vector<SqlValue>{SqlValue{sv::I64{5}}}).ok());
  // A text the engine refuses fails both ways alike.
  EXPECT_FALSE(db->read_list("SELECT nothing FROM nowhere").ok());
}

}  // namespace
}  // namespace meridra::db

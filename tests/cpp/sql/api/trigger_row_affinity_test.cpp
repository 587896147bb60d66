// A trigger's NEW and OLD hold the row as it is stored: NEW.c the value the row will hold (the column's
// affinity applied to what was assigned), OLD.c the value it held, in BEFORE and AFTER triggers of INSERT,
// UPDATE, an UPSERT's DO UPDATE and DELETE alike. Every value of a table of texts, integers, reals and
// blobs is assigned to columns of every affinity, and what each trigger saw is held to the row read back
// NOT INDEXED.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::query_text;

const char* const kColumns[] = {"i", "r", "n", "x", "b"};

// The values of `row` (NEW or OLD, or a table name) with their types, one text.
std::string shown(const std::string& row) {
  std::string out;
  for (const char* column : kColumns) {
    const std::string c = row + "." + column;
    out += (out.empty() ? "" : " || ',' || ") + ("quote(" + c + ") || ':' || typeof(" + c + ")");
  }
  return out;
}

// The stored row `id`, shown as the triggers show it.
std::string stored(Connection& c, int id) {
  return query_text(c, "SELECT " + shown("t") + " FROM t NOT INDEXED WHERE id = " + std::to_string(id));
}

// What the trigger `name` logged for row `id` (its last firing), NEW or OLD.
std::string logged(Connection& c, const std::string& name, int id) {
  return query_text(c, "SELECT v FROM log WHERE ev = '" + name + "' AND id = " + std::to_string(id) +
                           " ORDER BY rowid DESC LIMIT 1");
}

TEST(TriggerRowAffinity, NewAndOldHoldTheRowAsStored) {
  const std::vector<std::string> values = {"'6'",     "6",    "6.0",  "'6.0'", "'6e0'", "' 6 '", "'abc'",
                                           "x'36'",   "NULL", "-0.0", "1e20",  "'9223372036854775808'",
                                           "'0x10'"};
  for (const std::string& v : values) {
    SCOPED_TRACE(v);
    auto c = testing::memory_connection();
    std::vector<std::string> schema = {
        "CREATE TABLE t(id INTEGER PRIMARY KEY, i INTEGER, r REAL, n NUMERIC, x TEXT, b BLOB)",
        "CREATE TABLE log(ev, id, v)",
    };
    struct Trigger {
      const char* name;
      const char* when;
      const char* row;
    };
    for (const Trigger& tr : {Trigger{"bi", "BEFORE INSERT", "NEW"}, Trigger{"ai", "AFTER INSERT", "NEW"},
                              Trigger{"bu", "BEFORE UPDATE", "NEW"}, Trigger{"au", "AFTER UPDATE", "NEW"},
                              Trigger{"bo", "BEFORE UPDATE", "OLD"}, Trigger{"ao", "AFTER UPDATE", "OLD"},
                              Trigger{"bd", "BEFORE DELETE", "OLD"}, Trigger{"ad", "AFTER DELETE", "OLD"}}) {
      schema.push_back(std::string("CREATE TRIGGER ") + tr.name + " " + tr.when +
                       " ON t BEGIN INSERT INTO log VALUES ('" + tr.name + "', " + tr.row + ".id, " + shown(tr.row) +
                       "); END");
    }
    for (const std::string& sql : schema) ASSERT_EQ(query_text(*c, sql), "") << sql;
    const std::string all = "i = " + v + ", r = " + v + ", n = " + v + ", x = " + v + ", b = " + v;

    // INSERT of the values: NEW as stored, before and after.
    ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (1, " + v + ", " + v + ", " + v + ", " + v + ", " + v + ")"), "");
    const std::string row1 = stored(*c, 1);
    EXPECT_EQ(logged(*c, "bi", 1), row1);
    EXPECT_EQ(logged(*c, "ai", 1), row1);

    // UPDATE assigning the values: NEW as stored after, OLD as stored before.
    ASSERT_EQ(query_text(*c, "INSERT INTO t(id) VALUES (2)"), "");
    const std::string empty = stored(*c, 2);
    ASSERT_EQ(query_text(*c, "UPDATE t SET " + all + " WHERE id = 2"), "");
    const std::string row2 = stored(*c, 2);
    EXPECT_EQ(logged(*c, "bu", 2), row2);
    EXPECT_EQ(logged(*c, "au", 2), row2);
    EXPECT_EQ(logged(*c, "bo", 2), empty);
    EXPECT_EQ(logged(*c, "ao", 2), empty);

    // An UPSERT's DO UPDATE assigning them, from the proposed row and as written.
    ASSERT_EQ(query_text(*c, "INSERT INTO t(id) VALUES (3)"), "");
    ASSERT_EQ(query_text(*c, "INSERT INTO t(id, i, r, n, x, b) VALUES (3, " + v + ", " + v + ", " + v + ", " + v +
                                 ", " + v + ") ON CONFLICT(id) DO UPDATE SET i = excluded.i, r = excluded.r, " +
                                 "n = excluded.n, x = " + v + ", b = " + v),
              "");
    const std::string row3 = stored(*c, 3);
    EXPECT_EQ(logged(*c, "bu", 3), row3);
    EXPECT_EQ(logged(*c, "au", 3), row3);
    EXPECT_EQ(logged(*c, "bo", 3), empty);

    // An UPDATE leaving the columns alone: NEW and OLD are the stored row.
    ASSERT_EQ(query_text(*c, "UPDATE t SET id = id WHERE id = 1"), "");
    EXPECT_EQ(stored(*c, 1), row1);
    EXPECT_EQ(logged(*c, "bu", 1), row1);
    EXPECT_EQ(logged(*c, "bo", 1), row1);

    // DELETE: OLD as stored.
    ASSERT_EQ(query_text(*c, "DELETE FROM t WHERE id = 1"), "");
    EXPECT_EQ(logged(*c, "bd", 1), row1);
    EXPECT_EQ(logged(*c, "ad", 1), row1);
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  }
}

}  // namespace
}  // namespace quorl

// A statement stepping over a table while the same connection writes that table between its steps, as
// a caller's "process and delete" loop does. Deleting or updating the row just returned, or one returned
// before, leaves the walk going on to the next row it would have returned; rows deleted ahead of it may
// or may not turn up, never twice; nothing reads as corrupt. Every walk (by rowid, through an index in
// both orders, covering or not, of a WITHOUT ROWID table, through a sorter) meets every write, over a few
// rows and over enough rows with long values that the writes rebuild the pages under the walk. Each case
// ends with integrity_check and with the table read NOT INDEXED against a copy to which the same writes
// were made one at a time, after the walk. A write undone beside a walk leaves it where it was too.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::query_text;

// A walk, with {t} standing for the table it reads; its first column is the row's id. Whether it walks
// the ids and the k values downwards tells where a row must move to be behind it.
struct Walk {
  const char* sql;
  const char* table;
  bool ids_down = false;
  bool k_down = false;
};

const Walk kWalks[] = {
    {"SELECT id, v FROM {t}", "t"},
    {"SELECT id, v FROM {t} ORDER BY id DESC", "t", true},
    {"SELECT id, v FROM {t} INDEXED BY t_k WHERE k >= 0", "t"},
    {"SELECT id, k FROM {t} INDEXED BY t_k WHERE k >= 0", "t"},
    {"SELECT id, v FROM {t} INDEXED BY t_k WHERE k >= 0 ORDER BY k DESC", "t", true, true},
    // t_kd orders k downwards, and the rowids of one k upwards.
    {"SELECT id, v FROM {t} INDEXED BY t_kd WHERE k >= 0", "t", false, true},
    {"SELECT id, v FROM {t} INDEXED BY t_kd WHERE k >= 0 ORDER BY k", "t", true, false},
    {"SELECT id, v FROM {t}", "w"},
    {"SELECT id, v FROM {t} ORDER BY id DESC", "w", true},
    {"SELECT id, v FROM {t} ORDER BY v", "t"},
};

// A write run after each row with ?1 the row's id, ?2 the id of the row returned before it (or of the
// row itself, for the first), ?3 and ?4 the ids of the two rows the walk would return next (or of the
// row itself, at the end). {id_behind} and {k_behind} are an id and a k behind the walk, {new_id} an id
// behind it that no row has.
struct Write {
  const char* sql;
  // Deletes rows ahead of the walk, which may then not turn up.
  bool ahead = false;
};

const Write kWrites[] = {
    {"DELETE FROM {t} WHERE id = ?1"},
    {"UPDATE {t} SET v = v || zeroblob(97) WHERE id = ?1"},
    {"UPDATE {t} SET v = substr(v, 1, 3) WHERE id = ?1"},
    {"UPDATE {t} SET k = {k_behind} WHERE id = ?1"},
    {"UPDATE {t} SET id = {id_behind} WHERE id = ?1"},
    {"DELETE FROM {t} WHERE id = ?2"},
    {"DELETE FROM {t} WHERE id IN (?3, ?4) AND id != ?1", true},
    {"INSERT INTO {t} VALUES ({new_id}, -1, x'00', x'00')"},
};

// `sql` with {name} replaced by `value` throughout.
std::string with(std::string sql, const std::string& name, const std::string& value) {
  const std::string mark = "{" + name + "}";
  for (std::size_t at = sql.find(mark); at != std::string::npos; at = sql.find(mark)) {
    sql.replace(at, mark.size(), value);
  }
  return sql;
}

std::string with_table(const std::string& sql, const std::string& table) { return with(sql, "t", table); }

// Tables t (with two indexes, one descending) and w (WITHOUT ROWID) of `rows` rows, and their copy c
// (TEMP, without index). k is scattered over the ids; pad, long enough for `rows` to fill many pages of
// the table and of t_kd, is never written.
void make_tables(Connection& c, int rows, int width) {
  for (const char* sql : {
           "CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER, v BLOB, pad BLOB)",
           "CREATE INDEX t_k ON t(k)",
           "CREATE INDEX t_kd ON t(k DESC, pad)",
           "CREATE TABLE w(id INTEGER PRIMARY KEY, k INTEGER, v BLOB, pad BLOB) WITHOUT ROWID",
           "CREATE TEMP TABLE c(id INTEGER PRIMARY KEY, k INTEGER, v BLOB, pad BLOB)",
       }) {
    ASSERT_EQ(query_text(c, sql), "") << sql;
  }
  std::string values;
  for (int id = 1; id <= rows; ++id) {
    // 10007 is prime and larger than any row count here: k takes each value once.
    const int k = static_cast<int>((static_cast<long long>(id) * 7919) % 10007);
    values += (values.empty() ? "" : ", ") + std::string("(") + std::to_string(id) + ", " + std::to_string(k) +
              ", randomblob(8), randomblob(" + std::to_string(width) + "))";
  }
  ASSERT_EQ(query_text(c, "INSERT INTO t VALUES " + values), "");
  ASSERT_EQ(query_text(c, "INSERT INTO w SELECT * FROM t"), "");
}

// The rows of table {t} as they stand, read without its indexes.
constexpr char kRowsNow[] = "SELECT id, k, hex(v), hex(pad) FROM {t} NOT INDEXED ORDER BY id";

// The next row's id of the walk (its first column), or "done", or "error: ...".
std::string next_id(Statement& s) {
  const std::string row = testing::step_text(s);
  return row.starts_with("error: ") ? row : row.substr(0, row.find('|'));
}

std::string run_write(Statement& w, const std::vector<std::int64_t>& ids) {
  w.reset();
  for (std::size_t i = 0; i < ids.size(); ++i) w.bind_at(i + 1, core::Value::integer(ids[i]));
  auto rows = testing::rows_of(w);
  return rows.ok() ? "" : "error: " + rows.error().to_string();
}

// The ids the walk gives with nothing written beside it.
std::vector<std::int64_t> plain_walk(Connection& c, const std::string& sql) {
  auto s = c.prepare(sql);
  EXPECT_TRUE(s.ok());
  std::vector<std::int64_t> ids;
  for (std::string id = next_id(**s); id != "done"; id = next_id(**s)) {
    if (id.starts_with("error")) {
      ADD_FAILURE() << id;
      break;
    }
    ids.push_back(std::stoll(id));
  }
  return ids;
}

void walk_beside(const Walk& walk, const Write& write, int rows, int width) {
  const std::string table = walk.table;
  const std::string walk_sql = with_table(walk.sql, table);
  const std::string write_form =
      with(with(with(write.sql, "id_behind", walk.ids_down ? "id + 1000000" : "-id"), "k_behind",
                walk.k_down ? "k + 1000000" : "-k - 1"),
           "new_id", walk.ids_down ? "?1 + 2000000" : "-?1 - 2000000");
  const std::string write_sql = with_table(write_form, table);
  SCOPED_TRACE(walk_sql + " beside " + write_sql + " over " + std::to_string(rows) + " rows");
  auto c = testing::memory_connection();
  ASSERT_NO_FATAL_FAILURE(make_tables(*c, rows, width));
  ASSERT_EQ(query_text(*c, "INSERT INTO c SELECT * FROM " + table), "");
  const std::vector<std::int64_t> order = plain_walk(*c, walk_sql);
  ASSERT_EQ(order.size(), static_cast<std::size_t>(rows));

  auto reader = c->prepare(walk_sql);
  auto writer = c->prepare(write_sql);
  ASSERT_TRUE(reader.ok() && writer.ok());
  std::vector<std::int64_t> seen;
  // The writes made, to be made again on the copy one at a time.
  std::vector<std::vector<std::int64_t>> made;
  std::set<std::int64_t> deleted_ahead;
  for (std::string id = next_id(**reader); id != "done"; id = next_id(**reader)) {
    ASSERT_FALSE(id.starts_with("error")) << id << " after " << seen.size() << " rows";
    const std::int64_t row = std::stoll(id);
    ASSERT_LT(seen.size(), order.size()) << "the walk does not end: " << ::testing::PrintToString(seen);
    // Where the row stands in the plain walk: the rows after it are the ones the walk would return next.
    const auto at = std::find(order.begin(), order.end(), row);
    ASSERT_NE(at, order.end()) << row << " is no row of the table";
    std::vector<std::int64_t> next;
    for (auto n = at + 1; n != order.end() && next.size() < 2; ++n) {
      if (!deleted_ahead.count(*n)) next.push_back(*n);
    }
    while (next.size() < 2) next.push_back(row);
    const std::int64_t before = seen.empty() ? row : seen.back();
    seen.push_back(row);
    made.push_back({row, before, next[0], next[1]});
    ASSERT_EQ(run_write(**writer, made.back()), "");
    if (write.ahead) deleted_ahead.insert(next.begin(), next.end());
  }
  // The rows in the walk's order, each once; those deleted ahead of it may be missing.
  std::vector<std::int64_t> expected;
  for (std::int64_t id : order) {
    if (!write.ahead || std::count(seen.begin(), seen.end(), id)) expected.push_back(id);
  }
  EXPECT_EQ(seen, expected);
  for (std::int64_t id : order) {
    if (!deleted_ahead.count(id)) {
      EXPECT_EQ(std::count(seen.begin(), seen.end(), id), 1) << id;
    }
  }
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");

  auto copy = c->prepare(with_table(write_form, "c"));
  ASSERT_TRUE(copy.ok());
  for (const auto& ids : made) ASSERT_EQ(run_write(**copy, ids), "");
  EXPECT_EQ(query_text(*c, with_table(kRowsNow, table)), query_text(*c, with_table(kRowsNow, "c")));
}

TEST(WalkBesideWrites, AWalkGoesOnWhereItWasWhateverTheConnectionWritesBesideIt) {
  for (const auto& [rows, width] : {std::pair{6, 8}, std::pair{1000, 300}}) {
    for (const Walk& walk : kWalks) {
      for (const Write& write : kWrites) {
        walk_beside(walk, write, rows, width);
      }
    }
  }
}

// A write undone beside the walk after it changed the tree (a statement that fails on its last row, a
// ROLLBACK TO a savepoint taken before it) leaves the walk where it was and the table as it was.
TEST(WalkBesideWrites, AWriteUndoneBesideTheWalkLeavesItWhereItWas) {
  struct Undone {
    std::vector<const char*> before;
    const char* write;
    std::vector<const char*> after;
  };
  const Undone kUndone[] = {
      {{},
       "INSERT INTO t SELECT id + 100000, k, v, pad FROM t WHERE id BETWEEN ?1 AND ?1 + 40 "
       "UNION ALL SELECT ?1, 0, x'', x''",
       {}},
      {{"SAVEPOINT sp"}, "DELETE FROM t WHERE id BETWEEN ?1 - 20 AND ?1 + 20", {"ROLLBACK TO sp", "RELEASE sp"}},
  };
  for (const char* walk_sql : {"SELECT id FROM t", "SELECT id FROM t INDEXED BY t_k WHERE k >= 0"}) {
    for (const Undone& undone : kUndone) {
      SCOPED_TRACE(std::string(walk_sql) + " beside " + undone.write);
      auto c = testing::memory_connection();
      ASSERT_NO_FATAL_FAILURE(make_tables(*c, 1000, 300));
      ASSERT_EQ(query_text(*c, "INSERT INTO c SELECT * FROM t"), "");
      const std::vector<std::int64_t> order = plain_walk(*c, walk_sql);
      auto reader = c->prepare(walk_sql);
      auto writer = c->prepare(undone.write);
      ASSERT_TRUE(reader.ok() && writer.ok());
      std::vector<std::int64_t> seen;
      for (std::string id = next_id(**reader); id != "done"; id = next_id(**reader)) {
        ASSERT_FALSE(id.starts_with("error")) << id << " after " << seen.size() << " rows";
        ASSERT_LT(seen.size(), order.size()) << "the walk does not end";
        seen.push_back(std::stoll(id));
        for (const char* sql : undone.before) ASSERT_EQ(query_text(*c, sql), "") << sql;
        const std::string written = run_write(**writer, {seen.back()});
        if (undone.after.empty()) {
          ASSERT_TRUE(written.starts_with("error: ")) << written;
        }
        for (const char* sql : undone.after) ASSERT_EQ(query_text(*c, sql), "") << sql;
      }
      EXPECT_EQ(seen, order);
      EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
      EXPECT_EQ(query_text(*c, with_table(kRowsNow, "t")), query_text(*c, with_table(kRowsNow, "c")));
    }
  }
}

}  // namespace
}  // namespace quorl

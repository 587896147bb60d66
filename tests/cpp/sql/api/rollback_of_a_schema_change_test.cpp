// A rollback that takes back a schema change made inside a transaction (ROLLBACK TO a savepoint taken
// before it, or ROLLBACK): the trees the change made are gone and those its drops moved (with auto-vacuum)
// are back at their roots, so a statement of the same connection that began reading one since, or that was
// prepared against the schema the rollback took back, would read pages of no tree or of another one; and
// the schema versions count up again from the earlier one, so the next change brings back the version such
// a statement was prepared for, over other tables. Such a statement ends with an error, never with another
// table's rows; the one whose table the rollback kept reads it whole. The tables hold rows told apart by
// their first letter, so a row read from the wrong tree shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::query_text;
using testing::rest_of;

// a, b and l, 600 rows each; a row of table x is (id, 'X<id>...'). With auto-vacuum, l's root is the
// last, and a drop of a moves it into a's place.
void make_tables(Connection& c, bool auto_vacuum) {
  if (auto_vacuum) {
    ASSERT_EQ(query_text(c, "PRAGMA auto_vacuum = FULL"), "");
  }
  for (const char* table : {"a", "b", "l"}) {
    ASSERT_EQ(query_text(c, std::string("CREATE TABLE ") + table + "(id INTEGER PRIMARY KEY, v TEXT)"), "");
  }
  std::string values;
  for (int id = 1; id <= 600; ++id) values += std::string(values.empty() ? "" : ", ") + "(" + std::to_string(id) + ")";
  for (const char* table : {"a", "b", "l"}) {
    const std::string letter(1, static_cast<char>(table[0] - 'a' + 'A'));
    ASSERT_EQ(query_text(c, std::string("INSERT INTO ") + table + " SELECT column1, '" + letter +
                                "' || column1 || hex(zeroblob(30)) FROM (VALUES " + values + ")"),
              "");
  }
}

// Rows 1..n of a table of letter `letter`, as the statements below read them.
std::vector<std::string> rows_of(char letter, int from, int to) {
  std::vector<std::string> rows;
  for (int id = from; id <= to; ++id) rows.push_back(std::to_string(id) + "|" + letter);
  return rows;
}

const char kRead[] = "SELECT id, substr(v, 1, 1) FROM ";

// The statement begins reading a tree that the schema change inside the savepoint made, or moved; the
// rollback takes the change back, and a later change of the same transaction makes a tree that may take
// the freed pages. The statement either stops with an error or reads exactly the rows of the table it
// named, as the rollback left it.
TEST(RollbackOfASchemaChange, AStatementReadingATreeTheRollbackTookBackStops) {
  struct Case {
    const char* name;
    bool auto_vacuum;
    const char* change;  // made after SAVEPOINT s
    const char* reads;   // the table the open statement reads
    const char* undo;
    bool table_kept;     // the table read exists after the undo (its rows are then the right answer)
  };
  const Case kCases[] = {
      {"made in the savepoint", false, "CREATE TABLE n AS SELECT id, 'N' || v AS v FROM b", "n", "ROLLBACK TO s",
       false},
      {"moved by a drop in the savepoint", true, "DROP TABLE a", "l", "ROLLBACK TO s", true},
      {"made in the transaction", false, "CREATE TABLE n AS SELECT id, 'N' || v AS v FROM b", "n", "ROLLBACK",
       false},
      {"moved by a drop in the transaction", true, "DROP TABLE a", "l", "ROLLBACK", true},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(std::string(k.name) + ", " + k.undo);
    auto c = testing::memory_connection();
    ASSERT_NO_FATAL_FAILURE(make_tables(*c, k.auto_vacuum));
    ASSERT_EQ(query_text(*c, "BEGIN"), "");
    ASSERT_EQ(query_text(*c, "SAVEPOINT s"), "");
    ASSERT_EQ(query_text(*c, k.change), "");
    auto s = c->prepare(std::string(kRead) + k.reads);
    ASSERT_TRUE(s.ok());
    std::vector<std::string> seen;
    for (int i = 0; i < 100; ++i) seen.push_back(testing::step_text(**s));
    const char letter = static_cast<char>(k.reads[0] - 'a' + 'A');
    ASSERT_EQ(seen, rows_of(letter, 1, 100));
    ASSERT_EQ(query_text(*c, k.undo), "");
    if (std::string(k.undo) == "ROLLBACK") {
      ASSERT_EQ(query_text(*c, "BEGIN"), "");
    }
    ASSERT_EQ(query_text(*c, "CREATE TABLE m AS SELECT id, 'M' || v AS v FROM b"), "");
    const std::vector<std::string> rest = rest_of(**s);
    if (!rest.empty() && rest.back().starts_with("error: ")) {
      for (std::size_t i = 0; i + 1 < rest.size(); ++i) EXPECT_EQ(rest[i], rows_of(letter, 101, 600)[i]);
    } else {
      EXPECT_TRUE(k.table_kept) << "read on after its table was taken back: " << rest.size() << " rows"
                                << (rest.empty() ? "" : ", the first " + rest.front());
      EXPECT_EQ(rest, rows_of(letter, 101, 600));
    }
    s->reset();
    ASSERT_EQ(query_text(*c, "COMMIT"), "");
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(query_text(*c, "SELECT count(*), min(substr(v, 1, 1)), max(substr(v, 1, 1)) FROM m"), "600|M|M");
  }
}

// A statement prepared against the schema inside the transaction, not yet stepped (or stepped and reset),
// meets a schema at the same version after the rollback (ROLLBACK TO, ROLLBACK, or a conflict under OR
// ROLLBACK): the one of another table made since. It is refused as a statement of another schema;
// prepared again, it finds no table of its name.
TEST(RollbackOfASchemaChange, AStatementPreparedBeforeTheRollbackIsOfAnotherSchema) {
  const std::string conflict = "INSERT OR ROLLBACK INTO b VALUES (1, 'again')";
  for (const std::string undo : {"ROLLBACK TO s", "ROLLBACK", conflict.c_str()}) {
    for (const bool stepped : {false, true}) {
      SCOPED_TRACE(undo + (stepped ? ", stepped and reset" : ", not stepped"));
      auto c = testing::memory_connection();
      ASSERT_NO_FATAL_FAILURE(make_tables(*c, false));
      ASSERT_EQ(query_text(*c, "BEGIN"), "");
      ASSERT_EQ(query_text(*c, "SAVEPOINT s"), "");
      ASSERT_EQ(query_text(*c, "CREATE TABLE n(id INTEGER PRIMARY KEY, v TEXT)"), "");
      ASSERT_EQ(query_text(*c, "INSERT INTO n SELECT id, 'N' || v FROM b"), "");
      auto s = c->prepare(std::string(kRead) + "n");
      ASSERT_TRUE(s.ok());
      if (stepped) {
        ASSERT_EQ(testing::step_text(**s), "1|N");
        (*s)->reset();
      }
      const std::string version = query_text(*c, "PRAGMA schema_version");
      if (undo == conflict) {
        ASSERT_EQ(query_text(*c, undo), "error: Runtime error: UNIQUE constraint failed: b.id (19)");
      } else {
        ASSERT_EQ(query_text(*c, undo), "");
      }
      if (undo != "ROLLBACK TO s") {
        ASSERT_EQ(query_text(*c, "BEGIN"), "");
      }
      // Another table, of other columns, at the version the statement was prepared for.
      ASSERT_EQ(query_text(*c, "CREATE TABLE m(v TEXT, id INTEGER)"), "");
      ASSERT_EQ(query_text(*c, "INSERT INTO m SELECT 'M' || v, id FROM b"), "");
      ASSERT_EQ(query_text(*c, "PRAGMA schema_version"), version);
      const std::vector<std::string> rows = rest_of(**s);
      ASSERT_EQ(rows.size(), 1u) << rows.front();
      EXPECT_EQ(rows.front(), "error: database schema has changed");
      EXPECT_EQ(query_text(*c, std::string(kRead) + "n"), "error: Parse error: Table n not found");
      ASSERT_EQ(query_text(*c, "COMMIT"), "");
      EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
    }
  }
}

// The schema the rollback kept: a statement prepared before the savepoint, and one begun before the
// transaction, read their tables whole, each prepared anew where the rollback took a change back.
TEST(RollbackOfASchemaChange, ARollbackThatTookNoSchemaChangeBackLeavesStatementsAlone) {
  auto c = testing::memory_connection();
  ASSERT_NO_FATAL_FAILURE(make_tables(*c, false));
  auto outside = c->prepare(std::string(kRead) + "a");
  ASSERT_TRUE(outside.ok());
  std::vector<std::string> seen;
  for (int i = 0; i < 100; ++i) seen.push_back(testing::step_text(**outside));
  ASSERT_EQ(query_text(*c, "BEGIN"), "");
  auto prepared = c->prepare(std::string(kRead) + "l");
  ASSERT_TRUE(prepared.ok());
  ASSERT_EQ(query_text(*c, "SAVEPOINT s"), "");
  ASSERT_EQ(query_text(*c, "DELETE FROM b WHERE id > 10"), "");
  ASSERT_EQ(query_text(*c, "ROLLBACK TO s"), "");
  EXPECT_EQ(rest_of(**prepared), rows_of('L', 1, 600));
  ASSERT_EQ(query_text(*c, "COMMIT"), "");
  EXPECT_EQ(rest_of(**outside, seen), rows_of('A', 1, 600));
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM b"), "600");
}

}  // namespace
}  // namespace quorl

// A statement refused inside a transaction (BEGIN ... COMMIT, SAVEPOINT ... RELEASE) changes nothing: not
// a schema row, not a page of a tree, not the connection's schema, whatever point it was refused at. The
// transaction goes on, its later writes (into the table a refused drop named, into a table whose index a
// drop would have moved, into a table made after the refusal that could take freed pages) land where they
// belong, and it commits the state a twin that never ran the refused statement commits. Each case ends
// with integrity_check and a comparison of everything the database holds with the twin's, on the
// connection and, for a file, read again by a connection of its own.
//
// The drops first: a DROP TABLE or DROP INDEX refused because another statement of the same connection
// reads a tree it would free or, with auto-vacuum, move, in main, in an attached file and in the
// temporary database. Then the sweep of every other statement that can be refused after its first write.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::query_text;
using testing::rest_of;

std::shared_ptr<Connection> open_file(const std::string& path) {
  auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
  EXPECT_EQ(query_text(*c, "PRAGMA synchronous = OFF"), "");
  return c;
}

// `text` with every "{q}" replaced by the database's name.
std::string in_database(std::string text, const std::string& q) {
  for (std::size_t at = text.find("{q}"); at != std::string::npos; at = text.find("{q}", at + q.size())) {
    text.replace(at, 3, q);
  }
  return text;
}

void run(Connection& c, const std::string& sql) { ASSERT_EQ(query_text(c, sql), "") << sql; }

// The database the tables live in, and how a connection reaches it.
struct Where {
  const char* name;
  const char* q;  // the qualifier of its objects
};
const Where kMain{"main", "main"};
const Where kAttached{"an attached file", "aux"};
const Where kTemp{"the temporary database", "temp"};

// t1 with its index t1_k, d, whose x repeats, and z with its index zi, whose root is the last: with
// auto-vacuum, a drop of t1 or t1_k moves zi (and then z) into the freed places. nums holds the numbers 1
// to 400 that the statements draw their rows from.
void make_tables(Connection& c, const std::string& q, bool auto_vacuum) {
  if (auto_vacuum) run(c, "PRAGMA auto_vacuum = FULL");
  std::string numbers;
  for (int i = 1; i <= 400; ++i) numbers += (i > 1 ? ", (" : "(") + std::to_string(i) + ")";
  run(c, in_database("CREATE TABLE {q}.nums(value INTEGER PRIMARY KEY)", q));
  run(c, in_database("INSERT INTO {q}.nums VALUES " + numbers, q));
  for (const char* sql : {"CREATE TABLE {q}.t1(id INTEGER PRIMARY KEY, k INTEGER, v TEXT)",
                          "CREATE INDEX {q}.t1_k ON t1(k)", "CREATE TABLE {q}.d(x INTEGER, y TEXT)",
                          "CREATE TABLE {q}.z(a INTEGER, b TEXT)", "CREATE INDEX {q}.zi ON z(a)",
                          "INSERT INTO {q}.t1 SELECT value, value * 7919 % 1009, printf('t1-%d-', value) || "
                          "hex(zeroblob(20)) FROM {q}.nums",
                          "INSERT INTO {q}.z SELECT value * 3, 'z' || value FROM {q}.nums WHERE value <= 300",
                          "INSERT INTO {q}.d SELECT value % 40, 'd' || value FROM {q}.nums WHERE value <= 120"}) {
    run(c, in_database(sql, q));
  }
}

// A connection on the files under `dir` with the tables made in `where`: main's file, an attached file
// (made beforehand by a connection of its own, in its mode), or the connection's temporary database.
std::shared_ptr<Connection> connection_with_tables(const std::filesystem::path& dir, const Where& where,
                                                   bool auto_vacuum) {
  std::filesystem::create_directories(dir);
  const std::string aux = (dir / "aux.db").string();
  if (&where == &kAttached) {
    auto maker = open_file(aux);
    make_tables(*maker, "main", auto_vacuum);
  }
  auto c = open_file((dir / "main.db").string());
  if (&where == &kMain) make_tables(*c, "main", auto_vacuum);
  if (&where == &kTemp) make_tables(*c, "temp", auto_vacuum);
  if (&where == &kAttached) EXPECT_EQ(query_text(*c, "ATTACH '" + aux + "' AS aux"), "");
  return c;
}

// The connection on the files of `dir` again, from scratch.
std::shared_ptr<Connection> reopened(const std::filesystem::path& dir, const Where& where) {
  auto c = open_file((dir / "main.db").string());
  if (&where == &kAttached) EXPECT_EQ(query_text(*c, "ATTACH '" + (dir / "aux.db").string() + "' AS aux"), "");
  return c;
}

// Everything the database holds, as the connection reads it: the schema rows (root pages too), and the
// rows of each table walked over the table and over each of its indexes.
std::string contents(Connection& c, const std::string& q) {
  std::string out;
  for (const char* sql : {"SELECT type, name, tbl_name, rootpage, sql FROM {q}.sqlite_schema ORDER BY type, name",
                          "SELECT * FROM {q}.t1", "SELECT id, k FROM {q}.t1 INDEXED BY t1_k WHERE k >= 0",
                          "SELECT rowid, * FROM {q}.z", "SELECT rowid, a, b FROM {q}.z INDEXED BY zi WHERE a >= 0",
                          "SELECT rowid, * FROM {q}.d", "SELECT * FROM {q}.n"}) {
    out += std::string("-- ") + sql + "\n" + query_text(c, in_database(sql, q)) + "\n";
  }
  return out;
}

// The writes of the transaction after the refusal: into the table a drop named, into z (whose index a
// drop would have moved), and into a table made in the transaction, which takes the pages a drop freed.
const char* const kLaterWrites[] = {
    "INSERT INTO {q}.t1(k, v) SELECT value, 'later-' || value FROM {q}.nums WHERE value <= 150",
    "INSERT INTO {q}.z SELECT -value, 'later z' || value FROM {q}.nums WHERE value <= 50",
    "CREATE TABLE {q}.n(a INTEGER PRIMARY KEY, b TEXT)",
    "INSERT INTO {q}.n SELECT value, hex(zeroblob(40)) FROM {q}.nums WHERE value <= 200",
    "UPDATE {q}.t1 SET v = v || '+' WHERE id % 5 = 0",
};

struct Wrap {
  const char* begin;
  const char* end;
};
const Wrap kWraps[] = {{"BEGIN", "COMMIT"}, {"SAVEPOINT s", "RELEASE s"}};

// One refused statement inside `wrap`, with `open` (when given) stepped part of the way before; `refusal`
// checks the error text.
struct Refusal {
  const Where& where;
  bool auto_vacuum;
  const Wrap& wrap;
  std::string statement;
  std::string open;
  std::function<void(const std::string&)> refusal;
};

void refused_in_transaction(const Refusal& r) {
  const std::string q = r.where.q;
  SCOPED_TRACE(r.statement + (r.open.empty() ? "" : " beside " + r.open) + " inside " + r.wrap.begin + ", in " +
               r.where.name + (r.auto_vacuum ? ", auto-vacuum" : ""));
  testing::TempDir dir;
  // The twin runs the same transaction without the open statement and the refused one.
  static std::map<std::string, std::string> twins;
  std::string& expected = twins[std::string(r.where.name) + (r.auto_vacuum ? "+" : "-") + r.wrap.begin];
  if (expected.empty()) {
    auto twin = connection_with_tables(dir.path / "twin", r.where, r.auto_vacuum);
    run(*twin, r.wrap.begin);
    for (const char* sql : kLaterWrites) run(*twin, in_database(sql, q));
    run(*twin, r.wrap.end);
    ASSERT_EQ(query_text(*twin, "PRAGMA " + q + ".integrity_check"), "ok");
    expected = contents(*twin, q);
  }

  auto c = connection_with_tables(dir.path / "live", r.where, r.auto_vacuum);
  const std::string before = contents(*c, q);
  std::unique_ptr<Statement> s;
  std::vector<std::string> all_rows;
  std::vector<std::string> seen;
  if (!r.open.empty()) {
    auto plain = c->prepare(r.open);
    ASSERT_TRUE(plain.ok());
    all_rows = rest_of(**plain);
    auto opened = c->prepare(r.open);
    ASSERT_TRUE(opened.ok());
    s = std::move(*opened);
    for (int i = 0; i < 100; ++i) seen.push_back(testing::step_text(*s));
  }

  run(*c, r.wrap.begin);
  const std::string refused = query_text(*c, r.statement);
  ASSERT_TRUE(refused.starts_with("error: ")) << refused;
  r.refusal(refused);
  // Nothing changed, in the file or in the connection's schema.
  EXPECT_EQ(contents(*c, q), before);
  // The statement reads on, every row once; then the transaction goes on and ends.
  if (s) EXPECT_EQ(rest_of(*s, seen), all_rows);
  for (const char* sql : kLaterWrites) run(*c, in_database(sql, q));
  run(*c, r.wrap.end);
  EXPECT_EQ(query_text(*c, "PRAGMA " + q + ".integrity_check"), "ok");
  EXPECT_EQ(contents(*c, q), expected);
  s.reset();
  if (&r.where != &kTemp) {
    // The files hold the same, read by a connection of their own.
    c = reopened(dir.path / "live", r.where);
    EXPECT_EQ(query_text(*c, "PRAGMA " + q + ".integrity_check"), "ok");
    EXPECT_EQ(contents(*c, q), expected);
  }
}

struct DropCase {
  const char* drop;
  const char* open;       // the statement stepped part of the way when the drop comes
  const char* named;      // the tree the refusal names
  bool auto_vacuum_only;  // refused only because the drop would move the tree the statement reads
};
const DropCase kDrops[] = {
    {"DROP TABLE {q}.t1", "SELECT id, k, v FROM {q}.t1", "table t1", false},
    {"DROP TABLE {q}.t1", "SELECT id, k FROM {q}.t1 INDEXED BY t1_k WHERE k >= 0", "index t1_k", false},
    {"DROP INDEX {q}.t1_k", "SELECT id, k FROM {q}.t1 INDEXED BY t1_k WHERE k >= 0", "index t1_k", false},
    {"DROP TABLE {q}.t1", "SELECT a, b FROM {q}.z INDEXED BY zi WHERE a >= 0", "index zi", true},
    {"DROP INDEX {q}.t1_k", "SELECT a, b FROM {q}.z INDEXED BY zi WHERE a >= 0", "index zi", true},
};

TEST(RefusedInTransaction, ADropBesideAnOpenStatementChangesNothingAndIsMadeOnceTheStatementIsDone) {
  for (const Where* where : {&kMain, &kAttached, &kTemp}) {
    for (bool auto_vacuum : {false, true}) {
      // The temporary database has no auto-vacuum mode of its own (its pragma sets main's).
      if (auto_vacuum && where == &kTemp) continue;
      for (const Wrap& wrap : kWraps) {
        for (const DropCase& k : kDrops) {
          if (k.auto_vacuum_only && !auto_vacuum) continue;
          const std::string q = where->q;
          refused_in_transaction(Refusal{*where, auto_vacuum, wrap, in_database(k.drop, q), in_database(k.open, q),
                                         [&](const std::string& refused) {
                                           EXPECT_TRUE(refused.starts_with(
                                               "error: Locking error: database table is locked: "))
                                               << refused;
                                           EXPECT_NE(refused.find(k.named), std::string::npos) << refused;
                                           EXPECT_NE(refused.find("finish or reset that statement"),
                                                     std::string::npos)
                                               << refused;
                                         }});
        }
      }
    }
  }
}

// Once the statement that reads is done (stepped to its end, or reset), the refused drop goes through.
TEST(RefusedInTransaction, TheRefusedDropIsMadeOnceTheReadingStatementIsDone) {
  for (const Where* where : {&kMain, &kAttached, &kTemp}) {
    for (const DropCase& k : kDrops) {
      const bool auto_vacuum = k.auto_vacuum_only;
      if (auto_vacuum && where == &kTemp) continue;
      const std::string q = where->q;
      SCOPED_TRACE(in_database(k.drop, q) + " beside " + in_database(k.open, q) + ", in " + where->name);
      testing::TempDir dir;
      auto c = connection_with_tables(dir.path, *where, auto_vacuum);
      auto s = c->prepare(in_database(k.open, q));
      ASSERT_TRUE(s.ok());
      ASSERT_FALSE(testing::step_text(**s).starts_with("error"));
      run(*c, "BEGIN");
      EXPECT_TRUE(query_text(*c, in_database(k.drop, q)).starts_with("error: Locking error: "));
      (*s)->reset();
      EXPECT_EQ(query_text(*c, in_database(k.drop, q)), "");
      run(*c, "COMMIT");
      EXPECT_EQ(query_text(*c, "PRAGMA " + q + ".integrity_check"), "ok");
    }
  }
}

// Every other statement that can be refused after its first write: a unique index over repeated values,
// a table made by a query that fails part way, a column whose CHECK the stored rows fail, a column drop
// beside a reader of its table, and the writes whose expressions fail part way; and those refused before
// they begin, which change nothing either.
TEST(RefusedInTransaction, EveryRefusedStatementChangesNothing) {
  struct Case {
    const char* statement;
    const char* open;  // stepped part of the way first, when given
    const char* error;
    bool before_it_begins;  // refused by its translation: in main alone
  };
  const Case kCases[] = {
      {"CREATE UNIQUE INDEX {q}.du ON d(x)", nullptr, "UNIQUE constraint failed", false},
      {"CREATE TABLE {q}.made AS SELECT id, json(CASE WHEN id = 250 THEN '{bad' ELSE id END) AS j FROM {q}.t1",
       nullptr, "malformed JSON", false},
      {"ALTER TABLE {q}.t1 ADD COLUMN c INTEGER DEFAULT 0 CHECK (c > 0)", nullptr, "CHECK constraint failed", false},
      {"ALTER TABLE {q}.t1 DROP COLUMN v", "SELECT id, k, v FROM {q}.t1", "database table is locked", false},
      {"DROP TABLE {q}.z", "SELECT a FROM {q}.z", "database table is locked", false},
      {"INSERT INTO {q}.t1(k, v) SELECT id, json(CASE WHEN id = 250 THEN '{bad' ELSE id END) FROM {q}.t1", nullptr,
       "malformed JSON", false},
      {"UPDATE {q}.t1 SET v = json(CASE WHEN id = 250 THEN '{bad' ELSE id END)", nullptr, "malformed JSON", false},
      {"DELETE FROM {q}.t1 WHERE json(CASE WHEN id = 250 THEN '{bad' ELSE id END) IS NOT NULL", nullptr,
       "malformed JSON", false},
      {"CREATE TABLE {q}.t1(x)", nullptr, "already exists", true},
      {"CREATE INDEX {q}.t1_k ON t1(v)", nullptr, "already exists", true},
      {"ALTER TABLE {q}.t1 RENAME TO z", nullptr, "already another table", true},
      {"DROP VIEW {q}.nosuch", nullptr, "no such view", true},
      {"DROP TRIGGER {q}.nosuch", nullptr, "no such trigger", true},
      {"VACUUM", nullptr, "VACUUM", true},
  };
  for (const Where* where : {&kMain, &kAttached, &kTemp}) {
    for (bool auto_vacuum : {false, true}) {
      if (auto_vacuum && where == &kTemp) continue;
      for (const Wrap& wrap : kWraps) {
        for (const Case& k : kCases) {
          if (k.before_it_begins && (where != &kMain || auto_vacuum)) continue;
          const std::string q = where->q;
          refused_in_transaction(Refusal{*where, auto_vacuum, wrap, in_database(k.statement, q),
                                         k.open ? in_database(k.open, q) : std::string(),
                                         [&](const std::string& refused) {
                                           EXPECT_NE(refused.find(k.error), std::string::npos) << refused;
                                         }});
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorl

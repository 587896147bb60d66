// Names of stored objects across the temporary database, main and an attached one. A view or trigger
// stored in main or an attached database is read as every other connection reads it: in its own database,
// never through this connection's TEMP namesakes; it may name no other database. CREATE INDEX, DROP VIEW
// and CREATE TRIGGER find the object they work on by its table's (or its own) database, whatever the other
// databases hold of the name. Named cases first; then generated scripts of namesakes in the three
// databases, each statement's result and what it leaves compared with what a new connection gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::query_rows;
using testing::query_text;

// A connection on `main` with `aux` attached as aux.
std::shared_ptr<Connection> open_with_aux(const std::string& main, const std::string& aux) {
  auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), main));
  // What is compared needs no file synced: the test keeps its pace.
  (void)query_text(*c, "PRAGMA synchronous = OFF");
  const std::string attached = query_text(*c, "ATTACH '" + aux + "' AS aux");
  if (!attached.empty()) throw std::runtime_error(attached);
  return c;
}

// The rows of a query sorted, one line each, or its error: the same rows read by another plan compare equal.
std::string sorted_text(Connection& c, const std::string& sql) {
  auto rows = query_rows(c, sql);
  if (!rows.ok()) return "error: " + rows.error().to_string();
  std::sort(rows->begin(), rows->end());
  std::string out;
  for (const std::string& row : *rows) out += row + "\n";
  return out;
}

// What a connection reads of main and aux: each database's schema rows, and the rows and columns of each
// of its tables and views.
std::string outside_temp(Connection& c) {
  std::string out;
  for (const std::string db : {"main", "aux"}) {
    out += db + ":\n" + sorted_text(c, "SELECT type, name, tbl_name, sql FROM " + db + ".sqlite_schema");
    auto names = query_rows(c, "SELECT name FROM " + db + ".sqlite_schema WHERE type IN ('table', 'view')");
    if (!names.ok()) return out + "error: " + names.error().to_string();
    std::sort(names->begin(), names->end());
    for (const std::string& name : *names) {
      const std::string object = db + ".\"" + name + "\"";
      out += object + ":\n" + sorted_text(c, "SELECT * FROM " + object) +
             query_text(c, "PRAGMA " + db + ".table_info(\"" + name + "\")") + "\n";
    }
  }
  return out;
}

struct Files {
  testing::TempDir dir;
  std::string main = dir.file("main.db");
  std::string aux = dir.file("aux.db");
};

struct Asked {
  const char* sql;
  const char* rows;
  bool here_only = false;  // a change, or a read of this connection's TEMP objects: not asked of a new one
};

struct NamedCase {
  const char* what;
  std::vector<const char*> made;  // on the connection that holds the TEMP objects; each succeeds
  std::vector<Asked> asked;       // in order, of that connection and (unless here_only) of a new one
};

const NamedCase kNamedCases[] = {
    {"a main view reads main's table though a TEMP table of the name hides it",
     {"CREATE TABLE ta(x)", "INSERT INTO ta VALUES ('main row')", "CREATE VIEW va AS SELECT * FROM ta",
      "CREATE TEMP TABLE ta(y)", "INSERT INTO temp.ta VALUES ('temp row')"},
     {{"SELECT * FROM main.va", "main row"},
      {"SELECT * FROM va", "main row"},
      {"SELECT (SELECT x FROM va)", "main row"},
      {"SELECT name FROM pragma_table_info('va')", "x"},
      {"PRAGMA main.table_info(va)", "0|x||0||0"}}},
    {"the subqueries, common table expressions and views of a view are read in its database",
     {"CREATE TABLE t(a)", "INSERT INTO t VALUES (1), (2)", "CREATE VIEW inner_v AS SELECT a FROM t",
      "CREATE VIEW outer_v AS SELECT (SELECT count(*) FROM t) AS n, (SELECT max(a) FROM inner_v) AS m "
      "FROM t WHERE a IN (SELECT a FROM t) AND EXISTS (SELECT 1 FROM inner_v)",
      "CREATE VIEW cte_v AS WITH x(a) AS (SELECT 'cte') SELECT a FROM x UNION ALL SELECT a FROM t",
      "CREATE VIEW cte_sub_v AS SELECT a, (WITH x(c) AS (SELECT 'sub') SELECT c FROM x) FROM t",
      "CREATE TEMP TABLE t(a)", "INSERT INTO temp.t VALUES (10), (20), (30)", "CREATE TEMP TABLE x(a)",
      "CREATE TEMP VIEW inner_v AS SELECT 99 AS a"},
     {{"SELECT * FROM outer_v", "2|2\n2|2"},
      {"SELECT * FROM cte_v", "cte\n1\n2"},
      {"SELECT * FROM cte_sub_v", "1|sub\n2|sub"},
      {"SELECT * FROM temp.inner_v", "99", true}}},
    {"a TEMP view reads as this connection does, a main view it reads as main does",
     {"CREATE TABLE t(a)", "INSERT INTO t VALUES ('main')", "CREATE VIEW mv AS SELECT a FROM t",
      "CREATE TEMP TABLE t(a)", "INSERT INTO temp.t VALUES ('temp')",
      "CREATE TEMP VIEW tv AS SELECT t.a, mv.a FROM t, mv"},
     {{"SELECT * FROM tv", "temp|main", true}}},
    {"an attached database's view reads that database alone",
     {"CREATE TABLE aux.t(a)", "INSERT INTO aux.t VALUES ('aux')", "CREATE TABLE main.t(a)",
      "INSERT INTO main.t VALUES ('main')", "CREATE TABLE main.only_main(a)", "CREATE VIEW aux.v AS SELECT a FROM t",
      "CREATE VIEW aux.w AS SELECT a FROM only_main", "CREATE TEMP TABLE t(a)", "INSERT INTO temp.t VALUES ('temp')"},
     {{"SELECT * FROM aux.v", "aux"},
      {"SELECT * FROM aux.w", "error: Parse error: Table only_main not found"}}},
    {"a main view over a table only TEMP holds fails here as in every other connection",
     {"CREATE TEMP TABLE x(a)", "INSERT INTO temp.x VALUES (1)", "CREATE VIEW vx AS SELECT a FROM x"},
     {{"SELECT * FROM main.vx", "error: Parse error: Table x not found"},
      {"SELECT type, name FROM main.sqlite_schema", "view|vx"}}},
    {"a view or trigger stored in main or aux names no other database; an unqualified view naming TEMP is TEMP",
     {"CREATE TABLE t(a)", "CREATE TABLE log(a)", "CREATE TABLE aux.y(a)", "CREATE TEMP TABLE x(a)",
      "INSERT INTO temp.x VALUES (5)"},
     {{"CREATE VIEW main.v2 AS SELECT * FROM temp.x", "error: Parse error: view v2 cannot reference objects in "
                                                      "database temp", true},
      {"CREATE VIEW aux.v3 AS SELECT a FROM t WHERE a IN (SELECT a FROM main.t)",
       "error: Parse error: view v3 cannot reference objects in database main", true},
      {"CREATE VIEW v4 AS SELECT (SELECT count(*) FROM aux.y)", "error: Parse error: view v4 cannot reference "
                                                                "objects in database aux", true},
      {"CREATE VIEW aux.v6 AS SELECT a FROM aux.y", "", true},
      {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO log SELECT a FROM temp.x; END",
       "error: Parse error: trigger tr cannot reference objects in database temp", true},
      {"CREATE VIEW v5 AS SELECT a FROM x WHERE a IN (SELECT a FROM temp.x)", "", true},
      {"SELECT type, name FROM temp.sqlite_schema WHERE type = 'view'", "view|v5", true},
      {"SELECT * FROM v5", "5", true},
      {"SELECT type, name FROM main.sqlite_schema ORDER BY name", "table|log\ntable|t"},
      {"SELECT type, name FROM aux.sqlite_schema ORDER BY name", "view|v6\ntable|y"}}},
    {"CREATE INDEX finds its table, then the name in the table's database alone",
     {"CREATE TABLE m(r)", "CREATE TABLE aux.a(r)", "CREATE INDEX aux.j ON a(r)", "CREATE TABLE users(email)",
      "CREATE TEMP TABLE tu(email)", "CREATE INDEX temp.users_email ON tu(email)",
      "CREATE UNIQUE INDEX aux.users_email ON a(r)"},
     {{"CREATE INDEX j ON m(r)", "", true},
      {"CREATE UNIQUE INDEX IF NOT EXISTS users_email ON users(email)", "", true},
      {"CREATE UNIQUE INDEX IF NOT EXISTS users_email ON users(email)", "", true},
      {"CREATE INDEX users_email ON users(email)", "error: Parse error: index with name 'users_email' already exists.",
       true},
      {"INSERT INTO users VALUES ('a'), ('a')", "error: Runtime error: UNIQUE constraint failed: users.email (19)",
       true},
      {"SELECT type, name, tbl_name FROM main.sqlite_schema WHERE type = 'index'",
       "index|j|m\nindex|users_email|users"},
      {"SELECT count(*) FROM users", "0"}}},
    {"DROP VIEW and CREATE TRIGGER beside a TEMP index of the view's name work on main's view",
     {"CREATE TABLE t(a)", "CREATE VIEW v AS SELECT a FROM t", "CREATE VIEW w AS SELECT a FROM t",
      "CREATE TEMP TABLE tt(a)", "CREATE INDEX temp.v ON tt(a)", "CREATE INDEX temp.w ON tt(a)"},
     {{"DROP VIEW v", "", true},
      {"CREATE TRIGGER wi INSTEAD OF INSERT ON w BEGIN INSERT INTO t VALUES (new.a); END", "", true},
      {"SELECT type, name, tbl_name FROM main.sqlite_schema ORDER BY name", "table|t|t\nview|w|w\ntrigger|wi|w"},
      {"SELECT type, name FROM temp.sqlite_schema ORDER BY name", "table|tt\nindex|v\nindex|w", true}}},
    {"an INSERT that reads its target through a view reads the rows as they stood",
     {"CREATE TABLE u(x)", "INSERT INTO u VALUES (1), (2)", "CREATE VIEW v AS SELECT x FROM u",
      "CREATE TEMP VIEW u AS SELECT 5 AS x"},
     {{"INSERT INTO main.u SELECT x FROM main.v", "", true}, {"SELECT x FROM main.u", "1\n2\n1\n2"}}},
    {"ALTER TABLE of aux's table leaves main's view of a name only aux holds, which never read it",
     {"CREATE TABLE aux.t(a, b)", "CREATE VIEW main.v AS SELECT b FROM t"},
     {{"ALTER TABLE aux.t DROP COLUMN b", "", true},
      {"SELECT sql FROM main.sqlite_schema", "CREATE VIEW main.v AS SELECT b FROM t"},
      {"SELECT * FROM main.v", "error: Parse error: Table t not found"}}},
};

TEST(NamesAcrossDatabases, NamedCases) {
  for (const NamedCase& named : kNamedCases) {
    SCOPED_TRACE(named.what);
    Files files;
    auto c = open_with_aux(files.main, files.aux);
    for (const char* sql : named.made) ASSERT_EQ(query_text(*c, sql), "") << sql;
    for (const Asked& asked : named.asked) {
      EXPECT_EQ(query_text(*c, asked.sql), asked.rows) << asked.sql;
      if (asked.here_only) continue;
      auto other = open_with_aux(files.main, files.aux);
      EXPECT_EQ(query_text(*other, asked.sql), asked.rows) << asked.sql << " (a new connection)";
    }
  }
}

// Where a generated statement is run besides this connection, on a copy of the files kept in step by
// those statements alone, each run by a new connection there: its result must be the same.
enum class Reach {
  Here,       // its meaning hangs on this connection's TEMP objects: run here alone
  Elsewhere,  // it names its database, or names only what TEMP does not hold: also run with aux attached
  MainAlone,  // it reads and changes main alone: also run on main without aux, which it must not reach
};

// A generated script over a few names shared by tables, views, indexes and triggers of the temporary
// database, main and aux. Each database has a table log, which the triggers of main and aux write; TEMP
// triggers write tlog, which TEMP alone holds.
class NamesakeMaker {
 public:
  explicit NamesakeMaker(unsigned seed) : random_(seed) {}

  struct Step {
    std::string sql;
    Reach reach = Reach::Here;
  };

  Step next(Connection& c) {
    const std::string n = name();
    const std::string m = name();
    const std::string db = pick(3) == 0 ? "aux" : "main";
    // A statement that names main alone reaches main alone.
    const Reach named = db == "main" ? Reach::MainAlone : Reach::Elsewhere;
    const std::string if_not_exists = pick(3) == 0 ? "IF NOT EXISTS " : "";
    const std::string unique = pick(3) == 0 ? "UNIQUE " : "";
    static const char* kKinds[] = {"TABLE", "VIEW", "INDEX", "TRIGGER"};
    const std::string kind = kKinds[pick(4)];
    // Mostly what the database holds, so that most statements do more than fail.
    const std::string table = held(c, db, "table", n);
    const std::string temp_table = held(c, "temp", "table", n);
    const std::string dropped = held(c, db, to_lower(kind), kind == "TRIGGER" ? trigger() : n);
    const std::string temp_dropped = held(c, "temp", to_lower(kind), kind == "TRIGGER" ? trigger() : n);
    switch (pick(32)) {
      case 0:
      case 1:
      case 2: return {"CREATE TABLE " + db + "." + free_name(c, db) + "(a, b)", named};
      case 3:
      case 4: {
        const std::string view = free_name(c, db);
        return {"CREATE VIEW " + db + "." + view + " AS " + body(pick(4) == 0 ? &temp_table : nullptr), named};
      }
      case 5: {
        // Main's view, or TEMP's where the SELECT names a TEMP table.
        const bool temp = pick(6) == 0;
        const std::string view = free_name(c, temp ? "temp" : "main");
        return {"CREATE VIEW " + view + " AS " + body(temp ? &temp_table : nullptr),
                temp ? Reach::Here : Reach::MainAlone};
      }
      case 6: return {"CREATE " + unique + "INDEX " + if_not_exists + db + "." + index_name() + " ON " + table + "(a)",
                      named};
      case 7: {
        // On the table an unqualified name finds (TEMP's first, then main's, then aux's), mostly under the
        // name of an index another database holds.
        const std::string on = held(c, "main", "table", m);
        const std::string index = held(c, pick(2) ? "aux" : "temp", "index", index_name());
        return {"CREATE " + unique + "INDEX " + if_not_exists + index + " ON " + on + "(b)",
                unqualified(c, on, false)};
      }
      case 8:
        return {"CREATE TRIGGER " + db + "." + trigger() + " AFTER INSERT ON " + table + " BEGIN INSERT INTO " +
                    (pick(2) ? "log" : m) + " SELECT new.a || '>', (SELECT count(*) FROM " + read_name() + "); END",
                named};
      case 9: {
        const std::string view = held(c, "main", "view", n);
        return {"CREATE TRIGGER " + trigger() + " INSTEAD OF INSERT ON " + view + " BEGIN INSERT INTO log VALUES " +
                    "(new.a, new.b); END",
                unqualified(c, view, false)};
      }
      case 10:
      case 11:
      case 12: return {"INSERT INTO " + db + "." + table + " VALUES " + row(db, table), named};
      case 13: return {"INSERT INTO " + db + "." + table + " SELECT a, b FROM " + db + "." + m + " LIMIT 3", named};
      case 14:
      case 15: return {"DROP " + kind + " " + (pick(3) == 0 ? "IF EXISTS " : "") + db + "." + dropped, named};
      case 16: {
        const std::string view = held(c, "main", "view", n);
        return {"DROP VIEW " + view, unqualified(c, view, false)};
      }
      case 17: {
        const std::string index = held(c, pick(3) ? db : "temp", "index", index_name());
        return {"DROP INDEX " + index, unqualified(c, index, true)};
      }
      case 18:
      case 19:
      case 20: return {"SELECT * FROM " + db + "." + read_name(), named};
      case 21: return {"PRAGMA " + db + ".table_info(" + n + ")", named};
      // This connection's TEMP objects: tables of the columns main's have, or of others.
      case 22:
      case 23: return {"CREATE TEMP TABLE " + free_name(c, "temp") + (pick(4) == 0 ? "(y, z)" : "(a, b)"), Reach::Here};
      case 24: return {"CREATE TEMP VIEW " + free_name(c, "temp") + " AS " + body(nullptr), Reach::Here};
      case 25:
      case 26: return {"INSERT INTO temp." + temp_table + " VALUES " + row("temp", temp_table), Reach::Here};
      case 27: return {"INSERT INTO temp.log VALUES " + row("temp", "log"), Reach::Here};
      case 28:
        // A TEMP trigger on a table of main or aux, writing only what TEMP alone holds.
        return {"CREATE TEMP TRIGGER " + trigger() + " AFTER INSERT ON " + db + "." + table +
                    " BEGIN INSERT INTO tlog VALUES (new.a); END",
                Reach::Here};
      case 29:
        // Half the time under the name of a view of main, on the table TEMP always holds.
        if (pick(2)) return {"CREATE INDEX temp." + held(c, "main", "view", n) + " ON tlog(a)", Reach::Here};
        return {"CREATE " + unique + "INDEX temp." + index_name() + " ON " + temp_table + "(a)", Reach::Here};
      default: return {"DROP " + kind + " temp." + temp_dropped, Reach::Here};
    }
  }

 private:
  static constexpr const char* kNames[] = {"n1", "n2", "n3", "n4"};
  static constexpr const char* kIndexes[] = {"i1", "i2"};
  static constexpr const char* kTriggers[] = {"g1", "g2"};

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string name() { return kNames[pick(4)]; }
  // An index's name: mostly one of its own, else one of the names the tables and views share.
  std::string index_name() { return pick(4) ? kIndexes[pick(2)] : name(); }
  // A name a query reads: one of the shared names, or log.
  std::string read_name() { return pick(5) == 0 ? "log" : name(); }
  std::string trigger() { return kTriggers[pick(2)]; }
  std::string row(const std::string& db, const std::string& table) {
    return "('" + db + "." + table + "#" + std::to_string(++rows_) + "', " + std::to_string(pick(3)) + ")";
  }
  static std::string to_lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return text;
  }

  // One of the objects of the type the database holds (of the shared names and log), three times in four,
  // else `otherwise`.
  std::string held(Connection& c, const std::string& db, const std::string& type, const std::string& otherwise) {
    auto names = query_rows(c, "SELECT name FROM " + db + ".sqlite_schema WHERE type = '" + type +
                                   "' AND name NOT IN ('tlog') AND name NOT LIKE 'sqlite%' ORDER BY name");
    if (!names.ok() || names->empty() || pick(4) == 0) return otherwise;
    return (*names)[static_cast<std::size_t>(pick(static_cast<int>(names->size())))];
  }

  // Half the time a shared name the database gives nothing yet (when there is one), else any.
  std::string free_name(Connection& c, const std::string& db) {
    std::vector<std::string> free;
    for (const char* candidate : kNames) {
      if (!holds(c, db, candidate, false) && !holds(c, db, candidate, true)) free.emplace_back(candidate);
    }
    if (free.empty() || pick(2)) return name();
    return free[static_cast<std::size_t>(pick(static_cast<int>(free.size())))];
  }

  static bool holds(Connection& c, const std::string& db, const std::string& name, bool index) {
    const std::string types = index ? "('index')" : "('table', 'view')";
    return query_text(c, "SELECT count(*) FROM " + db + ".sqlite_schema WHERE type IN " + types + " AND name = '" +
                             name + "'") != "0";
  }

  // Where a statement that finds its object by an unqualified name (a table or view, or an `index`) is
  // run: here alone where TEMP holds one of the name, which it finds first; main alone where main does.
  static Reach unqualified(Connection& c, const std::string& name, bool index) {
    if (holds(c, "temp", name, index)) return Reach::Here;
    return holds(c, "main", name, index) ? Reach::MainAlone : Reach::Elsewhere;
  }

  // A view's SELECT over unqualified names (a common table expression of a shared name once in a while, in
  // its FROM clause or in a subquery of its expressions), with a subquery or a join; or one of `temp_table`
  // by the temporary database's qualifier.
  std::string body(const std::string* temp_table) {
    const std::string n = read_name();
    const std::string m = read_name();
    if (temp_table) return "SELECT a, b FROM log WHERE b IN (SELECT b FROM temp." + *temp_table + ")";
    switch (pick(7)) {
      case 0: return "SELECT a, (SELECT count(*) FROM " + m + ") AS b FROM " + n;
      case 1: return "SELECT a, b FROM " + n + " WHERE b IN (SELECT b FROM " + m + ")";
      case 2: {
        const std::string cte = name();
        return "WITH " + cte + "(a, b) AS (SELECT 'cte', 0) SELECT a, b FROM " + cte +
               " UNION ALL SELECT a, b FROM " + n;
      }
      case 3: return "SELECT x.a, y.b FROM " + n + " AS x JOIN " + m + " AS y ON x.b = y.b";
      case 4: {
        const std::string cte = name();
        return "SELECT a, (WITH " + cte + "(c) AS (SELECT count(*) FROM " + m + ") SELECT c FROM " + cte +
               ") AS b FROM " + n;
      }
      default: return "SELECT a, b FROM " + n;
    }
  }

  std::mt19937 random_;
  int rows_ = 0;
};

// The result of a statement as the comparison reads it: a read's rows sorted (two plans may give them in
// two orders), anything else as it comes.
std::string result_of(Connection& c, const std::string& sql) {
  if (sql.starts_with("SELECT") || sql.starts_with("PRAGMA")) return sorted_text(c, sql);
  return query_text(c, sql);
}

TEST(NamesAcrossDatabases, GeneratedNamesakesReadAsANewConnectionReadsThem) {
  int elsewhere = 0;
  int main_alone = 0;
  int refused = 0;
  for (unsigned seed = 1; seed <= 5; ++seed) {
    Files here;
    Files copy;
    auto c = open_with_aux(here.main, here.aux);
    // Holds the copy's files open between the new connections, as `c` holds the others.
    auto copy_held = open_with_aux(copy.main, copy.aux);
    for (const char* sql : {"CREATE TABLE main.log(a, b)", "CREATE TABLE aux.log(a, b)"}) {
      ASSERT_EQ(query_text(*c, sql), "");
      ASSERT_EQ(query_text(*copy_held, sql), "");
    }
    ASSERT_EQ(query_text(*c, "CREATE TEMP TABLE log(a, b)"), "");
    ASSERT_EQ(query_text(*c, "CREATE TEMP TABLE tlog(a)"), "");
    std::string seen_in_copy = outside_temp(*copy_held);
    NamesakeMaker maker(seed);
    std::string script;
    for (int step_number = 0; step_number < 120; ++step_number) {
      const NamesakeMaker::Step step = maker.next(*c);
      static const char* kReach[] = {" -- here only", "", " -- main alone"};
      script += step.sql + ";" + kReach[static_cast<int>(step.reach)] + "\n";
      SCOPED_TRACE("seed " + std::to_string(seed) + ", after:\n" + script);
      const std::string got = result_of(*c, step.sql);
      if (got.starts_with("error: ")) ++refused;
      if (step.reach != Reach::Here) {
        auto other = step.reach == Reach::Elsewhere
                         ? open_with_aux(copy.main, copy.aux)
                         : testing::connect(Database::open_file(std::make_shared<core::FileIo>(), copy.main));
        ASSERT_EQ(got, result_of(*other, step.sql));
        other.reset();
        seen_in_copy = outside_temp(*open_with_aux(copy.main, copy.aux));
        ++(step.reach == Reach::Elsewhere ? elsewhere : main_alone);
      }
      const std::string seen_here = outside_temp(*c);
      ASSERT_EQ(seen_here, outside_temp(*open_with_aux(here.main, here.aux)));
      ASSERT_EQ(seen_here, seen_in_copy);
    }
  }
  // The scripts ran statements every way and met refusals, yet did more than fail.
  EXPECT_GT(elsewhere, 100);
  EXPECT_GT(main_alone, 150);
  EXPECT_GT(refused, 100);
  EXPECT_LT(refused, 400);
}

}  // namespace
}  // namespace quorl

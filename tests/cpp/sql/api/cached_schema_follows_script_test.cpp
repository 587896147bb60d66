// The schema a connection keeps in memory is changed in place by each DDL statement (a CREATE loads only
// the rows it wrote; other changes read the schema table again), and must follow every statement exactly:
// after each statement of a generated DDL script (CREATE TABLE/INDEX/VIEW/TRIGGER, ALTER TABLE RENAME TO /
// ADD / DROP / RENAME COLUMN, DROP, inside BEGIN and SAVEPOINT with ROLLBACK and ROLLBACK TO, and statements
// that are refused) it equals the schema a load of the schema table's rows as they stand gives, and, outside
// a transaction, the one a new connection reading the file gives; and the tables, columns and indexes that
// statements resolve on the connection (PRAGMA table_info, index_list, a SELECT of each table and view) are
// those the new connection resolves.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/core/schema/schema_loader.hpp"

namespace quorl {
namespace {

using testing::query_rows;
using testing::query_text;

// Every object of a schema of one database, one line each, sorted: tables with their definitions, views,
// each table's indexes, triggers, and the objects a load left out.
std::string describe(const core::Schema& schema) {
  std::vector<std::string> lines;
  for (const auto& [key, table] : schema.tables()) {
    if (auto btree = table->btree_table()) {
      lines.push_back("table " + key + " " + btree->debug() + " declared " + btree->declared_name + " sql " +
                      btree->sql + (btree->has_autoincrement ? " autoincrement" : ""));
    } else if (auto view = table->view()) {
      lines.push_back("view " + key + " " + view->sql);
    } else {
      lines.push_back("other " + key);
    }
    for (const auto& index : schema.get_indices(key)) {
      lines.push_back("index of " + key + " " + index->debug() + " declared " + index->declared_name);
    }
    for (const std::string& skipped : schema.skipped_objects(key)) lines.push_back("skipped of " + key + " " + skipped);
  }
  for (const auto& [key, trigger] : schema.triggers()) {
    lines.push_back("trigger " + key + " on " + trigger->table_name + " " + trigger->sql);
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The schema the rows of the connection's schema table give, loaded afresh.
std::string loaded_afresh(Connection& c) {
  auto statement = c.prepare("SELECT * FROM sqlite_schema");
  if (!statement.ok()) return "error: " + statement.error().to_string();
  core::Schema fresh;
  if (auto loaded = core::load_schema_rows(statement->get(), fresh, &c.syms()); !loaded.ok()) {
    return "error: " + loaded.error().to_string();
  }
  return describe(fresh);
}

std::string cached(Connection& c) {
  auto schema = c.schema(0);
  if (!schema.ok()) return "error: " + schema.error().to_string();
  return describe(**schema);
}

// What statements resolve: each table's and view's columns and indexes, and a SELECT of it.
std::string resolved(Connection& c) {
  auto names = query_rows(c, "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') ORDER BY name");
  if (!names.ok()) return "error: " + names.error().to_string();
  std::string out;
  for (const std::string& name : *names) {
    const std::string quoted = "\"" + name + "\"";
    out += name + ":\n" + query_text(c, "PRAGMA table_info(" + quoted + ")") + "\n" +
           query_text(c, "PRAGMA index_list(" + quoted + ")") + "\n" +
           query_text(c, "SELECT count(*) FROM (SELECT * FROM " + quoted + ")") + "\n";
  }
  return out;
}

// A generated DDL script, each statement chosen from the objects the database holds at that point.
class ScriptMaker {
 public:
  explicit ScriptMaker(unsigned seed) : random_(seed) {}

  std::string next(Connection& c) {
    const std::vector<std::string> tables = names(c, "table");
    const std::vector<std::string> indexes = names(c, "index");
    const std::vector<std::string> views = names(c, "view");
    const std::vector<std::string> triggers = names(c, "trigger");
    const int kind = pick(24);
    const std::string fresh = std::to_string(++made_);
    auto table_or_new = [&] { return tables.empty() ? "t" + fresh : one_of(tables); };
    switch (kind) {
      case 0:
      case 1:
        return "CREATE TABLE t" + fresh + "(id INTEGER PRIMARY KEY, a TEXT" + (pick(2) ? " UNIQUE" : "") +
               ", b INTEGER, c" + (pick(3) == 0 ? ", UNIQUE (b, c)" : "") + ")";
      case 2: return "CREATE TABLE IF NOT EXISTS " + table_or_new() + "(x)";
      case 3: {
        const std::string t = table_or_new();
        return "CREATE " + std::string(pick(3) == 0 ? "UNIQUE " : "") + "INDEX i" + fresh + " ON " + t + "(" +
               one_of(columns(c, t), "a") + ")";
      }
      case 4: {
        // Mostly refused: the name of an index there is.
        return "CREATE INDEX " + (indexes.empty() ? "i" + fresh : one_of(indexes)) + " ON " + table_or_new() + "(b)";
      }
      case 5: return "CREATE VIEW v" + fresh + " AS SELECT * FROM " + table_or_new();
      case 6: {
        const std::string t = table_or_new();
        return "CREATE TRIGGER g" + fresh + " AFTER INSERT ON " + t + " BEGIN SELECT count(*) FROM " + t + "; END";
      }
      case 7: return "ALTER TABLE " + table_or_new() + " RENAME TO r" + fresh;
      case 8: return "ALTER TABLE " + table_or_new() + " ADD COLUMN d" + fresh + (pick(4) == 0 ? " NOT NULL" : "");
      case 9: {
        const std::string t = table_or_new();
        return "ALTER TABLE " + t + " DROP COLUMN " + one_of(columns(c, t), "a");
      }
      case 10: {
        const std::string t = table_or_new();
        return "ALTER TABLE " + t + " RENAME COLUMN " + one_of(columns(c, t), "a") + " TO e" + fresh;
      }
      case 11: return "DROP TABLE " + table_or_new();
      case 12: return "DROP INDEX " + (indexes.empty() ? "i" + fresh : one_of(indexes));
      case 13: return "DROP VIEW " + (views.empty() ? "v" + fresh : one_of(views));
      case 14: return "DROP TRIGGER " + (triggers.empty() ? "g" + fresh : one_of(triggers));
      case 15: {
        const std::string t = table_or_new();
        return "INSERT INTO " + t + " DEFAULT VALUES";
      }
      case 16: return "CREATE TABLE " + table_or_new() + "(y)";  // refused: the name is taken
      case 17: return !in_transaction() ? "BEGIN" : pick(2) ? "COMMIT" : "ROLLBACK";
      case 18: return "SAVEPOINT s" + fresh;
      case 19: return savepoints_.empty() ? "SAVEPOINT s" + fresh : "ROLLBACK TO " + one_of(savepoints_);
      case 20: return savepoints_.empty() ? "RELEASE nosuch" : "RELEASE " + one_of(savepoints_);
      case 21: {
        const std::string t = table_or_new();
        return "CREATE TABLE k" + fresh + " AS SELECT * FROM " + t;
      }
      case 22: return "CREATE TABLE q" + fresh + "(id INTEGER PRIMARY KEY AUTOINCREMENT, w)";
      default: return "CREATE VIEW " + (views.empty() ? "v" + fresh : one_of(views)) + " AS SELECT 1";
    }
  }

  // Follows what the statement did to the transaction state, from its result.
  void ran(const std::string& sql, bool ok) {
    if (!ok) return;
    if (sql == "BEGIN") in_transaction_ = true;
    if (sql == "COMMIT" || sql == "ROLLBACK") {
      in_transaction_ = false;
      savepoints_.clear();
    }
    if (sql.starts_with("SAVEPOINT ")) savepoints_.push_back(sql.substr(10));
    if (sql.starts_with("RELEASE ")) {
      // Releases the savepoint and every one opened after it.
      const std::string name = sql.substr(8);
      while (!savepoints_.empty()) {
        const bool last = savepoints_.back() == name;
        savepoints_.pop_back();
        if (last) break;
      }
    }
  }

  bool in_transaction() const { return in_transaction_ || !savepoints_.empty(); }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string one_of(const std::vector<std::string>& items, const std::string& otherwise = "") {
    return items.empty() ? otherwise : items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))];
  }
  static std::vector<std::string> names(Connection& c, const std::string& type) {
    auto rows = query_rows(c, "SELECT name FROM sqlite_schema WHERE type = '" + type +
                                  "' AND name NOT LIKE 'sqlite%' ORDER BY name");
    return rows.ok() ? *rows : std::vector<std::string>{};
  }
  static std::vector<std::string> columns(Connection& c, const std::string& table) {
    auto rows = query_rows(c, "SELECT name FROM pragma_table_info('" + table + "') WHERE pk = 0");
    return rows.ok() ? *rows : std::vector<std::string>{};
  }

  std::mt19937 random_;
  int made_ = 0;
  bool in_transaction_ = false;  // after BEGIN
  std::vector<std::string> savepoints_;
};

TEST(CachedSchemaFollowsScript, AfterEveryStatementTheCachedSchemaIsTheOneTheFileGives) {
  int refused = 0;
  int compared_with_file = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    testing::TempDir dir;
    const std::string path = dir.file("script.db");
    auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
    ScriptMaker maker(seed);
    std::vector<std::string> script;
    for (int step = 0; step < 150; ++step) {
      const std::string sql = maker.next(*c);
      script.push_back(sql);
      const std::string got = query_text(*c, sql);
      const bool ok = !got.starts_with("error: ");
      if (!ok) ++refused;
      maker.ran(sql, ok);
      std::string trail;
      for (const std::string& line : script) trail += line + ";\n";
      SCOPED_TRACE("seed " + std::to_string(seed) + ", after:\n" + trail + "(" + got + ")");
      const std::string held = cached(*c);
      ASSERT_EQ(held, loaded_afresh(*c));
      if (maker.in_transaction()) continue;
      auto other = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
      ASSERT_EQ(held, cached(*other));
      ASSERT_EQ(resolved(*c), resolved(*other));
      ++compared_with_file;
    }
  }
  // The scripts did meet refusals and points outside a transaction.
  EXPECT_GT(refused, 50);
  EXPECT_GT(compared_with_file, 100);
}

}  // namespace
}  // namespace quorl

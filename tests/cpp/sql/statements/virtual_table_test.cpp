// CREATE VIRTUAL TABLE through a module registered on the connection: the module creates the table, rows
// go in through its update, the table reads back through its cursor and survives a schema reload, and
// DROP TABLE destroys it through the module.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"

namespace quorl {
namespace {

using core::ExtValue;
using core::ResultCode;

// A key-value store kept by the module: one instance per created table.
struct Store {
  std::map<std::int64_t, std::string> rows;
  int destroyed = 0;
};
std::vector<Store*> stores;

struct StoreCursor {
  Store* store;
  std::map<std::int64_t, std::string>::iterator at;
};

extern "C" core::VTabCreateResult store_create(const ExtValue*, std::int32_t) {
  const char schema[] = "CREATE TABLE x(v TEXT, note HIDDEN)";
  char* text = static_cast<char*>(std::malloc(sizeof schema));
  std::memcpy(text, schema, sizeof schema);
  auto* store = new Store;
  stores.push_back(store);
  return {ResultCode::OK, text, store};
}
extern "C" void* store_open(void* table, const core::ModuleConnectionRecord*) {
  return new StoreCursor{static_cast<Store*>(table), {}};
}
extern "C" ResultCode store_close(void* cursor) {
  delete static_cast<StoreCursor*>(cursor);
  return ResultCode::OK;
}
extern "C" ResultCode store_filter(void* cursor, std::int32_t, const ExtValue*, char* idx_str, std::int32_t) {
  std::free(idx_str);
  auto* c = static_cast<StoreCursor*>(cursor);
  c->at = c->store->rows.begin();
  return c->at == c->store->rows.end() ? ResultCode::Eof : ResultCode::OK;
}
extern "C" ExtValue store_column(void* cursor, std::uint64_t column) {
  if (column == 1) return ExtValue::from_text("hidden of " + static_cast<StoreCursor*>(cursor)->at->second);
  return ExtValue::from_text(static_cast<StoreCursor*>(cursor)->at->second);
}
extern "C" ResultCode store_next(void* cursor) {
  auto* c = static_cast<StoreCursor*>(cursor);
  return ++c->at == c->store->rows.end() ? ResultCode::Eof : ResultCode::OK;
}
extern "C" std::int64_t store_rowid(void* cursor) { return static_cast<StoreCursor*>(cursor)->at->first; }
// Inserts only: (old rowid NULL, new rowid, v, note): every declared column, the hidden one included.
extern "C" ResultCode store_update(void* table, std::uint32_t argc, const ExtValue* argv, std::int64_t* rowid) {
  auto* store = static_cast<Store*>(table);
  if (argc != 4 || argv[0].type() != core::ExtValueType::Null) return ResultCode::Error;
  const std::int64_t id = static_cast<std::int64_t>(store->rows.size()) + 1;
  store->rows[id] = std::string(argv[2].text());
  *rowid = id;
  return ResultCode::OK;
}
extern "C" ResultCode store_destroy(void* table) {
  ++static_cast<Store*>(table)->destroyed;
  return ResultCode::OK;
}

std::string run(Connection& c, const std::string& sql) {
  auto s = c.prepare(sql);
  if (!s.ok()) return s.error().to_string();
  std::string out;
  for (;;) {
    auto r = (*s)->step();
    if (!r.ok()) return r.error().to_string();
    if (*r != StepResult::Row) return out;
    out += (out.empty() ? "" : "; ") + (*s)->row_value(0).display_text();
  }
}

TEST(VirtualTables, CreateWriteReadAndDrop) {
  auto db = Database::open_memory();
  ASSERT_TRUE(db.ok());
  auto conn = (*db)->connect();
  ASSERT_TRUE(conn.ok());
  Connection& c = **conn;
  core::VTabModuleImpl m{};
  m.create = store_create;
  m.open = store_open;
  m.close = store_close;
  m.filter = store_filter;
  m.column = store_column;
  m.next = store_next;
  m.rowid = store_rowid;
  m.update = store_update;
  m.destroy = store_destroy;
  c.syms().add_module("store", core::RegisteredModule{m, core::VTabKind::VirtualTable});
  c.syms().add_module("function_kind", core::RegisteredModule{m, core::VTabKind::TableValuedFunction});

  EXPECT_EQ(run(c, "CREATE VIRTUAL TABLE kv USING nosuch"), "Parse error: no such module: nosuch");
  EXPECT_EQ(run(c, "CREATE VIRTUAL TABLE kv USING function_kind"),
            "Parse error: module function_kind is not a virtual table");
  // The module keeps its tables for main alone: a TEMP or attached one is refused, not stored in main,
  // and a TEMP table of the name is another table.
  EXPECT_EQ(run(c, "ATTACH ':memory:' AS aux"), "");
  EXPECT_EQ(run(c, "CREATE TEMP TABLE kv(t)"), "");
  EXPECT_EQ(run(c, "CREATE VIRTUAL TABLE temp.kv2 USING store"),
            "Parse error: cannot make virtual table temp.kv2: a virtual table is made in the main database alone");
  EXPECT_EQ(run(c, "CREATE VIRTUAL TABLE aux.kv2 USING store"),
            "Parse error: cannot make virtual table aux.kv2: a virtual table is made in the main database alone");
  EXPECT_EQ(run(c, "SELECT count(*) FROM sqlite_schema"), "0");
  EXPECT_EQ(run(c, "CREATE VIRTUAL TABLE IF NOT EXISTS kv USING store(a, b)"), "");
  EXPECT_EQ(run(c, "SELECT sql FROM main.sqlite_schema"), "CREATE VIRTUAL TABLE IF NOT EXISTS kv USING store(a, b)");
  EXPECT_EQ(run(c, "DROP TABLE main.kv"), "");
  EXPECT_EQ(run(c, "DROP TABLE temp.kv"), "");
  EXPECT_EQ(run(c, "DETACH aux"), "");
  EXPECT_EQ(run(c, "CREATE VIRTUAL TABLE main.kv USING store(a, b)"), "");
  EXPECT_EQ(run(c, "SELECT sql FROM sqlite_schema"), "CREATE VIRTUAL TABLE kv USING store(a, b)");
  EXPECT_EQ(run(c, "CREATE VIRTUAL TABLE kv USING store"), "Parse error: Table kv already exists");
  EXPECT_EQ(run(c, "CREATE VIRTUAL TABLE IF NOT EXISTS kv USING store"), "");
  EXPECT_EQ(run(c, "INSERT INTO kv VALUES ('x'), ('y')"), "");
  EXPECT_EQ(run(c, "INSERT INTO kv SELECT 'z'"), "Parse error: Virtual tables only support VALUES clause in INSERT");
  EXPECT_EQ(run(c, "INSERT INTO kv VALUES ('z') RETURNING v"),
            "Parse error: RETURNING is not supported for virtual tables");
  EXPECT_EQ(run(c, "INSERT INTO kv VALUES ('z') ON CONFLICT DO NOTHING"),
            "Parse error: ON CONFLICT is not supported for virtual tables");
  EXPECT_EQ(run(c, "SELECT v FROM kv"), "x; y");
  // The hidden column is read by name only: not by *, not by table_info, not by a row without a column list.
  EXPECT_EQ(run(c, "SELECT note FROM kv WHERE v = 'y'"), "hidden of y");
  EXPECT_EQ(run(c, "SELECT group_concat(name) FROM pragma_table_info('kv')"), "v");
  EXPECT_EQ(run(c, "CREATE VIEW star AS SELECT * FROM kv"), "");
  EXPECT_EQ(run(c, "SELECT group_concat(name) FROM pragma_table_info('star')"), "v");
  EXPECT_EQ(run(c, "DROP VIEW star"), "");
  EXPECT_EQ(run(c, "INSERT INTO kv VALUES ('x', 'n')"),
            "Parse error: table kv has 1 columns but 2 values were supplied");
  EXPECT_EQ(run(c, "INSERT INTO kv(v, note) VALUES ('w', 'n')"), "");
  EXPECT_EQ(run(c, "SELECT count(*) FROM kv"), "3");
  // A virtual table shares the namespace of tables, views and indexes.
  EXPECT_EQ(run(c, "CREATE TABLE s(x)"), "");
  EXPECT_EQ(run(c, "CREATE INDEX k ON s(x)"), "");
  EXPECT_EQ(run(c, "CREATE VIRTUAL TABLE [K] USING store"), "Parse error: there is already an index named K");
  EXPECT_EQ(run(c, "CREATE INDEX KV ON s(x)"), "Parse error: there is already a table named KV");
  EXPECT_EQ(run(c, "DROP TABLE s"), "");
  ASSERT_FALSE(stores.empty());
  EXPECT_EQ(run(c, "DROP TABLE kv"), "");
  EXPECT_EQ(stores.back()->destroyed, 1);
  EXPECT_EQ(run(c, "SELECT count(*) FROM sqlite_schema"), "0");
  for (Store* s : stores) delete s;
  stores.clear();
}

}  // namespace
}  // namespace quorl

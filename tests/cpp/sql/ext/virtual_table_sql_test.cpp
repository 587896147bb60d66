// A table-valued function module driven through SQL on a real connection: the module's filter receives
// the call's arguments, and runs SQL of its own on the connection through the record it was opened with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "../api/api_fixture.hpp"
#include "sql/core/ext/vtab/connection_record.hpp"
#include "sql/core/ext/vtab/index_info.hpp"

namespace quorl {
namespace {

using core::ExtValue;
using core::ResultCode;

struct SeriesCursor {
  const core::ModuleConnectionRecord* record;
  std::int64_t value = 0, last = 0, offset = 0;
};

extern "C" core::VTabCreateResult series_create(const ExtValue*, std::int32_t) {
  const char schema[] = "CREATE TABLE x(value INTEGER, label TEXT)";
  char* text = static_cast<char*>(std::malloc(sizeof schema));
  std::memcpy(text, schema, sizeof schema);
  return {ResultCode::OK, text, nullptr};
}
extern "C" void* series_open(void*, const core::ModuleConnectionRecord* record) { return new SeriesCursor{record}; }
extern "C" ResultCode series_close(void* cursor) {
  delete static_cast<SeriesCursor*>(cursor);
  return ResultCode::OK;
}
// series(n): the rows 1..n, each plus an offset that the module reads with its own query.
extern "C" ResultCode series_filter(void* cursor, std::int32_t argc, const ExtValue* argv, char* idx_str,
                                    std::int32_t) {
  std::free(idx_str);
  auto* c = static_cast<SeriesCursor*>(cursor);
  c->last = argc > 0 ? argv[0].to_integer().value_or(0) : 0;
  core::Stmt* stmt = c->record->prepare_stmt(c->record, "SELECT 40 + 2");
  if (!stmt) return ResultCode::Error;
  if (stmt->step(stmt) == ResultCode::Row) {
    stmt->get_row(stmt);
    c->offset = stmt->current_row_len == 1 ? stmt->current_row[0].value.integer : 0;
  }
  stmt->close(stmt);
  c->value = 1;
  return c->value <= c->last ? ResultCode::OK : ResultCode::Eof;
}
extern "C" ExtValue series_column(void* cursor, std::uint64_t i) {
  auto* c = static_cast<SeriesCursor*>(cursor);
  if (i == 0) return ExtValue::integer(c->value + c->offset);
  return ExtValue::from_text(c->value % 2 ? "odd" : "even");
}
extern "C" ResultCode series_next(void* cursor) {
  auto* c = static_cast<SeriesCursor*>(cursor);
  return ++c->value <= c->last ? ResultCode::OK : ResultCode::Eof;
}
extern "C" std::int64_t series_rowid(void* cursor) { return static_cast<SeriesCursor*>(cursor)->value; }

std::shared_ptr<Connection> with_series(std::shared_ptr<Connection> c = testing::memory_connection()) {
  core::VTabModuleImpl m{};
  m.create = series_create;
  m.open = series_open;
  m.close = series_close;
  m.filter = series_filter;
  m.column = series_column;
  m.next = series_next;
  m.rowid = series_rowid;
  c->syms().add_module("series", core::RegisteredModule{m, core::VTabKind::TableValuedFunction});
  return c;
}

TEST(VirtualTableSql, TableValuedFunctionRowsThroughTheModule) {
  auto c = with_series();
  auto rows = testing::query_rows(*c, "SELECT value, label FROM series(3)");
  ASSERT_TRUE(rows.ok()) << rows.error().to_string();
  EXPECT_EQ(*rows, (std::vector<std::string>{"43|odd", "44|even", "45|odd"}));
  auto filtered = testing::query_rows(*c, "SELECT value FROM series(5) WHERE label = 'even' ORDER BY value DESC");
  ASSERT_TRUE(filtered.ok()) << filtered.error().to_string();
  EXPECT_EQ(*filtered, (std::vector<std::string>{"46", "44"}));
  auto empty = testing::query_rows(*c, "SELECT value FROM series(0)");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

// A virtual table is an instance of its module on one connection: a program that reads one is never
// handed to another connection, even one over the same image that shares programs.
TEST(VirtualTableSql, ProgramsOverAModuleStayWithTheirConnection) {
  testing::SharedImage image;
  auto with = with_series(image.connection());
  const char* sql = "SELECT value FROM series(2)";
  EXPECT_EQ(testing::query_text(*with, sql), "43\n44");
  EXPECT_EQ(image.programs->size(), 1u);  // only the module's own "SELECT 40 + 2"
  EXPECT_EQ(testing::query_text(*image.connection(), sql), "error: Parse error: No such table-valued function: series");
}

TEST(VirtualTableSql, UnknownFunctionsAndKinds) {
  auto c = with_series();
  auto unknown = c->prepare("SELECT * FROM nothing_here(1)");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().to_string(), "Parse error: No such table-valued function: nothing_here");
  core::VTabModuleImpl m{};
  m.create = series_create;
  c->syms().add_module("table_kind", core::RegisteredModule{m, core::VTabKind::VirtualTable});
  auto wrong = c->prepare("SELECT * FROM table_kind(1)");
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().to_string(), "Extension error: table_kind is not a table-valued function module");
}

// The best-index answer of a module: the constraints it is offered arrive in the agreed layout, and its
// answer comes back with unused entries read as no argument.
extern "C" core::ExtIndexInfo indexed_best(const void* constraints, std::int32_t n, const void*, std::int32_t order_n) {
  const auto* c = static_cast<const core::ExtConstraintInfo*>(constraints);
  auto* usages = static_cast<core::ExtConstraintUsage*>(
      std::calloc(static_cast<std::size_t>(n), sizeof(core::ExtConstraintUsage)));
  for (std::int32_t i = 0; i < n; ++i) {
    // Equality on column 0 is taken as argument 1 and need not be tested again; the rest is left.
    if (c[i].column == 0 && c[i].op == 2 && c[i].usable) usages[i] = {1, 1, 1};
  }
  const char text[] = "by-value";
  char* idx = static_cast<char*>(std::malloc(sizeof text));
  std::memcpy(idx, text, sizeof text);
  return core::ExtIndexInfo{7, idx, nullptr, static_cast<std::uint8_t>(order_n > 0), 12.5, 3, usages,
                            static_cast<std::uint64_t>(n)};
}

TEST(VirtualTableSql, BestIndexAnswers) {
  auto c = testing::memory_connection();
  core::VTabModuleImpl m{};
  m.create = series_create;
  m.best_idx = indexed_best;
  c->syms().add_module("indexed", core::RegisteredModule{m, core::VTabKind::VirtualTable});
  ASSERT_TRUE(c->create_virtual_table("t", "indexed", {}).ok());
  auto table = c->syms().find_virtual_table("t");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->columns.size(), 2u);
  auto answer = c->best_index(*table, {{0, 2, true, 0}, {1, 4, true, 2}}, {{0, true}});
  ASSERT_TRUE(answer.ok() && *answer);
  ASSERT_EQ((*answer)->usages.size(), 2u);
  EXPECT_EQ((*answer)->usages[0].argv_index, 1u);
  EXPECT_TRUE((*answer)->usages[0].omit);
  EXPECT_EQ((*answer)->usages[1].argv_index, std::nullopt);
  EXPECT_EQ((*answer)->idx_str, "by-value");
  EXPECT_EQ((*answer)->idx_num, 7);
  EXPECT_TRUE((*answer)->order_by_consumed);
  EXPECT_EQ((*answer)->estimated_cost, 12.5);
  // A module without best_idx gives no answer; the loop then tests every term itself.
  auto series = with_series();
  ASSERT_TRUE(series->create_virtual_table("s", "series", {}).ok() == false);  // a function, not a table
  core::VTabModuleImpl plain{};
  plain.create = series_create;
  series->syms().add_module("plain", core::RegisteredModule{plain, core::VTabKind::VirtualTable});
  ASSERT_TRUE(series->create_virtual_table("p", "plain", {}).ok());
  EXPECT_EQ(*series->best_index(*series->syms().find_virtual_table("p"), {}, {}), std::nullopt);
  // DROP through the connection: the table leaves the registry.
  EXPECT_TRUE(series->destroy_virtual_table("p").ok());
  EXPECT_EQ(series->syms().find_virtual_table("p"), nullptr);
  EXPECT_EQ(series->destroy_virtual_table("p").error().to_string(),
            "Internal error: Could not find Virtual Table to Destroy");
}

}  // namespace
}  // namespace quorl

namespace quorl {
namespace {

// A virtual table held by the connection's own registry, scanned once: the connection still closes when
// its holders let go (the table keeps no reference to it).
TEST(VirtualTableSql, AScannedTableDoesNotKeepItsConnectionAlive) {
  std::weak_ptr<Connection> watch;
  {
    auto c = with_series();
    watch = c;
    auto rows = testing::query_rows(*c, "SELECT value FROM series(2)");
    ASSERT_TRUE(rows.ok());
    core::VTabModuleImpl m{};
    m.create = series_create;
    m.open = series_open;
    m.close = series_close;
    c->syms().add_module("kept", core::RegisteredModule{m, core::VTabKind::VirtualTable});
    ASSERT_TRUE(c->create_virtual_table("kept_table", "kept", {}).ok());
    auto cursor = c->open_virtual_table(*c->syms().find_virtual_table("kept_table"));
    ASSERT_TRUE(cursor.ok());
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace quorl

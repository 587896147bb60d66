// Test fixture of the statement translators: an in-memory database with a connection whose schema
// reloads read sqlite_schema straight from the b-tree, so that DDL and write statements can run end to
// end on their own. Statements are parsed, translated by the translation entry and run to their end; the
// database is read back through the b-trees, reopened (the schema loaded afresh from its rows), and
// checked: every b-tree's structure and every index against its table.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/storage/database.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/core/vdbe/connection_state.hpp"
#include "sql/core/vdbe/program.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core::testing {

using Row = std::vector<Value>;
using Rows = std::vector<Row>;

class FixtureConnection : public vdbe::ConnectionState {
 public:
  FixtureConnection(std::shared_ptr<IoBackend> io, std::shared_ptr<Pager> pager)
      : io_(std::move(io)), pager_(std::move(pager)) {}
  std::shared_ptr<IoBackend> io_backend() override { return io_; }
  EngineResult<std::shared_ptr<const Schema>> schema(std::size_t db) override;
  EngineStatus update_schema(std::size_t db, const std::function<void(Schema&)>& change) override;
  // "SELECT * FROM sqlite_schema [WHERE ...]" and "SELECT tbl, idx, stat FROM sqlite_stat1", read from the
  // b-trees; the WHERE clauses the translators write (comparisons of columns with strings, AND) are
  // evaluated here.
  EngineResult<std::unique_ptr<RowSource>> prepare_rows(std::string_view sql) override;

  std::shared_ptr<Schema> main_schema = std::make_shared<Schema>();

 private:
  std::shared_ptr<IoBackend> io_;
  std::shared_ptr<Pager> pager_;
};

class StatementDb {
 public:
  StatementDb();

  // Runs every statement of `sql` in order; the first error stops it.
  EngineStatus exec(std::string_view sql);
  // The rows the statements of `sql` produce (rows_text), or the error text.
  std::string query(std::string_view sql);
  // The names of the result columns of the program `sql` translates into, joined by ",".
  std::string column_names(std::string_view sql);
  // exec, failing the test on an error.
  void exec_ok(std::string_view sql);
  // The error text of running `sql`, or "ok".
  std::string exec_error(std::string_view sql);
  // The program `sql` (one statement) translates into, or its translation error.
  EngineResult<vdbe::Program> translate(std::string_view sql);

  // Writes one row straight into the b-tree of table `name` (no index is maintained), committed.
  void put_row(std::string_view name, std::int64_t rowid, const Row& values);
  // The rows of sqlite_schema (type, name, tbl_name, rootpage, sql) in rowid order.
  Rows schema_rows();
  // Every row of the b-tree table `name` as (rowid, column values ...), in rowid order.
  Rows table_rows(std::string_view name);
  // Every entry of the index `name` (its key values and the rowid), in key order.
  Rows index_entries(std::string_view table, std::string_view index);
  // A new connection on the same storage with the schema loaded from sqlite_schema and sqlite_stat1.
  void reopen();
  // The schema loaded from the rows (as reopen loads it), without replacing the connection's.
  std::shared_ptr<Schema> load_schema();
  // "ok", or every problem found: a b-tree's own structure, an index entry without its row or a row
  // without its index entry, a value of an index entry that differs from the row's.
  std::string check_integrity();

  std::shared_ptr<const Schema> schema() const { return conn->main_schema; }

  std::shared_ptr<StorageDatabase> db;
  std::shared_ptr<Pager> pager;
  std::shared_ptr<FixtureConnection> conn;

 private:
  EngineStatus run(std::string_view sql, Rows* rows);
  EngineResult<vdbe::Program> translate_statement(parser::ParsedStatement statement);
};

// "Null", "Integer(5)", "Text(\"a\")" ... of every value, rows separated by "; ".
std::string rows_text(const Rows& rows);
Value I(std::int64_t v);
Value F(double v);
Value T(std::string v);
Value N();

}  // namespace quorl::core::testing

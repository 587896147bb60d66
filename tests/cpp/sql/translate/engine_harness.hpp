// An engine for end-to-end tests of translation: a database (empty in memory, or an image such as the
// EPSG fixture) with its schema, tables filled through the B-tree layer directly (so that no INSERT
// statement is needed), and statements translated, run to their end and their rows collected.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/storage/database.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/translate/translate.hpp"
#include "sql/core/vdbe/connection_state.hpp"
#include "sql/core/vdbe/program.hpp"
#include "sql/core/vdbe/vtab_cursor.hpp"

namespace quorl::core::testing {

using Rows = std::vector<std::vector<Value>>;

class HarnessConnection : public vdbe::ConnectionState {
 public:
  explicit HarnessConnection(std::shared_ptr<IoBackend> io) : io_(std::move(io)) {}
  std::shared_ptr<IoBackend> io_backend() override { return io_; }
  EngineResult<std::shared_ptr<const Schema>> schema(std::size_t db) override;
  EngineStatus update_schema(std::size_t db, const std::function<void(Schema&)>& change) override;
  EngineResult<std::unique_ptr<vdbe::VirtualTableCursor>> open_virtual_table(const VirtualTable& table) override;
  std::shared_ptr<Schema> main_schema = std::make_shared<Schema>();
  // Opens the cursors of the schema's virtual tables (a test's own module); none: the default refusal.
  std::function<EngineResult<std::unique_ptr<vdbe::VirtualTableCursor>>(const VirtualTable&)> virtual_tables;

 private:
  std::shared_ptr<IoBackend> io_;
};

class Engine {
 public:
  Engine();                                                 // an empty in-memory database
  explicit Engine(const std::vector<std::uint8_t>& image);  // a copy of a database image; its schema loaded

  // A table from its CREATE TABLE text with these rows (rowids 1, 2, ... or the rowid-alias column's value).
  void table(const std::string& create_sql, const Rows& rows);
  // An index from its CREATE INDEX text, its entries made from the table's rows.
  void index(const std::string& create_sql);
  void view(const std::string& name, const std::string& create_sql);

  EngineResult<vdbe::Program> prepare(const std::string& sql, TranslationMode mode = TranslationMode::Normal) const;
  // The program of an optimized plan (UPDATE and DELETE plans come from the test planner).
  EngineResult<vdbe::Program> program_of(Plan plan) const;
  EngineResult<Rows> run(const vdbe::Program& program, const std::vector<Value>& params = {}) const;
  EngineResult<Rows> query(const std::string& sql, const std::vector<Value>& params = {}) const;
  // The rows, failing the calling test on an error.
  Rows rows(const std::string& sql, const std::vector<Value>& params = {}) const;
  std::string error(const std::string& sql) const;
  // Whether the statement's program holds the instruction of this name (false, failing the calling test,
  // when it does not translate).
  bool program_has(const std::string& sql, const char* insn_name) const;

  Schema& schema() { return *conn->main_schema; }

  // The extension registry translation consults (a test's own; none by default).
  std::shared_ptr<const ExtensionLookup> extensions;

  std::shared_ptr<StorageDatabase> db;
  std::shared_ptr<Pager> pager;
  std::shared_ptr<HarnessConnection> conn;

 private:
  struct Stored {
    std::shared_ptr<BTreeTable> table;
    Rows rows;
    std::vector<std::int64_t> rowids;
  };
  std::vector<Stored> stored_;
};

// The EPSG dataset image, or empty when the fixture file cannot be read.
const std::vector<std::uint8_t>& epsg_image();

// Values for table rows.
inline Value I(std::int64_t v) { return Value::integer(v); }
inline Value T(const char* s) { return Value::text(s); }
inline Value N() { return Value::null(); }

// A row's values as one text ("1|a|NULL") for compact expectations.
std::string row_text(const std::vector<Value>& row);
std::vector<std::string> rows_text(const Rows& rows);

}  // namespace quorl::core::testing

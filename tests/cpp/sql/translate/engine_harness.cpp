/*
 * Backs the translation tests with a small SQL engine: tables and indexes are written straight
 * into B-trees through the pager and entered in the connection's schema, and SQL text is then
 * parsed, translated against that schema and stepped to its end. Query calls flow from parsing
 * through preparation to a run loop that copies out each row, and the text helpers turn those rows
 * into strings for comparison. The schema held by the connection is the shared state: what the
 * set-up calls add to it is what later translations see. An index can only be built after its
 * table, because its entries come from the rows remembered when the table was filled.
 */
#include "engine_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

#include "sql/core/io/memory.hpp"
#include "sql/core/schema/create_index_entry.hpp"
#include "sql/core/schema/create_table_entry.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/row_source.hpp"
#include "sql/core/schema/schema_loader.hpp"
#include "sql/core/schema/statistics.hpp"
#include "sql/core/schema/view_trigger_entry.hpp"
#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/translate/emitter/emit_program.hpp"
#include "sql/core/types/record.hpp"
#include "sql/core/vdbe/interpreter.hpp"
#include "sql/parser/parser/statement_reader.hpp"

namespace quorl::core::testing {
namespace {

using meridra::common::Err;

// The rows of a program, as the schema loader reads them.
class ProgramRows : public RowSource {
 public:
  // The state is sized from the member program_, not from the moved-from parameter, so program_
  // must stay declared before state_.
  ProgramRows(vdbe::Program program, std::shared_ptr<Pager> pager)
      : program_(std::move(program)),
        state_(program_.register_count, program_.cursor_count()),
        pager_(std::move(pager)) {}
  // Copies the values out on each Row, so column() reads row_ and not the program's registers. Any
  // other result leaves the previous row in place.
  EngineResult<StepResult> step() override {
    MERIDRA_TRY(StepResult r, vdbe::run_program_step(program_, state_, pager_));
    if (r == StepResult::Row) {
      row_.clear();
      for (std::size_t i = 0; i < state_.current_row->count(); ++i) row_.push_back(state_.current_row->get_value(i));
    }
    return r;
  }
  const Value& column(std::size_t i) const override { return row_.at(i); }
  EngineStatus run_io_once() override { return meridra::common::Unit{}; }

 private:
  vdbe::Program program_;
  vdbe::ProgramState state_;
  std::shared_ptr<Pager> pager_;
  std::vector<Value> row_;
};

// Takes only the first statement of the text; whatever follows it is not read. Text without a
// statement is an error here, so callers never receive an empty result.
EngineResult<parser::ParsedStatement> parse_one(const std::string& sql) {
  parser::SqlStatementReader reader(sql);
  auto next = reader.next();
  if (auto* err = std::get_if<parser::SqlFrontEndError>(&next)) return Err{EngineError::parse(err->display())};
  auto& cmd = std::get<std::optional<parser::ParsedCommand>>(next);
  if (!cmd) return Err{EngineError::parse("no statement")};
  return std::move(cmd->statement);
}

}  // namespace

// Hands out the live schema, not a snapshot: a table added later shows through a pointer obtained
// earlier. Only database 0 exists.
EngineResult<std::shared_ptr<const Schema>> HarnessConnection::schema(std::size_t db) {
  if (db != 0) return Err{EngineError::internal("no such database")};
  return std::shared_ptr<const Schema>(main_schema);
}

EngineStatus HarnessConnection::update_schema(std::size_t db, const std::function<void(Schema&)>& change) {
  if (db != 0) return Err{EngineError::internal("no such database")};
  change(*main_schema);
  return meridra::common::Unit{};
}

EngineResult<std::unique_ptr<vdbe::VirtualTableCursor>> HarnessConnection::open_virtual_table(
    const VirtualTable& table) {
  if (!virtual_tables) return vdbe::ConnectionState::open_virtual_table(table);
  return virtual_tables(table);
}

Engine::Engine() {
  db = *StorageDatabase::create_memory(4096);
  pager = db->connect();
  conn = std::make_shared<HarnessConnection>(std::make_shared<MemoryIo>());
}

// The schema starts out empty, so the query on sqlite_schema is translated before any table of the
// image is known. Failures use EXPECT with an early return because gtest's ASSERT macros cannot be
// used in a constructor.
Engine::Engine(const std::vector<std::uint8_t>& image) {
  auto opened = StorageDatabase::open_from_image(image);
  EXPECT_TRUE(opened.ok());
  db = *opened;
  pager = db->connect();
  conn = std::make_shared<HarnessConnection>(std::make_shared<MemoryIo>());
  // The schema table is read by a program of this engine, as opening a database does.
  auto program = prepare("SELECT * FROM sqlite_schema");
  EXPECT_TRUE(program.ok()) << program.error().to_string();
  if (!program.ok()) return;
  ProgramRows rows(std::move(program).value(), pager);
  auto fresh = std::make_shared<Schema>();
  auto st = load_schema_rows(&rows, *fresh, nullptr);
  EXPECT_TRUE(st.ok()) << st.error().to_string();
  // The loaded schema must be in place before the statistics query below, which is translated
  // against it.
  conn->main_schema = fresh;
  if (fresh->get_table("sqlite_stat1")) {
    auto stats = query("SELECT tbl, idx, stat FROM sqlite_stat1");
    EXPECT_TRUE(stats.ok()) << stats.error().to_string();
    if (!stats.ok()) return;
    for (auto& r : *stats) {
      // Rows without a text table name or statistic are passed over. A NULL idx is kept and handed
      // on as no index name.
      if (!r[0].is_text() || !r[2].is_text()) continue;
      std::optional<std::string_view> idx;
      if (r[1].is_text()) idx = r[1].as_text().value;
      parse_stat1_row(conn->main_schema->statistics(), r[0].as_text().value, idx, r[2].as_text().value);
    }
  }
}

// The root page is allocated first because the parsed table entry records it. The schema learns of
// the table only after the commit. A failed ASSERT leaves this function only, so the calling test
// carries on.
void Engine::table(const std::string& create_sql, const Rows& rows) {
  ASSERT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
  const std::uint32_t root = *pager->create_btree(kCreateBTreeTable);
  auto parsed = parse_create_table_entry(create_sql, root);
  ASSERT_TRUE(parsed.ok()) << parsed.error().to_string();
  auto t = std::make_shared<BTreeTable>(std::move(parsed).value());
  std::optional<std::size_t> alias;
  for (std::size_t i = 0; i < t->columns.size(); ++i) {
    if (t->columns[i].is_rowid_alias) alias = i;
  }
  // Keeps the rows as the caller gave them, before the alias column is blanked, for index() to
  // build its keys from.
  Stored s{t, rows, {}};
  {
    BTreeCursor c(pager, root);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::vector<Value> stored = rows[i];
      // Without an alias column the rowids count from 1, so the third row gets 3. With one, its
      // value must be an integer: (5, -5, 7) under an INTEGER PRIMARY KEY is stored with key 5 and
      // record (NULL, -5, 7).
      std::int64_t rowid = static_cast<std::int64_t>(i + 1);
      if (alias) {
        rowid = stored[*alias].as_integer();
        stored[*alias] = Value::null();  // the rowid alias is stored as the key, NULL in the record
      }
      ImmutableRecord rec = ImmutableRecord::from_values(std::span<const Value>(stored));
      ASSERT_TRUE(c.insert(TableRowId{rowid, rec.payload()}).ok());
      s.rowids.push_back(rowid);
    }
  }
  ASSERT_TRUE(pager->commit_tx().ok());
  conn->main_schema->add_btree_table(t);
  stored_.push_back(std::move(s));
}

// Works only for tables made by table() on this engine; those loaded from an image have no
// remembered rows and fail the lookup.
void Engine::index(const std::string& create_sql) {
  auto stmt = parse_one(create_sql);
  ASSERT_TRUE(stmt.ok());
  auto* ci = stmt->get<parser::ParsedStatement::CreateIndex>();
  ASSERT_NE(ci, nullptr);
  const Stored* s = nullptr;
  for (auto& st : stored_) {
    if (st.table->name == normalize_ident(ci->tbl_name.text)) s = &st;
  }
  ASSERT_NE(s, nullptr) << "index on an unknown table";
  ASSERT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
  const std::uint32_t root = *pager->create_btree(kCreateBTreeIndex);
  auto parsed = parse_create_index_entry(create_sql, root, *s->table);
  ASSERT_TRUE(parsed.ok()) << parsed.error().to_string();
  auto idx = std::make_shared<Index>(std::move(parsed).value());
  {
    std::vector<Collation> collations;
    // The cursor must compare keys under the same collations as the index, or entries would land
    // where a later seek does not look; a column without one compares as Binary.
    for (auto& ic : idx->columns) collations.push_back(ic.collation.value_or(Collation::Binary));
    BTreeCursor c(pager, root, index_key_info(*idx), collations);
    for (std::size_t i = 0; i < s->rows.size(); ++i) {
      std::vector<Value> key;
      for (auto& ic : idx->columns) {
        key.push_back(s->table->columns[ic.pos_in_table].is_rowid_alias ? Value::integer(s->rowids[i])
                                                                        : s->rows[i][ic.pos_in_table]);
      }
      // The rowid ends every key: it leads back to the table row and keeps equal column values
      // apart. For an index on (a, b), the row with rowid 2, a = 3 and b = 6 gives (3, 6, 2).
      key.push_back(Value::integer(s->rowids[i]));
      // BTreeKey takes the record's address, so the record has to outlive the insert.
      ImmutableRecord rec = ImmutableRecord::from_values(std::span<const Value>(key));
      ASSERT_TRUE(c.insert(BTreeKey(&rec)).ok());
    }
  }
  ASSERT_TRUE(pager->commit_tx().ok());
  conn->main_schema->add_index(idx);
}

// The view is entered in the schema alone; nothing is written to the database.
void Engine::view(const std::string& name, const std::string& create_sql) {
  auto v = parse_create_view_entry(create_sql, name);
  ASSERT_TRUE(v.ok()) << v.error().to_string();
  conn->main_schema->add_view(std::make_shared<View>(std::move(v).value()));
}

// Translates afresh on each call, against the schema and cookie of that moment, so a statement
// prepared after index() can use the new index.
EngineResult<vdbe::Program> Engine::prepare(const std::string& sql, TranslationMode mode) const {
  MERIDRA_TRY(parser::ParsedStatement stmt, parse_one(sql));
  TranslateInputs in{conn->main_schema, conn, extensions.get(), pager->header().schema_cookie, mode};
  return translate(std::move(stmt), in);
}

EngineResult<vdbe::Program> Engine::program_of(Plan plan) const {
  // Read before the plan is moved into emit_program. True for plans that are neither a select nor
  // a compound, such as UPDATE and DELETE.
  const bool counts = !plan.select() && !plan.compound();
  vdbe::ProgramBuilder b(vdbe::BuilderOptions{});
  b.connection = conn;
  b.emit_prologue();
  b.schema_version = pager->header().schema_cookie;
  MERIDRA_CHECK(emit_program(b, std::move(plan), *conn->main_schema, nullptr));
  return std::move(b).build(conn->main_schema, conn, counts);
}

// Each run gets its own state, so one program can be run repeatedly with different parameters.
// Parameters are numbered from 1: params[0] binds ?1. Any step result besides Row and Done ends
// the run with an error, and the rows gathered so far are dropped.
EngineResult<Rows> Engine::run(const vdbe::Program& program, const std::vector<Value>& params) const {
  vdbe::ProgramState state(program.register_count, program.cursor_count());
  for (std::size_t i = 0; i < params.size(); ++i) state.bind(i + 1, params[i]);
  Rows rows;
  for (;;) {
    MERIDRA_TRY(StepResult r, vdbe::run_program_step(program, state, pager));
    if (r == StepResult::Row) {
      std::vector<Value> row;
      for (std::size_t i = 0; i < state.current_row->count(); ++i) row.push_back(state.current_row->get_value(i));
      rows.push_back(std::move(row));
      continue;
    }
    if (r == StepResult::Done) return rows;
    return Err{EngineError::internal("unexpected step result")};
  }
}

EngineResult<Rows> Engine::query(const std::string& sql, const std::vector<Value>& params) const {
  MERIDRA_TRY(vdbe::Program p, prepare(sql));
  return run(p, params);
}

// An error yields no rows but has already failed the test, so it cannot pass for an empty result.
Rows Engine::rows(const std::string& sql, const std::vector<Value>& params) const {
  auto r = query(sql, params);
  EXPECT_TRUE(r.ok()) << sql << ": " << (r.ok() ? "" : r.error().to_string());
  return r.ok() ? *r : Rows{};
}

// Covers errors from parsing, translation and running alike; an empty string means the query
// succeeded.
std::string Engine::error(const std::string& sql) const {
  auto r = query(sql);
  return r.ok() ? std::string() : r.error().to_string();
}

// Translates without running, and compares the whole instruction name, case included.
bool Engine::program_has(const std::string& sql, const char* insn_name) const {
  auto p = prepare(sql);
  EXPECT_TRUE(p.ok()) << sql;
  if (!p.ok()) return false;
  return std::any_of(p->instructions.begin(), p->instructions.end(),
                     [&](const auto& i) { return std::string_view(i.insn.name()) == insn_name; });
}

// Read once per process, on the first call; the environment variable overrides the built-in path.
// An unreadable file gives an empty image, which the EPSG tests take as the signal to skip.
const std::vector<std::uint8_t>& epsg_image() {
  static const std::vector<std::uint8_t> image = [] {
    std::string path = MERIDRA_EPSG_SOURCE;
    if (const char* env = std::getenv("MERIDRA_EPSG_SQLITE")) path = env;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::vector<std::uint8_t>{};
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return image;
}

std::string row_text(const std::vector<Value>& row) {
  std::string out;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i) out += "|";
    out += row[i].is_null() ? std::string("NULL") : row[i].display_text();
  }
  return out;
}

// Row order is kept, so a comparison also checks the order in which the query returned its rows.
std::vector<std::string> rows_text(const Rows& rows) {
  std::vector<std::string> out;
  for (auto& r : rows) out.push_back(row_text(r));
  return out;
}

}  // namespace quorl::core::testing

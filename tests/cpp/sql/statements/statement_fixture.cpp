/*
 * Runs SQL text on an in-memory database and turns rows, errors and raw b-tree contents into text
 * that tests compare. A string of statements is read one at a time; each is translated against a
 * copy of the connection's schema and stepped to its end before the next is translated, so later
 * statements see earlier schema changes. Queries for reloading the schema are answered here by
 * hand, from a scan of the tree and a small filter, and not by the engine. Helpers that look at
 * trees directly bypass programs altogether and hold a ReadScope while they read.
 */
#include "statement_fixture.hpp"

#include <algorithm>

#include "common/invariant.hpp"
#include "common/numbers.hpp"
#include "sql/core/io/memory.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/schema_loader.hpp"
#include "sql/core/schema/stat1_loader.hpp"
#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/storage/btree/integrity.hpp"
#include "sql/core/translate/translate.hpp"
#include "sql/core/types/record.hpp"
#include "sql/core/vdbe/interpreter.hpp"
#include "sql/core/vdbe/program_state.hpp"
#include "sql/parser/parser/statement_reader.hpp"

namespace quorl::core::testing {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

// Rows computed up front, handed out one step at a time.
class VectorRows final : public RowSource {
 public:
  explicit VectorRows(Rows rows) : rows_(std::move(rows)) {}
  // Past the last row next_ stays at the end, so further calls keep returning Done.
  EngineResult<StepResult> step() override {
    if (next_ >= rows_.size()) return StepResult::Done;
    current_ = next_++;
    return StepResult::Row;
  }
  // Valid only after step() has returned Row: the column index is checked, the row index is not.
  const Value& column(std::size_t i) const override { return rows_[current_].at(i); }
  EngineStatus run_io_once() override { return Unit{}; }

 private:
  Rows rows_;
  std::size_t next_ = 0;
  std::size_t current_ = 0;
};

// Reads a whole tree in key order. It starts no transaction, so the caller must hold one or a
// ReadScope. With with_rowid the rowid comes first and moves every column one place to the right.
// Key info and collations are needed for trees ordered by a record instead of a rowid.
EngineResult<Rows> scan_tree(const std::shared_ptr<Pager>& pager, std::uint64_t root, bool with_rowid,
                             std::optional<IndexKeyInfo> key_info = std::nullopt,
                             std::vector<Collation> collations = {}) {
  BTreeCursor cursor(pager, static_cast<std::uint32_t>(root), std::move(key_info), std::move(collations));
  Rows rows;
  MERIDRA_TRY(bool any, cursor.rewind());
  while (any) {
    Row row;
    if (with_rowid) {
      MERIDRA_TRY(std::optional<std::int64_t> rowid, cursor.rowid());
      row.push_back(rowid ? Value::integer(*rowid) : Value::null());
    }
    MERIDRA_TRY(const ImmutableRecord* record, cursor.record());
    if (record) {
      // The values are made into owned ones before the cursor moves on, so the rows outlive it.
      for (const ValueRef& v : record->values()) row.push_back(v.to_owned());
    }
    rows.push_back(std::move(row));
    MERIDRA_TRY(bool more, cursor.next());
    any = more;
  }
  return rows;
}

// The WHERE clauses of schema reloads: column = 'text', column != 'text', rowid >= integer, AND, and
// parentheses.
bool matches(const parser::Expr& e, const std::vector<std::string>& columns, const Row& row) {
  // Unwraps the parentheses around a single expression; a list of several falls through to the
  // throw at the end.
  if (auto* inner = std::get_if<parser::Expr::Parenthesized>(&e.v); inner && inner->exprs.size() == 1) {
    return matches(inner->exprs.front(), columns, row);
  }
  if (auto* bin = std::get_if<parser::Expr::Binary>(&e.v)) {
    if (bin->op == parser::Operator::And) return matches(*bin->lhs, columns, row) && matches(*bin->rhs, columns, row);
    const auto* id = std::get_if<parser::Expr::Id>(&bin->lhs->v);
    const auto* lit = std::get_if<parser::Expr::Literal>(&bin->rhs->v);
    // The column must stand on the left and the literal on the right. Any other shape stops here,
    // as a guess could load the wrong schema rows.
    MERIDRA_INVARIANT(id && lit, "a column compared with a literal");
    // The name is compared exactly, and its place in columns is also its place in the row, so both
    // must keep the same order.
    const auto it = std::find(columns.begin(), columns.end(), id->id.text);
    MERIDRA_INVARIANT(it != columns.end(), "a known column");
    const Value& v = row.at(static_cast<std::size_t>(it - columns.begin()));
    if (bin->op == parser::Operator::GreaterEquals) {
      return v.kind() == ValueKind::Integer && v.as_integer() >= std::stoll(lit->literal.text);
    }
    // The literal still has its quotes in the syntax tree: 'table' must become table before it is
    // compared with stored bytes.
    auto bytes = parser::collect_unquoted_bytes(parser::unquote(lit->literal.text));
    const std::string want(bytes.begin(), bytes.end());
    // NULL and numbers count as unequal to any text, so != keeps such rows.
    const bool equal = v.kind() == ValueKind::Text && v.text_bytes() == want;
    if (bin->op == parser::Operator::Equals) return equal;
    if (bin->op == parser::Operator::NotEquals) return !equal;
  }
  // The collation itself is not applied: text is compared byte by byte.
  if (auto* collate = std::get_if<parser::Expr::Collate>(&e.v)) return matches(*collate->expr, columns, row);
  // An operator not handled above also ends here. Throwing keeps an unsupported filter from
  // passing as one that matches nothing.
  throw meridra::common::InvariantError("unexpected schema filter " + e.display());
}

// Reads the first statement and ignores whatever follows it. Text without a statement gives an
// empty optional, which callers must check.
EngineResult<std::optional<parser::ParsedCommand>> parse_one(std::string_view sql) {
  parser::SqlStatementReader reader(sql);
  auto next = reader.next();
  if (auto* error = std::get_if<parser::SqlFrontEndError>(&next)) return Err{EngineError::parse(error->display())};
  return std::move(std::get<std::optional<parser::ParsedCommand>>(next));
}

// Each kind has its own look, so a test can tell integer 2, real 2.0r and text '2' apart. Quotes
// inside a text are not doubled.
std::string value_text(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return "NULL";
    case ValueKind::Integer: return meridra::common::format_int(v.as_integer());
    case ValueKind::Float: return v.display_text() + "r";
    case ValueKind::Text: return "'" + std::string(v.text_bytes()) + "'";
    case ValueKind::Blob: {
      std::string hex = "x'";
      for (std::uint8_t byte : v.as_blob()) {
        // The high half of the byte goes first: 171 gives 10 and 11, printed as ab.
        hex.push_back("0123456789abcdef"[byte >> 4]);
        hex.push_back("0123456789abcdef"[byte & 15]);
      }
      return hex + "'";
    }
  }
  return "?";
}

// A read snapshot for reads made outside the statements, unless the connection holds a transaction.
class ReadScope {
 public:
  ReadScope(Pager& pager, const vdbe::ConnectionState& conn)
      : pager_(pager), own_(conn.transaction_state == vdbe::TransactionState::None && depth_ == 0) {
    // own_ first means that a snapshot is wanted, then that one was really begun, so the
    // destructor ends nothing it did not start.
    if (own_) own_ = *pager_.begin_read_tx() == LockOutcome::Ok;
    // Counted even when this scope opened nothing, so that scopes inside it use the transaction or
    // snapshot already there.
    ++depth_;
  }
  ~ReadScope() {
    --depth_;
    if (own_) pager_.wal().end_read_tx();
  }

 private:
  // One counter serves all pagers, so a nested scope must be on the same pager as the outer one to
  // be covered by its snapshot.
  static inline int depth_ = 0;
  Pager& pager_;
  bool own_;
};

}  // namespace

// Index 0, the main database, is the only one. The result shares the live schema object, so it
// shows later changes.
EngineResult<std::shared_ptr<const Schema>> FixtureConnection::schema(std::size_t db) {
  if (db != 0) return Err{EngineError::internal("no such database: index " + std::to_string(db))};
  return std::shared_ptr<const Schema>(main_schema);
}

EngineStatus FixtureConnection::update_schema(std::size_t db, const std::function<void(Schema&)>& change) {
  if (db != 0) return Err{EngineError::internal("no such database: index " + std::to_string(db))};
  // Changes the live schema in place. Programs already built are not affected, since they hold a
  // copy.
  change(*main_schema);
  return Unit{};
}

EngineResult<std::unique_ptr<RowSource>> FixtureConnection::prepare_rows(std::string_view sql) {
  // The rows are read at once, in the statement's transaction or (after a rollback) a snapshot of their own.
  ReadScope read(*pager_, *this);
  // This text is matched exactly and skips the parser, because it reads an ordinary table whose
  // root page comes from the schema. The schema rows must therefore be loaded first.
  if (sql == "SELECT tbl, idx, stat FROM sqlite_stat1") {
    auto stat1 = main_schema->get_btree_table("sqlite_stat1");
    if (!stat1) return Err{EngineError::parse("no such table: sqlite_stat1")};
    MERIDRA_TRY(Rows rows, scan_tree(pager_, stat1->root_page, false));
    return std::unique_ptr<RowSource>(new VectorRows(std::move(rows)));
  }
  // Any other query is taken to read the schema table, whose root is page 1; its FROM is not
  // looked at. The rowid is read too because a filter may name it.
  MERIDRA_TRY(Rows all, scan_tree(pager_, 1, true));
  MERIDRA_TRY(auto command, parse_one(sql));
  MERIDRA_INVARIANT(command.has_value(), "a schema query");
  const auto* select = command->statement.get<parser::ParsedStatement::Select>();
  MERIDRA_INVARIANT(select != nullptr, "a SELECT");
  const auto* inner = std::get_if<std::unique_ptr<parser::SelectInner>>(&select->select->body.select.v);
  MERIDRA_INVARIANT(inner != nullptr, "a SELECT core");
  const parser::SelectInner* core = inner->get();
  // The order must be that of the scanned rows: the rowid, then the five stored columns.
  const std::vector<std::string> columns = {"rowid", "type", "name", "tbl_name", "rootpage", "sql"};
  Rows rows;
  for (Row& row : all) {
    if (core->where_clause && !matches(*core->where_clause, columns, row)) continue;
    row.erase(row.begin());  // the rowid: the rows are those of SELECT *
    rows.push_back(std::move(row));
  }
  return std::unique_ptr<RowSource>(new VectorRows(std::move(rows)));
}

StatementDb::StatementDb() {
  // 4096 is the page size, from which the expected cache capacities and page numbers in tests
  // follow.
  db = *StorageDatabase::create_memory(4096);
  pager = db->connect();
  conn = std::make_shared<FixtureConnection>(std::make_shared<MemoryIo>(), pager);
}

// Builds the program for the first statement without running it, which lets tests look at its
// columns or show that translation alone changes nothing.
EngineResult<vdbe::Program> StatementDb::translate(std::string_view sql) {
  MERIDRA_TRY(auto command, parse_one(sql));
  MERIDRA_INVARIANT(command.has_value(), "one statement");
  return translate_statement(std::move(command->statement));
}

EngineResult<vdbe::Program> StatementDb::translate_statement(parser::ParsedStatement statement) {
  TranslateInputs inputs;
  // The program keeps its own copy: later schema changes must not reach a program already built.
  inputs.schema = std::make_shared<const Schema>(*conn->main_schema);
  inputs.connection = conn;
  {
    // The cookie is read under the header's lock, and the braces release it before translation
    // starts.
    std::lock_guard<std::mutex> lock(pager->header().lock);
    inputs.schema_cookie = pager->header().schema_cookie;
  }
  return core::translate(std::move(statement), inputs);
}

EngineStatus StatementDb::exec(std::string_view sql) { return run(sql, nullptr); }

// Stops at the first error. Statements before it have already run and keep their effects, and
// their rows stay in rows. A null rows runs everything and drops the output.
EngineStatus StatementDb::run(std::string_view sql, Rows* rows) {
  parser::SqlStatementReader reader(sql);
  for (;;) {
    auto next = reader.next();
    if (auto* error = std::get_if<parser::SqlFrontEndError>(&next)) return Err{EngineError::parse(error->display())};
    auto& command = std::get<std::optional<parser::ParsedCommand>>(next);
    if (!command) return Unit{};
    // Translated only now, after the statement before has finished: in CREATE TABLE t(a); INSERT
    // INTO t ... the second needs the table the first made.
    MERIDRA_TRY(vdbe::Program program, translate_statement(std::move(command->statement)));
    // Registers and cursors are sized from the program, and every statement gets a fresh state.
    vdbe::ProgramState state(program.register_count, program.cursor_count());
    for (;;) {
      EngineResult<StepResult> r = vdbe::run_program_step(program, state, pager);
      if (!r.ok()) return Err{std::move(r).error()};
      if (*r == StepResult::Done) break;
      // A step that is neither Done nor Row is not retried here; it breaks the fixture's
      // assumption and stops the test.
      MERIDRA_INVARIANT(*r == StepResult::Row, "a statement runs to its end");
      if (rows) {
        Row row;
        for (std::size_t i = 0; i < state.current_row->count(); ++i) row.push_back(state.current_row->get_value(i));
        rows->push_back(std::move(row));
      }
    }
  }
}

void StatementDb::exec_ok(std::string_view sql) {
  EngineStatus r = exec(sql);
  EXPECT_TRUE(r.ok()) << sql << "\n  -> " << (r.ok() ? "" : r.error().to_string());
}

// On failure the error text replaces all rows, even those of earlier statements, so a comparison
// with expected rows also catches an error.
std::string StatementDb::query(std::string_view sql) {
  Rows rows;
  EngineStatus r = run(sql, &rows);
  return r.ok() ? rows_text(rows) : r.error().to_string();
}

std::string StatementDb::column_names(std::string_view sql) {
  auto program = translate(sql);
  if (!program.ok()) return program.error().to_string();
  std::string out;
  // Names come from the translated program, so nothing is run. A column without a name shows as ?.
  for (const auto& c : program->output_columns) out += (out.empty() ? "" : ",") + c.alias.value_or("?");
  return out;
}

std::string StatementDb::exec_error(std::string_view sql) {
  EngineStatus r = exec(sql);
  // Success gives ok, so an expected error that never came shows up as a plain mismatch.
  return r.ok() ? "ok" : r.error().to_string();
}

Rows StatementDb::schema_rows() {
  ReadScope read(*pager, *conn);
  auto rows = scan_tree(pager, 1, false);
  EXPECT_TRUE(rows.ok());
  return rows.ok() ? *rows : Rows{};
}

Rows StatementDb::table_rows(std::string_view name) {
  ReadScope read(*pager, *conn);
  auto table = conn->main_schema->get_btree_table(name);
  EXPECT_TRUE(table) << "no table " << name;
  if (!table) return {};
  // A table without rowids is kept as a tree ordered by its primary key, so the scan needs that
  // key's description. For the others the rowid comes first, and an INTEGER PRIMARY KEY column
  // reads NULL after it: 1|NULL|2|'p'.
  auto rows = table->has_rowid ? scan_tree(pager, table->root_page, true)
                               : scan_tree(pager, table->root_page, false,
                                           index_key_info(*Index::without_rowid_primary_key(*table)));
  EXPECT_TRUE(rows.ok()) << (rows.ok() ? "" : rows.error().to_string());
  return rows.ok() ? *rows : Rows{};
}

Rows StatementDb::index_entries(std::string_view table, std::string_view index_name) {
  ReadScope read(*pager, *conn);
  const Index* index = conn->main_schema->get_index(table, index_name);
  EXPECT_TRUE(index) << "no index " << index_name;
  if (!index) return {};
  std::vector<Collation> collations;
  // One collation for each index column, in index order, with Binary where the column names none.
  for (const auto& c : index->columns) collations.push_back(c.collation.value_or(Collation::Binary));
  auto rows = scan_tree(pager, index->root_page, false, index_key_info(*index), collations);
  EXPECT_TRUE(rows.ok()) << (rows.ok() ? "" : rows.error().to_string());
  return rows.ok() ? *rows : Rows{};
}

void StatementDb::reopen() {
  // The pager and connection must be replaced before the schema is loaded, because load_schema()
  // reads through both.
  pager = db->connect();
  conn = std::make_shared<FixtureConnection>(std::make_shared<MemoryIo>(), pager);
  conn->main_schema = load_schema();
}

std::shared_ptr<Schema> StatementDb::load_schema() {
  auto schema = std::make_shared<Schema>();
  // A temporary connection that shares the schema being filled. Its I/O object can be null because
  // prepare_rows() uses just the pager and the schema.
  FixtureConnection reader(nullptr, pager);
  reader.main_schema = schema;
  // Covers both prepare_rows() calls below: their own scopes find the depth above 0 and begin
  // nothing, so schema and statistics come from the same state.
  ReadScope read(*pager, *conn);
  auto rows = reader.prepare_rows("SELECT * FROM sqlite_schema");
  EXPECT_TRUE(rows.ok());
  if (!rows.ok()) return schema;
  auto loaded = load_schema_rows(rows->get(), *schema, nullptr);
  EXPECT_TRUE(loaded.ok()) << loaded.error().to_string();
  // The lookup works only after the schema rows are loaded, since those tell whether the table
  // exists and where its root is.
  if (schema->get_btree_table("sqlite_stat1")) {
    auto stat_rows = reader.prepare_rows("SELECT tbl, idx, stat FROM sqlite_stat1");
    EXPECT_TRUE(stat_rows.ok());
    if (stat_rows.ok()) EXPECT_TRUE(load_stat1_rows(stat_rows->get(), *schema).ok());
  }
  return schema;
}

// Writes a record straight into the table's tree. No affinity, constraint, trigger or index upkeep
// applies, so an integer stays an integer in a REAL column. The values cover every stored column,
// with NULL for an INTEGER PRIMARY KEY, whose value is the rowid argument.
void StatementDb::put_row(std::string_view name, std::int64_t rowid, const Row& values) {
  auto table = conn->main_schema->get_btree_table(name);
  ASSERT_TRUE(table);
  ASSERT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
  {
    BTreeCursor cursor(pager, static_cast<std::uint32_t>(table->root_page));
    ImmutableRecord record = ImmutableRecord::from_values(std::span<const Value>(values));
    ASSERT_TRUE(cursor.insert(TableRowId{rowid, record.payload()}).ok());
  }
  ASSERT_TRUE(pager->commit_tx().ok());
}

std::string StatementDb::check_integrity() {
  ReadScope read(*pager, *conn);
  std::vector<std::string> problems;
  const Schema& schema = *conn->main_schema;
  std::vector<std::string> names;
  for (const auto& [name, table] : schema.tables()) names.push_back(name);
  // Sorted so that problems are listed in the same order on every run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    auto table = schema.get_btree_table(name);
    if (!table) continue;
    std::vector<IntegrityCheckError> findings;
    // A walk can fail outright or finish with findings; both are reported.
    auto walked = integrity_check_tree(table->root_page, findings, *pager);
    if (!walked.ok()) problems.push_back(name + ": " + walked.error().to_string());
    for (const auto& f : findings) problems.push_back(name + ": " + f.to_string());
    // For a table without rowids the check ends with its own tree, since the comparison below
    // pairs entries with rows by rowid.
    if (!table->has_rowid) continue;
    const Rows rows = table_rows(name);
    for (const auto& index : schema.get_indices(name)) {
      findings.clear();
      auto index_walk = integrity_check_tree(index->root_page, findings, *pager);
      if (!index_walk.ok()) problems.push_back(index->name + ": " + index_walk.error().to_string());
      for (const auto& f : findings) problems.push_back(index->name + ": " + f.to_string());
      // Every row has exactly the entry its values make, and no entry lacks its row.
      Rows expected;
      for (const Row& row : rows) {
        Row key;
        for (const auto& c : index->columns) {
          // Place 0 of the row is the rowid, so the column at position 1 is found at 2. A rowid
          // alias is stored as NULL in the row but by value in the index, hence row[0].
          key.push_back(table->columns[c.pos_in_table].is_rowid_alias ? row[0] : row.at(c.pos_in_table + 1));
        }
        key.push_back(row[0]);
        expected.push_back(std::move(key));
      }
      Rows actual = index_entries(name, index->name);
      // Each index entry ends with its row's rowid. Sorting both sides by it makes the comparison
      // independent of the index's collations and DESC columns.
      auto by_rowid = [](const Row& a, const Row& b) { return a.back().as_integer() < b.back().as_integer(); };
      std::sort(expected.begin(), expected.end(), by_rowid);
      std::sort(actual.begin(), actual.end(), by_rowid);
      // Comparing the text also catches a wrong kind, as 2 and 2.0r differ.
      if (rows_text(expected) != rows_text(actual)) {
        problems.push_back(index->name + ": entries " + rows_text(actual) + " but rows make " + rows_text(expected));
      }
    }
  }
  if (problems.empty()) return "ok";
  std::string out;
  for (const auto& p : problems) out += (out.empty() ? "" : "\n") + p;
  return out;
}

// Columns are joined by | and rows by a semicolon and a space: (1, 'a') and (2, NULL) give 1|'a';
// 2|NULL. No rows give an empty string.
std::string rows_text(const Rows& rows) {
  std::string out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) out += "; ";
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      if (i > 0) out += "|";
      out += value_text(rows[r][i]);
    }
  }
  return out;
}

// Short makers for the rows that tests write out, as in {N(), I(2), T("p")}.
Value I(std::int64_t v) { return Value::integer(v); }
Value F(double v) { return Value::real(v); }
Value T(std::string v) { return Value::text(std::move(v)); }
Value N() { return Value::null(); }

}  // namespace quorl::core::testing

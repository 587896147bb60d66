// Fuzz target: SQL text run against a small database (tables with and without rowids, indexes, a view,
// triggers), a temporary table and an attached database in memory, and whatever databases, temporary
// objects and attached files the text makes itself, inside and outside transactions as the text says.
// Every file lands in the process's scratch folder (ScratchIo), whatever path the text names. Every file
// is the engine's own work, so beyond crashes and memory errors these are faults: a statement answering
// "Corrupt database" or an internal error (a resource limit aside), a database whose integrity check
// answers anything but "ok" after the text, and an index that does not hold the rows of its table (the
// rows read through the index differ from those read from the table alone).
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_run.hpp"
#include "scratch_io.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/schema/index.hpp"
#include "sql/extensions/builtin_extensions.hpp"

namespace {

using quorl::fuzz::Answer;
using quorl::fuzz::quote_identifier;
using quorl::fuzz::run_statement;

// The main database's tables, built once into a file whose bytes every input then starts from afresh:
// the setup's parsing and writing is not repeated per input.
constexpr std::string_view kMainSetup = R"(
CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT COLLATE NOCASE, b REAL, c BLOB, d);
CREATE INDEX ta ON t(a);
CREATE UNIQUE INDEX tbd ON t(b DESC, d);
CREATE TABLE w(k TEXT, v INTEGER, PRIMARY KEY(k, v)) WITHOUT ROWID;
CREATE TABLE log(x);
CREATE VIEW tv AS SELECT a, count(*) AS n FROM t GROUP BY a;
CREATE TRIGGER tins AFTER INSERT ON t BEGIN INSERT INTO log VALUES (NEW.id); END;
CREATE TRIGGER tdel BEFORE DELETE ON t WHEN OLD.id > 5 BEGIN UPDATE w SET v = v + 1 WHERE k = OLD.a; END;
INSERT INTO t VALUES (1, 'a', 1.5, x'00ff', NULL), (2, 'B', -2, NULL, 'text'), (3, NULL, 1e300, zeroblob(600), 7),
  (4, 'abc', 0.0, x'', '{"j":[1,2,{"k":null}]}'), (7, 'a', 2.5, NULL, 9223372036854775807);
INSERT INTO w VALUES ('a', 1), ('b', 2), ('c', -3);
PRAGMA wal_checkpoint;
)";

// What each input gets besides: an attached database and a temporary table with an index.
constexpr std::string_view kOtherSetup = R"(
ATTACH ':memory:' AS aux;
CREATE TABLE aux.u(y UNIQUE, z);
INSERT INTO aux.u VALUES (1, 'one'), (2, 'two');
CREATE TEMP TABLE tt(p, q);
CREATE INDEX temp.ttq ON tt(q);
INSERT INTO tt VALUES (1, 2), ('x', NULL);
)";

constexpr const char* kMainPath = "main.db";

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "fuzz_sql: %s\n", what.c_str());
  std::abort();
}

// The process's scratch folder under the working folder; parallel jobs each have their own.
const std::shared_ptr<quorl::fuzz::ScratchIo>& scratch() {
  static const std::shared_ptr<quorl::fuzz::ScratchIo> io = [] {
    const std::string folder = "fuzz_sql_scratch." + std::to_string(getpid());
    std::error_code failed;
    std::filesystem::remove_all(folder, failed);
    std::filesystem::create_directories(folder, failed);
    if (failed) fault("cannot make the scratch folder " + folder);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all("fuzz_sql_scratch." + std::to_string(getpid()), ignored);
    });
    return std::make_shared<quorl::fuzz::ScratchIo>(folder);
  }();
  return io;
}

std::shared_ptr<quorl::Connection> connect(std::string_view path) {
  auto db = quorl::Database::open_file(scratch(), std::string(path));
  if (!db.ok()) fault("cannot open " + std::string(path) + ": " + db.error().to_string());
  auto connection = (*db)->connect(quorl::core::builtin_extensions());
  if (!connection.ok()) fault("cannot connect: " + connection.error().to_string());
  return std::move(*connection);
}

const std::vector<char>& main_image() {
  static const std::vector<char> image = [] {
    quorl::fuzz::run_script(*connect(kMainPath), kMainSetup);
    std::ifstream in(scratch()->database_file(kMainPath), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    scratch()->clear();
    if (bytes.empty()) fault("the setup wrote no database");
    return bytes;
  }();
  return image;
}

bool resource_limit(const std::string& message) {
  for (std::string_view limit : {"out of memory", "memory limit", "exceeds its limit", "random source"}) {
    if (message.find(limit) != std::string::npos) return true;
  }
  return false;
}

// A statement's error that only a fault of the engine explains.
void check_answer(std::string_view sql, const Answer& answer) {
  if (!answer.error) return;
  const quorl::EngineError& e = *answer.error;
  const bool internal = e.kind() == quorl::EngineError::Kind::InternalError && !resource_limit(e.message());
  if (internal || e.kind() == quorl::EngineError::Kind::Corrupt) {
    const std::size_t first = sql.find_first_not_of(" \t\r\n");
    fault(e.to_string() + " from: " + std::string(sql.substr(first == std::string_view::npos ? 0 : first)));
  }
}

Answer checked(quorl::Connection& connection, const std::string& sql) {
  Answer answer = run_statement(connection, sql, true);
  check_answer(sql, answer);
  return answer;
}

// The text of a kept value (the kind's digit dropped).
std::string text_of(const std::string& value) { return value.substr(1); }

void check_integrity(quorl::Connection& connection, const std::string& db) {
  const Answer answer = checked(connection, "PRAGMA " + quote_identifier(db) + ".integrity_check");
  if (!answer.complete) return;
  if (answer.rows.size() == 1 && answer.rows[0].size() == 1 && answer.rows[0][0] == "3ok") return;
  std::string found;
  for (const auto& row : answer.rows) found += (row.empty() ? std::string() : text_of(row[0])) + "; ";
  fault("integrity_check of " + db + ": " + found);
}

// Every index of the database read whole through INDEXED BY, its columns and the rowid, against the
// same read of the table alone (NOT INDEXED): both the same rows, in any order. The indexes and their
// columns are the connection's schema of the database as it stands after the input.
void check_indexes(quorl::Connection& connection, std::size_t index, const std::string& db) {
  auto schema = connection.schema(index);
  if (!schema.ok()) return;
  const std::string qualifier = quote_identifier(db) + ".";
  for (const auto& [key, table] : (*schema)->tables()) {
    for (const auto& i : (*schema)->get_indices(table->name())) {
      std::string columns;
      for (const quorl::core::IndexColumn& c : i->columns) columns += quote_identifier(c.name) + ", ";
      const std::string read = "SELECT " + columns + "rowid FROM " + qualifier + quote_identifier(table->name());
      Answer through_index = checked(connection, read + " INDEXED BY " + quote_identifier(i->name));
      Answer through_table = checked(connection, read + " NOT INDEXED");
      // An index the schema lists for the table must serve a read of it as the table does.
      if (through_index.error && through_table.complete) {
        fault("reading " + db + "." + std::string(table->name()) + " INDEXED BY " + i->name +
              " fails: " + through_index.error->to_string());
      }
      if (!through_index.complete || !through_table.complete) continue;
      std::sort(through_index.rows.begin(), through_index.rows.end());
      std::sort(through_table.rows.begin(), through_table.rows.end());
      if (through_index.rows != through_table.rows) {
        fault("index " + db + "." + i->name + " holds other rows than its table: " +
              std::to_string(through_index.rows.size()) + " read through it, " +
              std::to_string(through_table.rows.size()) + " from the table");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view sql(reinterpret_cast<const char*>(data), size);
  const std::vector<char>& image = main_image();
  {
    std::ofstream out(scratch()->database_file(kMainPath), std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    if (!out.flush()) fault("cannot write the main database");
  }
  {
    const std::shared_ptr<quorl::Connection> connection = connect(kMainPath);
    quorl::fuzz::run_script(*connection, kOtherSetup, check_answer);
    quorl::fuzz::run_script(*connection, sql, check_answer);
    // What the input left behind must read back and check.
    for (const auto& db : connection->database_list()) {
      check_integrity(*connection, db.name);
      check_indexes(*connection, db.seq, db.name);
    }
    checked(*connection, "SELECT * FROM t");
    checked(*connection, "SELECT * FROM aux.u");
  }
  scratch()->clear();
  return 0;
}

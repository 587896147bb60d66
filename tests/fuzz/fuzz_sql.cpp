// Fuzz target: SQL text run against a small database (tables with and without rowids, indexes, a view,
// triggers, a temporary table and an attached database in memory), inside and outside transactions as
// the text says. ATTACH is left out of the input: it would open or create files at paths the fuzzer
// makes up.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_run.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/extensions/builtin_extensions.hpp"

namespace {

// The main database's tables, built once into a file whose bytes every input then opens afresh (as
// the embedded CRS database is opened): the setup's parsing and writing is not repeated per input.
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

// What each input gets besides: an attached database and a temporary table.
constexpr std::string_view kOtherSetup = R"(
ATTACH ':memory:' AS aux;
CREATE TABLE aux.u(y UNIQUE, z);
INSERT INTO aux.u VALUES (1, 'one'), (2, 'two');
CREATE TEMP TABLE tt(p, q);
INSERT INTO tt VALUES (1, 2), ('x', NULL);
)";

const std::vector<std::uint8_t>& main_image() {
  static const std::vector<std::uint8_t> image = [] {
    // One file per process: parallel fuzzing jobs run in one folder and must not remove each other's setup.
    const std::string path = "fuzz_sql_setup." + std::to_string(getpid()) + ".db";
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    {
      auto db = quorl::Database::open_file(std::make_shared<quorl::core::FileIo>(), path);
      if (!db.ok()) std::abort();
      auto connection = (*db)->connect(quorl::core::builtin_extensions());
      if (!connection.ok()) std::abort();
      quorl::fuzz::run_script(**connection, kMainSetup);
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    if (bytes.empty()) std::abort();
    return bytes;
  }();
  return image;
}

bool mentions_attach(std::string_view sql) {
  std::string lower(sql);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("attach") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view sql(reinterpret_cast<const char*>(data), size);
  if (mentions_attach(sql)) return 0;
  auto db = quorl::Database::open_from_memory(main_image());
  if (!db.ok()) return 0;
  auto connection = (*db)->connect(quorl::core::builtin_extensions());
  if (!connection.ok()) return 0;
  quorl::fuzz::run_script(**connection, kOtherSetup);
  quorl::fuzz::run_script(**connection, sql);
  // What the input left behind must still read back and check.
  quorl::fuzz::run_script(**connection, "SELECT * FROM t; SELECT * FROM aux.u; PRAGMA integrity_check;");
  return 0;
}

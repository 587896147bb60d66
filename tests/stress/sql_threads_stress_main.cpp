// sql_threads_stress [OPERATIONS]: the thread stress of tests/stress/sql_threads_stress.hpp at length,
// built with the thread sanitizer (CMake option MERIDRA_BUILD_TSAN, target sql_threads_stress_tsan),
// which reports every data race it sees on the way. Eight connections of one database in memory, then
// of one database file; then the wrapper's handles, whose statements share their connection's mutex,
// used from several threads at once; then the multi-version store's counters and maps. Exit status 1
// when a run reports a failure (the sanitizer's reports make it 66 on their own).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "sql/compat/wrapper/wrapper.hpp"
#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/core/mvcc/mvcc_store.hpp"
#include "sql_threads_stress.hpp"

namespace {

using quorl::Database;

bool report(const char* what, const quorl::stress::StressReport& r) {
  std::printf("%s: %lld transfers, %lld journal rows, %lld retries, %zu failures\n", what,
              static_cast<long long>(r.committed_transfers), static_cast<long long>(r.journal_rows),
              static_cast<long long>(r.busy), r.failures.size());
  for (const std::string& f : r.failures) std::printf("  %s\n", f.c_str());
  return r.failures.empty();
}

bool stress_database(const char* what, const std::shared_ptr<Database>& db, int operations) {
  auto c = db->connect();
  if (!c.ok()) return false;
  if (auto failed = quorl::stress::prepare_database(**c)) {
    std::printf("%s: set-up failed: %s\n", what, failed->c_str());
    return false;
  }
  return report(what, quorl::stress::run_threads(db, {8, operations}));
}

// Four threads share two wrapper connections of one database, each thread with statements of its own:
// statements of one connection take turns behind its mutex.
bool stress_wrapper(int operations) {
  auto db = quorl::Database::open_memory();
  if (!db.ok()) return false;
  strellum::Database database = *db;
  std::vector<strellum::Connection> connections;
  for (int i = 0; i < 2; ++i) connections.push_back(*strellum::connect(database));
  auto setup = *strellum::prepare(connections[0], "CREATE TABLE t(k INTEGER PRIMARY KEY, v)");
  (void)strellum::next_row(setup);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      const strellum::Connection& c = connections[i % 2];
      for (int n = 0; n < operations; ++n) {
        const bool write = n % 3 == 0;
        auto s =
            strellum::prepare(c, write ? "INSERT INTO t(v) VALUES (randomblob(64))" : "SELECT count(*), max(k) FROM t");
        if (!s.ok()) continue;  // busy: another connection writes
        for (;;) {
          auto row = strellum::next_row(*s);
          if (!row.ok() || !*row) break;
          if ((*row)->value(0).kind() != strellum::WrapperValue::Kind::Integer) ++failures;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::printf("wrapper: %d failures\n", failures.load());
  return failures.load() == 0;
}

// Transactions begin, insert versions of shared rows and commit on several threads while others sort
// versions by their begin timestamps.
bool stress_mvcc(int operations) {
  auto store = std::make_shared<quorl::core::MvccStore>();
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < operations; ++n) {
        const std::uint64_t tx = store->begin_tx();
        if (!store->insert(tx, quorl::core::Row{{7, n % 16}, {static_cast<std::uint8_t>(i)}}).ok()) ++failures;
        (void)store->get_begin_timestamp(quorl::core::TxID{tx});
        if (!store->commit_tx(tx).ok()) ++failures;
        (void)store->versions({7, n % 16});
        (void)store->scan_row_ids_for_table(7);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::printf("mvcc: %d failures\n", failures.load());
  return failures.load() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int operations = argc > 1 ? std::atoi(argv[1]) : 300;
  bool ok = true;
  ok = stress_database("memory", *Database::open_memory(), operations) && ok;
  char pattern[] = "/tmp/sql_threads_stress.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path dir = pattern;
  {
    auto db = Database::open_file(std::make_shared<quorl::core::FileIo>(), (dir / "stress.db").string());
    ok = db.ok() && stress_database("file", *db, operations / 4 + 1) && ok;
  }
  std::filesystem::remove_all(dir);
  ok = stress_wrapper(operations) && ok;
  ok = stress_mvcc(operations * 10) && ok;
  return ok ? 0 : 1;
}

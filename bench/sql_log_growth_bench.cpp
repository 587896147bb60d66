// How large the log of a shared database file grows beside a process that reads back to back: a reader
// process runs read transactions of about 3 ms each, one after another (BEGIN DEFERRED; SELECT; COMMIT),
// so that a snapshot is open at almost every moment, while writers commit 200 transactions of about 130
// pages (half a megabyte) each:
//   BackToBackReader/0   writer processes that open the file, commit 4 transactions and close, one after
//                        another (as a log-table service's short-lived jobs do)
//   BackToBackReader/1   one writer process that commits all 200 without closing
// Each run prints the log's and the file's size over time (every 100 ms, and as each writer ends) and
// reports the log's largest size, the file's size, the commits and the reader's transactions. The goal:
// the log stays within the README's bound, 41.2 MB of frames and one transaction's (10,000 frames at
// 4096-byte pages), however long the writers go on.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql_statement_run.hpp"

namespace quorl {
namespace {

using bench::die;
using bench::must;

constexpr int kTransactions = 200;
constexpr int kTransactionsPerWriter = 4;
constexpr int kRowsPerTransaction = 128;  // of nearly a page each

std::shared_ptr<Connection> open_connection(const std::string& path) {
  return must(must(Database::open_file(std::make_shared<core::FileIo>(), path), "open")->connect(), "connect");
}

// The statement's error text, or "" once it ran to its end.
std::string run(Connection& c, const std::string& sql) {
  auto s = c.prepare(sql);
  if (!s.ok()) return s.error().to_string();
  auto r = bench::run_to_end(**s);
  return r.ok() ? "" : r.error().to_string();
}

// A statement retried while the database is busy; the program ends on any other error.
void run_retrying(Connection& c, const std::string& sql) {
  for (;;) {
    const std::string r = run(c, sql);
    if (r.empty()) return;
    if (r.find("busy") == std::string::npos) die(sql + ": " + r);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

pid_t spawn(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return pid;
}

std::uint64_t size_of(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

int reader(const std::string& path, int stop_fd, int count_fd) {
  auto c = open_connection(path);
  std::int64_t reads = 0;
  for (;;) {
    struct pollfd stop {stop_fd, POLLIN, 0};
    if (::poll(&stop, 1, 0) == 1) break;
    if (!run(*c, "BEGIN DEFERRED").empty()) return 2;
    const bool read = run(*c, "SELECT n FROM c").empty();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    if (!run(*c, "COMMIT").empty()) return 3;
    if (read) ++reads;
  }
  (void)!::write(count_fd, &reads, sizeof reads);
  return 0;
}

int writer(const std::string& path, int transactions) {
  auto c = open_connection(path);
  (void)run(*c, "PRAGMA synchronous = OFF");
  for (int t = 0; t < transactions; ++t) {
    for (;;) {
      run_retrying(*c, "BEGIN IMMEDIATE");
      std::string r = run(*c, "UPDATE c SET n = n + 1");
      for (int i = 0; i < kRowsPerTransaction && r.empty(); ++i) {
        r = run(*c, "INSERT INTO r(pad) VALUES (randomblob(3900))");
      }
      if (r.empty()) r = run(*c, "COMMIT");
      if (r.empty()) break;
      (void)run(*c, "ROLLBACK");
      if (r.find("busy") == std::string::npos) die("writer: " + r);
    }
  }
  return 0;
}

void BM_BackToBackReader(benchmark::State& state) {
  const bool one_writer = state.range(0) != 0;
  for (auto _ : state) {
    char pattern[] = "/tmp/sql_log_growth_bench.XXXXXX";
    if (!::mkdtemp(pattern)) die("mkdtemp failed");
    const std::filesystem::path dir = pattern;
    const std::string path = (dir / "growth.db").string();
    {
      auto c = open_connection(path);
      bench::execute(*c, "CREATE TABLE c(n INTEGER)");
      bench::execute(*c, "INSERT INTO c VALUES (0)");
      bench::execute(*c, "CREATE TABLE r(k INTEGER PRIMARY KEY, pad BLOB)");
    }
    int stop[2], count[2];
    if (::pipe(stop) != 0 || ::pipe(count) != 0) die("pipe failed");
    const pid_t read_process = spawn([&] { return reader(path, stop[0], count[1]); });
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t peak = 0;
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    auto sample = [&](int committed, const char* when) {
      const std::uint64_t log = size_of(path + "-wal");
      peak = std::max(peak, log);
      std::printf("  %7.2f s  %3d commits  log %7.2f MB  file %7.2f MB%s\n", seconds(), committed, log / 1e6,
                  size_of(path) / 1e6, when);
    };
    const int each = one_writer ? kTransactions : kTransactionsPerWriter;
    std::printf("%s:\n", one_writer ? "one writer that keeps committing" : "writers that commit and close");
    for (int done = 0; done < kTransactions; done += each) {
      const pid_t w = spawn([&] { return writer(path, each); });
      auto last = std::chrono::steady_clock::now();
      int status = 0;
      while (::waitpid(w, &status, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (std::chrono::steady_clock::now() - last >= std::chrono::milliseconds(100)) {
          sample(done, "");
          last = std::chrono::steady_clock::now();
        }
      }
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("a writer failed");
      sample(done + each, one_writer ? "" : "  (a writer closed)");
    }
    (void)!::write(stop[1], "x", 1);
    int status = 0;
    ::waitpid(read_process, &status, 0);
    std::int64_t reads = 0;
    if (::read(count[0], &reads, sizeof reads) != static_cast<ssize_t>(sizeof reads)) die("the reader failed");
    state.counters["peak_log_MB"] = peak / 1e6;
    state.counters["file_MB"] = size_of(path) / 1e6;
    state.counters["commits"] = kTransactions;
    state.counters["reads"] = static_cast<double>(reads);
    for (int fd : {stop[0], stop[1], count[0], count[1]}) ::close(fd);
    std::filesystem::remove_all(dir);
  }
}

BENCHMARK(BM_BackToBackReader)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quorl

// What the log's bound costs a writer beside readers of other processes: one process commits transfers
// (two balances moved and a row of `pad` bytes added: about 4 pages a transaction, or about 100 with a
// 400,000-byte row) for a few seconds, alone or while reader processes read in one of these patterns:
//   short      3 processes, each reading in snapshots back to back (two reads and a COMMIT)
//   long       1 process holding 1.5 s snapshots, 10 ms apart
//   staggered  6 processes holding 400 ms snapshots, begun 67 ms apart
// Each run reports the writer's commits per second and that pace as a share of its pace alone (measured
// first in the same run), the log's largest size, the longest a commit held the write lock (the longest
// any other writer was kept out), and the snapshots the readers held, none of which may see a state that
// no commit made. The goals: beside short snapshots a writer of 100-page transactions keeps at least 0.67
// of its pace alone and one of 4-page transactions at least 0.48; beside long or staggered snapshots at
// least 0.25; the log within the README's bound (41.2 MB of frames and one transaction's). It is built
// with the other benchmarks (configure with -DMERIDRA_BUILD_BENCH=ON); build it against another
// revision's libraries (this file copied into that tree) to compare the two in one run.
// MERIDRA_LOG_BOUND_SECONDS sets the length of a run (8 s).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql_statement_run.hpp"

namespace quorl {
namespace {

using bench::die;
using bench::must;
using Clock = std::chrono::steady_clock;

constexpr int kAccounts = 20;
enum Pattern { kAlone, kShort, kLong, kStaggered };
const char* const kPatternNames[] = {"alone", "short", "long", "staggered"};

double seconds_per_run() {
  const char* s = std::getenv("MERIDRA_LOG_BOUND_SECONDS");
  return s ? std::atof(s) : 8.0;
}

std::shared_ptr<Connection> open_connection(const std::string& path) {
  return must(must(Database::open_file(std::make_shared<core::FileIo>(), path), "open")->connect(), "connect");
}

// The statement's first value (-1 without one), or its error text in `error`.
std::int64_t run(Connection& c, const std::string& sql, std::string* error = nullptr) {
  auto s = c.prepare(sql);
  if (!s.ok()) {
    if (error) *error = s.error().to_string();
    return -1;
  }
  auto r = bench::run_to_end(**s);
  if (!r.ok()) {
    if (error) *error = r.error().to_string();
    return -1;
  }
  return *r;
}

pid_t spawn(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return pid;
}

// Snapshots of `hold` ms, `gap` ms apart, begun after `offset` ms, until `end`: two reads of the sum of the
// balances in each. Writes the number of snapshots and of those that saw a state no commit made.
int reader(const std::string& path, double offset, double hold, double gap, Clock::time_point end, int out) {
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(offset));
  auto c = open_connection(path);
  std::int64_t counts[2] = {0, 0};
  while (Clock::now() < end) {
    std::string error;
    run(*c, "BEGIN DEFERRED");
    const std::int64_t first = run(*c, "SELECT sum(bal) FROM acct", &error);
    if (hold > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(hold));
    const std::int64_t second = run(*c, "SELECT sum(bal) FROM acct", &error);
    run(*c, "COMMIT");
    if (error.empty()) {
      ++counts[0];
      if (first != 100 * kAccounts || second != first) ++counts[1];
    }
    if (gap > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(gap));
  }
  (void)!::write(out, counts, sizeof counts);
  return 0;
}

// One transfer, retried while it is refused as busy; its row holds `pad` bytes.
void transfer(Connection& c, std::mt19937_64& random, int pad, std::int64_t k) {
  const std::string a = std::to_string(random() % kAccounts + 1), b = std::to_string(random() % kAccounts + 1);
  for (;;) {
    std::string error;
    run(c, "BEGIN", &error);
    if (error.empty()) run(c, "UPDATE acct SET bal = bal - 3 WHERE id = " + a, &error);
    if (error.empty()) run(c, "UPDATE acct SET bal = bal + 3 WHERE id = " + b, &error);
    if (error.empty()) {
      run(c, "INSERT INTO led VALUES (" + std::to_string(k) + ", randomblob(" + std::to_string(pad) + "))", &error);
    }
    if (error.empty()) run(c, "COMMIT", &error);
    if (error.empty()) return;
    run(c, "ROLLBACK");
    if (error.find("busy") == std::string::npos) die("transfer: " + error);
  }
}

std::uint64_t size_of(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

void BM_WriterBesideReaders(benchmark::State& state) {
  static std::map<int, double> pace_alone;  // commits per second alone, by transaction size
  const auto pattern = static_cast<Pattern>(state.range(0));
  const int pages = static_cast<int>(state.range(1));
  const int pad = pages >= 100 ? 400'000 : 3000;
  for (auto _ : state) {
    char folder[] = "/tmp/sql_log_bound_bench.XXXXXX";
    if (!::mkdtemp(folder)) die("mkdtemp failed");
    const std::filesystem::path dir = folder;
    const std::string path = (dir / "bound.db").string();
    {
      auto setup = open_connection(path);
      bench::execute(*setup, "CREATE TABLE acct(id INTEGER PRIMARY KEY, bal INTEGER)");
      bench::execute(*setup, "CREATE TABLE led(k INTEGER PRIMARY KEY, pad BLOB)");
      for (int i = 1; i <= kAccounts; ++i) {
        bench::execute(*setup, "INSERT INTO acct VALUES (" + std::to_string(i) + ", 100)");
      }
    }
    const double seconds = seconds_per_run();
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(200);
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    int counts[2];
    if (::pipe(counts) != 0) die("pipe failed");
    std::vector<pid_t> readers;
    auto add = [&](double offset, double hold, double gap) {
      readers.push_back(spawn([&, offset, hold, gap] { return reader(path, offset, hold, gap, end, counts[1]); }));
    };
    if (pattern == kShort) for (int i = 0; i < 3; ++i) add(0, 0, 0);
    if (pattern == kLong) add(0, 1500, 10);
    if (pattern == kStaggered) for (int i = 0; i < 6; ++i) add(67.0 * i, 400, 0);
    // The writer opens the file after the fork: the readers open it themselves.
    auto c = open_connection(path);
    std::this_thread::sleep_until(start);
    std::mt19937_64 random(7);
    std::vector<double> held;
    std::uint64_t peak = 0;
    for (std::int64_t k = 1; Clock::now() < end; ++k) {
      const Clock::time_point begun = Clock::now();
      transfer(*c, random, pad, k);
      held.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
      peak = std::max(peak, size_of(path + "-wal"));
    }
    std::int64_t snapshots = 0, never_were = 0;
    for (pid_t pid : readers) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      std::int64_t got[2];
      if (::read(counts[0], got, sizeof got) != static_cast<ssize_t>(sizeof got)) die("a reader failed");
      snapshots += got[0];
      never_were += got[1];
    }
    ::close(counts[0]);
    ::close(counts[1]);
    if (run(*c, "SELECT sum(bal) FROM acct") != 100 * kAccounts) die("the balances no longer add up");
    c.reset();
    std::filesystem::remove_all(dir);

    const double pace = held.size() / seconds;
    if (pattern == kAlone) pace_alone[pages] = pace;
    std::sort(held.begin(), held.end());
    const double p99 = held.empty() ? 0 : held[std::min(held.size() - 1, held.size() * 99 / 100)];
    const double frames = peak > 32 ? (peak - 32) / 4120.0 : 0;
    state.counters["commits_per_s"] = pace;
    state.counters["of_pace_alone"] = pace_alone.count(pages) ? pace / pace_alone[pages] : 0;
    state.counters["log_peak_MB"] = peak / 1e6;
    state.counters["log_peak_frames"] = frames;
    state.counters["lock_held_p99_ms"] = p99;
    state.counters["lock_held_max_ms"] = held.empty() ? 0 : held.back();
    state.counters["snapshots"] = static_cast<double>(snapshots);
    state.counters["never_were"] = static_cast<double>(never_were);
    std::printf("  %-9s %3d pages: %7.1f commits/s (%.2f of alone), log peak %6.2f MB (%5.0f frames), lock held p99 "
                "%6.1f ms, max %6.1f ms; %lld snapshots, %lld of a state that never was\n",
                kPatternNames[pattern], pages, pace, pace_alone.count(pages) ? pace / pace_alone[pages] : 0.0,
                peak / 1e6, frames, p99, held.empty() ? 0 : held.back(), static_cast<long long>(snapshots),
                static_cast<long long>(never_were));
  }
}

BENCHMARK(BM_WriterBesideReaders)
    ->Args({kAlone, 4})
    ->Args({kShort, 4})
    ->Args({kLong, 4})
    ->Args({kStaggered, 4})
    ->Args({kAlone, 100})
    ->Args({kShort, 100})
    ->Args({kLong, 100})
    ->Args({kStaggered, 100})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quorl

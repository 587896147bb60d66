// LIKE and GLOB throughput over CRS-like names: a constant pattern compiled once and kept in the
// statement's cache (the usual WHERE name LIKE '...' scan), the same pattern compiled for every row (no
// cache), and LIKE with ESCAPE, which is never cached.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sql/core/functions/pattern_match.hpp"

namespace {

using quorl::core::PatternCache;

std::vector<std::string> names() {
  std::vector<std::string> out;
  const char* bases[] = {"WGS 84 / UTM zone ", "NAD83(CSRS) / UTM zone ", "ETRS89 / LCC Germany (N-E) ",
                         "Pulkovo 1942 / Gauss-Kruger zone ", "Tokyo / Japan Plane Rectangular CS "};
  // The base, zone number and suffix all follow from i modulo 60, so the 1000 rows hold 60
  // distinct names. An even i gives an odd zone with S, an odd i an even zone with N: i = 31 gives
  // "NAD83(CSRS) / UTM zone 32N".
  for (int i = 0; i < 1000; ++i) out.push_back(bases[i % 5] + std::to_string(i % 60 + 1) + (i % 2 ? "N" : "S"));
  return out;
}

void BM_LikeCached(benchmark::State& state) {
  const std::vector<std::string> rows = names();
  // Declared outside the timed loop so that the compiled pattern outlives each call; a cache made
  // per iteration would start empty every time.
  PatternCache cache;
  std::size_t i = 0;
  for (auto _ : state) {
    // Of the 60 names only NAD83 zone 32N and WGS 84 zone 36N fit, so this mostly times failed
    // matches.
    auto r = quorl::core::exec_like(&cache, "%utm zone 3_n", rows[i++ % rows.size()]);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LikeCached);

void BM_LikeUncached(benchmark::State& state) {
  const std::vector<std::string> rows = names();
  std::size_t i = 0;
  for (auto _ : state) {
    // Keep the pattern and rows equal to BM_LikeCached, or the difference no longer shows the
    // cache alone.
    auto r = quorl::core::exec_like(nullptr, "%utm zone 3_n", rows[i++ % rows.size()]);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LikeUncached);

void BM_LikePrefixCached(benchmark::State& state) {
  const std::vector<std::string> rows = names();
  PatternCache cache;
  std::size_t i = 0;
  for (auto _ : state) {
    // One row in five begins this way.
    auto r = quorl::core::exec_like(&cache, "wgs 84%", rows[i++ % rows.size()]);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LikePrefixCached);

void BM_LikeEscape(benchmark::State& state) {
  const std::vector<std::string> rows = names();
  std::size_t i = 0;
  for (auto _ : state) {
    // The escaped underscore is literal and no name contains one, so every row is a miss.
    auto r = quorl::core::exec_like_escape("%zone 1!_%", rows[i++ % rows.size()], "!");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LikeEscape);

void BM_GlobCached(benchmark::State& state) {
  const std::vector<std::string> rows = names();
  PatternCache cache;
  std::size_t i = 0;
  for (auto _ : state) {
    // GLOB is case-sensitive, hence the capitals; six of the 60 names match, zones 12, 16, 22, 26,
    // 32 and 36.
    auto r = quorl::core::exec_glob(&cache, "*UTM zone [1-3]?N", rows[i++ % rows.size()]);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlobCached);

}  // namespace

// The batch road between two EPSG CRSs with a datum shift, without the Python layer: a facade's
// transform_block (its candidates chosen point by point for 4326 -> 27700, one operation for 4326 -> 2154)
// against its preferred operation's pipeline run in blocks with and without the height kept aside by
// push and pop. bench/datum_shift_bench.py measures the same through Python, with the goal.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "batch_road.hpp"
#include "db/crs_database_handle.hpp"
#include "transformer/facade.hpp"

namespace {

using meridra::engine::Coord4;

struct Pair {
  const char* source;
  const char* target;
  double west, south, east, north;
};

const Pair kPairs[] = {{"4326", "27700", -6.0, 50.0, 1.5, 58.5}, {"4326", "2154", -4.5, 42.5, 8.0, 51.0}};
constexpr std::size_t kPoints = 65536;

meridra::db::CrsDatabase& database() {
  static std::unique_ptr<meridra::db::CrsDatabase> db = std::move(meridra::db::CrsDatabase::open()).value();
  return *db;
}

std::optional<meridra::transformer::Facade> facade_of(const Pair& p) {
  auto source = database().crs_by_code(p.source);
  auto target = database().crs_by_code(p.target);
  if (!source || !target) return std::nullopt;
  auto f = meridra::transformer::build_facade(*source, *target, nullptr, {}, &database());
  if (!f.ok()) return std::nullopt;
  f->settings().always_xy = true;
  return std::move(f).value();
}

// Longitudes and latitudes in degrees, spread over the pair's area.
std::vector<Coord4> points_of(const Pair& p) {
  std::mt19937_64 rng(49);
  std::uniform_real_distribution<double> lon(p.west, p.east), lat(p.south, p.north);
  std::vector<Coord4> v(kPoints);
  for (Coord4& c : v) c = Coord4{lon(rng), lat(rng), 0, 0};
  return v;
}

void BM_FromCrsBlocks(benchmark::State& state) {
  const Pair& pair = kPairs[state.range(0)];
  const auto f = facade_of(pair);
  if (!f) return state.SkipWithError("no facade");
  const std::vector<Coord4> in = points_of(pair);
  std::vector<double> x(kPoints), y(kPoints);
  std::vector<std::pair<std::size_t, meridra::transformer::FacadeError>> failures;
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < kPoints; ++i) x[i] = in[i].x, y[i] = in[i].y;
    failures.clear();
    state.ResumeTiming();
    f->transform_block(x.data(), y.data(), nullptr, kPoints, {}, failures);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
  state.SetLabel(std::string(pair.source) + " -> " + pair.target);
}
BENCHMARK(BM_FromCrsBlocks)->DenseRange(0, 1);

// The preferred operation's own pipeline, with or without its push and pop steps, on radians.
void run_pipeline(benchmark::State& state, bool keep_push_pop) {
  const Pair& pair = kPairs[state.range(0)];
  const auto f = facade_of(pair);
  if (!f) return state.SkipWithError("no facade");
  std::string text = f->operation_text();
  if (!keep_push_pop) {
    for (const char* step : {"+step +proj=push +v_3 ", "+step +proj=pop +v_3 "}) {
      if (auto at = text.find(step); at != std::string::npos) text.erase(at, std::string(step).size());
    }
  }
  const auto pj = meridra::bench::compile_or_skip(state, text);
  if (!pj) return;
  std::vector<Coord4> in = points_of(pair);
  for (Coord4& c : in) c = Coord4{c.x * 0.017453292519943295, c.y * 0.017453292519943295, 0, 0};
  meridra::bench::run_blocks(state, *pj, in, false);
  state.SetLabel(std::string(pair.source) + " -> " + pair.target);
}

void BM_PipelineWithPushPop(benchmark::State& state) { run_pipeline(state, true); }
void BM_PipelineWithoutPushPop(benchmark::State& state) { run_pipeline(state, false); }
BENCHMARK(BM_PipelineWithPushPop)->DenseRange(0, 1);
BENCHMARK(BM_PipelineWithoutPushPop)->DenseRange(0, 1);

}  // namespace

// UTM forward and inverse through a compiled step, 1M points per iteration, single thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "batch_road.hpp"
#include "compiler/compile.hpp"
#include "projections/tmerc.hpp"

namespace {

using meridra::engine::Coord4;

// Measures transverse Mercator in both directions at three depths: the compiled UTM step point by
// point, the same step in blocks, and the bare ExactTmerc object. Every variant starts from the
// same regular grid over zone 32. The inverse variants first project that grid forward, outside
// the timed loop, so that they invert coordinates that have a known origin.
constexpr std::size_t kPoints = 1'000'000;

std::vector<Coord4> geographic_points() {
  std::vector<Coord4> pts(kPoints);
  constexpr double kDeg = M_PI / 180;
  for (std::size_t i = 0; i < kPoints; ++i) {
    // The index is split into a column (i % 1000) and, by integer division, a row (i / 1000). For
    // i = 500500 both fractions are 0.5, which gives longitude 9 and latitude 2 degrees. The last
    // point lies at 11.994 and 83.836 degrees, inside the zone.
    double u = static_cast<double>(i % 1000) / 1000.0;
    double v = static_cast<double>(i / 1000) / 1000.0;
    pts[i] = Coord4{(6 + 6 * u) * kDeg, (-80 + 164 * v) * kDeg, 0, 0};
  }
  return pts;
}

void run(benchmark::State& state, const char* text, bool inverse) {
  auto pj = meridra::bench::compile_or_skip(state, text);
  if (!pj) return;
  std::vector<Coord4> pts = geographic_points();
  if (inverse) {
    // Overwrites the geographic points with their projected images; value() requires that every
    // forward call succeeds on this grid.
    for (Coord4& p : pts) p = pj->apply_fwd(p).value();
  }
  for (auto _ : state) {
    double sum = 0;
    for (const Coord4& p : pts) {
      auto r = inverse ? pj->apply_inv(p) : pj->apply_fwd(p);
      // Summing makes each result matter, so the compiler cannot drop the calls; a failed point
      // adds 0.
      sum += r.ok() ? r->x : 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
  // Rate and invert together give elapsed time divided by points, in seconds: a million points in
  // 0.25 s give 2.5e-7, which the console prints as 250n.
  state.counters["ns_per_point"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kPoints), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The batch road: the points in blocks, as the facade passes them.
void run_batch(benchmark::State& state, const char* text, bool inverse) {
  auto pj = meridra::bench::compile_or_skip(state, text);
  if (!pj) return;
  std::vector<Coord4> pts = geographic_points();
  if (inverse) {
    for (Coord4& p : pts) p = pj->apply_fwd(p).value();
  }
  meridra::bench::run_blocks(state, *pj, pts, inverse);
}

void BM_UtmForward(benchmark::State& state) { run(state, "+proj=utm +zone=32 +ellps=GRS80", false); }
void BM_UtmForwardBatch(benchmark::State& state) { run_batch(state, "+proj=utm +zone=32 +ellps=GRS80", false); }
void BM_UtmInverseBatch(benchmark::State& state) { run_batch(state, "+proj=utm +zone=32 +ellps=GRS80", true); }
void BM_UtmInverse(benchmark::State& state) { run(state, "+proj=utm +zone=32 +ellps=GRS80", true); }

// The exact algorithm alone, without the step frame, on the unit ellipsoid.
void BM_ExactTmercState(benchmark::State& state) {
  auto el = meridra::engine::Ellipsoid::named("GRS80");
  auto tm = meridra::projections::ExactTmerc::create(*el, 0, 0.9996);
  std::vector<Coord4> pts = geographic_points();
  // The bare object is given no central meridian, so the 9 degrees of zone 32 are taken off here
  // and longitudes run from -3 to just under 3 degrees.
  for (Coord4& p : pts) p.x -= 9 * M_PI / 180;
  // Argument 0 selects forward and 1 inverse, matching the Arg calls at the registration.
  bool inverse = state.range(0) != 0;
  if (inverse) {
    for (Coord4& p : pts) {
      auto r = tm->fwd({p.x, p.y});
      p = Coord4{r->x, r->y, 0, 0};
    }
  }
  for (auto _ : state) {
    double sum = 0;
    for (const Coord4& p : pts) {
      auto r = inverse ? tm->inv({p.x, p.y}) : tm->fwd({p.x, p.y});
      sum += r.ok() ? r->x : 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_point"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kPoints), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ExactTmercState)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UtmForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UtmInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UtmForwardBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UtmInverseBatch)->Unit(benchmark::kMillisecond);

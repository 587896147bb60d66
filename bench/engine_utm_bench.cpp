// UTM forward and inverse through a compiled step, 1M points per iteration, single thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/compile.hpp"

namespace {

using meridra::engine::Coord4;

constexpr std::size_t kPoints = 1'000'000;

std::vector<Coord4> geographic_points() {
  std::vector<Coord4> pts(kPoints);
  constexpr double kDeg = M_PI / 180;
  for (std::size_t i = 0; i < kPoints; ++i) {
    double u = static_cast<double>(i % 1000) / 1000.0;
    double v = static_cast<double>(i / 1000) / 1000.0;
    pts[i] = Coord4{(6 + 6 * u) * kDeg, (-80 + 164 * v) * kDeg, 0, 0};
  }
  return pts;
}

void run(benchmark::State& state, const char* text, bool inverse) {
  auto pj = meridra::engine::operation_from_proj_string(text);
  if (!pj.ok()) {
    state.SkipWithError(pj.error().fmt().c_str());
    return;
  }
  std::vector<Coord4> pts = geographic_points();
  if (inverse) {
    for (Coord4& p : pts) p = pj->apply_fwd(p).value();
  }
  for (auto _ : state) {
    double sum = 0;
    for (const Coord4& p : pts) {
      auto r = inverse ? pj->apply_inv(p) : pj->apply_fwd(p);
      sum += r.ok() ? r->x : 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
  state.counters["ns_per_point"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kPoints), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_UtmForward(benchmark::State& state) { run(state, "+proj=utm +zone=32 +ellps=GRS80", false); }
void BM_UtmInverse(benchmark::State& state) { run(state, "+proj=utm +zone=32 +ellps=GRS80", true); }

}  // namespace

BENCHMARK(BM_UtmForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UtmInverse)->Unit(benchmark::kMillisecond);

// 7-parameter Helmert datum shift (cart, helmert, inverse cart) on 1M points: once as a compiled
// pipeline, once by calling the three operations directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "batch_road.hpp"
#include "compiler/compile.hpp"
#include "engine/core/contexts.hpp"
#include "engine/core/coord_stack.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/file_provider.hpp"
#include "compiler/tokenizer.hpp"
#include "transformations/registry.hpp"

namespace {

using meridra::engine::Coord4;

// Times one datum shift along three routes: a compiled pipeline called point by point, the same
// pipeline fed in blocks, and the three operation objects called by hand with no pipeline around
// them. Each route takes its input from points(), whose fixed seed yields the same million
// coordinates every time, so the timings differ by route and not by data. Compiling, building the
// operations and generating the points happen before the timed loops.
constexpr std::size_t kPoints = 1'000'000;
constexpr const char* kHelmert =
    "+towgs84=-81.07,-89.36,-115.75,0.485,0.024,0.413,-0.54 +convention=position_vector";

std::vector<Coord4> points() {
  std::mt19937_64 rng(7);
  // Longitude and latitude are in radians: 3.1 and 1.5 stop short of pi and pi/2 (about 177.6 and
  // 85.9 degrees), which keeps the points off the antimeridian and the poles.
  std::uniform_real_distribution<double> lon(-3.1, 3.1), lat(-1.5, 1.5), h(-100, 3000);
  std::vector<Coord4> v(kPoints);
  for (Coord4& c : v) c = Coord4{lon(rng), lat(rng), h(rng), 0};
  return v;
}

// The space after helmert keeps it apart from the first shift parameter when the text is split
// into tokens. +inv turns the last cart around, from geocentric back to geographic on intl.
const std::string kPipeline = std::string("+proj=pipeline +step +proj=cart +ellps=GRS80 +step +proj=helmert ") +
                              kHelmert + " +step +inv +proj=cart +ellps=intl";

void BM_HelmertPipeline(benchmark::State& state) {
  auto pj = meridra::bench::compile_or_skip(state, kPipeline);
  if (!pj) return;
  const std::vector<Coord4> in = points();
  for (auto _ : state) {
    for (const Coord4& c : in) benchmark::DoNotOptimize(pj->apply_fwd(c));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_HelmertPipeline)->Unit(benchmark::kMillisecond);

// The same pipeline on the batch road, in blocks as the facade passes them.
void BM_HelmertPipelineBatch(benchmark::State& state) {
  auto pj = meridra::bench::compile_or_skip(state, kPipeline);
  if (!pj) return;
  meridra::bench::run_blocks(state, *pj, points(), false);
}
BENCHMARK(BM_HelmertPipelineBatch)->Unit(benchmark::kMillisecond);

void BM_HelmertOperations(benchmark::State& state) {
  namespace tr = meridra::transformations;
  const auto grs80 = meridra::engine::Ellipsoid::named("GRS80").value();
  const auto intl = meridra::engine::Ellipsoid::named("intl").value();
  const meridra::engine::FileMap files;
  const auto none = meridra::engine::tokenize_proj_string("");
  const auto helmert_params = meridra::engine::tokenize_proj_string(kHelmert);
  auto cart_in = tr::transformation_by_name("cart", {grs80, none, files}).value();
  auto helmert = tr::transformation_by_name("helmert", {grs80, helmert_params, files}).value();
  // The ellipsoids must match kPipeline, GRS80 going in and intl coming out, or the two benchmarks
  // would compute different shifts.
  auto cart_out = tr::transformation_by_name("cart", {intl, none, files}).value();
  const std::vector<Coord4> in = points();
  for (auto _ : state) {
    for (const Coord4& c : in) {
      // One frame per point, alive across the three calls; its set-up and tear-down are part of
      // the measured time.
      meridra::engine::CoordStackFrame frame;
      auto a = cart_in.operation->fwd4d(c);
      auto b = helmert.operation->fwd4d(a.value());
      benchmark::DoNotOptimize(cart_out.operation->inv4d(b.value()));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_HelmertOperations)->Unit(benchmark::kMillisecond);

}  // namespace

// Forward and inverse of four projections that most projected CRSs use (Lambert conformal conic,
// Mercator, polar stereographic, Lambert azimuthal equal area) on 1M points each, through the compiled
// step as users run it, point by point and on the batch road in blocks; on the batch road also the other
// aspects of the azimuthal ones (polar and spherical equal-area, oblique stereographic on the ellipsoid
// and on the sphere) and the double stereographic through the Gauss conformal sphere (a Dutch-like set-up
// on Bessel's ellipsoid). ns per point = 1e9 / items_per_second.
#include <benchmark/benchmark.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "batch_road.hpp"
#include "compiler/compile.hpp"
#include "engine/core/angles.hpp"

namespace {

using meridra::engine::Coord4;
using meridra::engine::Direction;

// Points in each benchmark's input, and also the item count credited to each pass in run, so both
// have to use this one constant for the rate to stay true.
constexpr std::size_t kPoints = 1'000'000;
using meridra::engine::kDegToRad;

// One projection set-up, with the box its test points are drawn from. The text goes to
// compile_or_skip unchanged.
struct Case {
  const char* text;
  // The box has to stay where the forward projection succeeds: a single failing point makes inputs
  // give up, and the inverse benchmark is skipped. Mercator stops at 80 degrees, for example,
  // because its northing grows without bound towards the poles.
  double lon_min, lon_max, lat_min, lat_max;  // degrees, inside the projection's domain
};

// The benchmarks below pick their case by position, so a new entry belongs at the end; one put in
// the middle would silently give the later benchmarks another projection. Cases 0 to 3 and 8 run
// both point by point and in blocks, cases 4 to 7 in blocks only.
const Case kCases[] = {
    {"+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +ellps=GRS80", -130, -60, 15, 70},
    {"+proj=merc +ellps=WGS84", -180, 180, -80, 80},
    {"+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +ellps=WGS84", -180, 180, 40, 89},
    {"+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80", -30, 50, 25, 75},
    {"+proj=laea +lat_0=90 +lon_0=0 +ellps=WGS84", -180, 180, 30, 89},
    {"+proj=laea +lat_0=40 +lon_0=-100 +R=6371000", -140, -60, 10, 70},
    {"+proj=stere +lat_0=52 +lon_0=10 +k_0=0.9999 +ellps=GRS80", -30, 50, 25, 75},
    {"+proj=stere +lat_0=40 +lon_0=-100 +R=6371000", -140, -60, 10, 70},
    {"+proj=sterea +lat_0=52.156 +lon_0=5.387 +k=0.9999079 +x_0=155000 +y_0=463000 +ellps=bessel", -10, 20, 40, 65},
};

// Draws kPoints points spread evenly in longitude and latitude over the box (not evenly by area),
// and gives them in radians with the last two coordinates zero.
std::vector<Coord4> geographic_points(const Case& c) {
  // The fixed seed gives the same points on every call, so the point by point and batch runs of a
  // case work on equal input and their times can be compared.
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> lon(c.lon_min, c.lon_max), lat(c.lat_min, c.lat_max);
  std::vector<Coord4> v(kPoints);
  // Both draws come from one generator, and the braces fix their order, longitude first. With
  // parentheses the order would be unspecified and the points could differ between compilers. A
  // longitude of -96 degrees becomes about -1.6755.
  for (Coord4& p : v) p = Coord4{lon(rng) * kDegToRad, lat(rng) * kDegToRad, 0, 0};
  return v;
}

// Geographic points, or their projected images for the inverse; none (the benchmark skipped) on an error.
std::optional<std::vector<Coord4>> inputs(benchmark::State& state, const meridra::engine::Pj& pj, const Case& c,
                                          Direction direction) {
  std::vector<Coord4> in = geographic_points(c);
  // Forward needs no preparation, so these points are never checked here; an error on one shows up
  // only in the loop that projects them.
  if (direction == Direction::Forward) return in;
  for (Coord4& p : in) {
    // The images are made point by point even when the caller is run_batch, so both inverse
    // benchmarks of a case start from the same coordinates. This work comes before the timed loop
    // and is not measured.
    auto r = meridra::engine::apply_operation(pj, Direction::Forward, p);
    if (!r.ok()) {
      // One failure drops the whole set rather than the one point, so a returned vector has
      // exactly kPoints entries, which the item count in run relies on.
      state.SkipWithError(r.error().fmt().c_str());
      return std::nullopt;
    }
    // Overwrites the geographic point with its image, in place, so no second vector of a million
    // points is needed.
    p = *r;
  }
  return in;
}

// Forward over geographic points, or inverse over their projected images.
void run(benchmark::State& state, const Case& c, Direction direction) {
  auto pj = meridra::bench::compile_or_skip(state, c.text);
  if (!pj) return;
  const auto found = inputs(state, *pj, c, direction);
  if (!found) return;
  // A reference into found, which lives until run returns, so the points are not copied.
  const std::vector<Coord4>& in = *found;
  for (auto _ : state) {
    // Starts again at zero on each pass, so every iteration does the same work.
    double sum = 0;
    for (const Coord4& p : in) {
      auto r = meridra::engine::apply_operation(*pj, direction, p);
      // A failing point adds nothing to the sum and does not stop the pass, but it still counts as
      // an item below.
      if (r.ok()) sum += r->x + r->y;
    }
    // Makes the sum count as used; otherwise the compiler could drop the additions and whatever
    // part of the projection it can see through.
    benchmark::DoNotOptimize(sum);
  }
  // Each iteration is one pass over all the points: 50 ms a pass gives 20 million items per
  // second, or 50 ns per point.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPoints));
}

// The same on the batch road, in blocks as the facade passes them.
void run_batch(benchmark::State& state, const Case& c, Direction direction) {
  auto pj = meridra::bench::compile_or_skip(state, c.text);
  if (!pj) return;
  const auto in = inputs(state, *pj, c, direction);
  // There is no loop over state here: run_blocks gets the state and the prepared points, with the
  // direction turned into a flag that is true for the inverse.
  if (in) meridra::bench::run_blocks(state, *pj, *in, direction == Direction::Inverse);
}

void BM_LccForward(benchmark::State& s) { run(s, kCases[0], Direction::Forward); }
void BM_LccInverse(benchmark::State& s) { run(s, kCases[0], Direction::Inverse); }
void BM_MercForward(benchmark::State& s) { run(s, kCases[1], Direction::Forward); }
void BM_MercInverse(benchmark::State& s) { run(s, kCases[1], Direction::Inverse); }
void BM_StereForward(benchmark::State& s) { run(s, kCases[2], Direction::Forward); }
void BM_StereInverse(benchmark::State& s) { run(s, kCases[2], Direction::Inverse); }
void BM_LaeaForward(benchmark::State& s) { run(s, kCases[3], Direction::Forward); }
void BM_LaeaInverse(benchmark::State& s) { run(s, kCases[3], Direction::Inverse); }
// From here the same cases go through run_batch; each pairs with the benchmark above that has the
// same name without Batch.
void BM_LccForwardBatch(benchmark::State& s) { run_batch(s, kCases[0], Direction::Forward); }
void BM_LccInverseBatch(benchmark::State& s) { run_batch(s, kCases[0], Direction::Inverse); }
void BM_MercForwardBatch(benchmark::State& s) { run_batch(s, kCases[1], Direction::Forward); }
void BM_MercInverseBatch(benchmark::State& s) { run_batch(s, kCases[1], Direction::Inverse); }
void BM_StereForwardBatch(benchmark::State& s) { run_batch(s, kCases[2], Direction::Forward); }
void BM_StereInverseBatch(benchmark::State& s) { run_batch(s, kCases[2], Direction::Inverse); }
void BM_LaeaForwardBatch(benchmark::State& s) { run_batch(s, kCases[3], Direction::Forward); }
void BM_LaeaInverseBatch(benchmark::State& s) { run_batch(s, kCases[3], Direction::Inverse); }
void BM_LaeaPolarForwardBatch(benchmark::State& s) { run_batch(s, kCases[4], Direction::Forward); }
void BM_LaeaPolarInverseBatch(benchmark::State& s) { run_batch(s, kCases[4], Direction::Inverse); }
void BM_LaeaSphereForwardBatch(benchmark::State& s) { run_batch(s, kCases[5], Direction::Forward); }
void BM_LaeaSphereInverseBatch(benchmark::State& s) { run_batch(s, kCases[5], Direction::Inverse); }
void BM_StereObliqueForwardBatch(benchmark::State& s) { run_batch(s, kCases[6], Direction::Forward); }
void BM_StereObliqueInverseBatch(benchmark::State& s) { run_batch(s, kCases[6], Direction::Inverse); }
void BM_StereSphereForwardBatch(benchmark::State& s) { run_batch(s, kCases[7], Direction::Forward); }
void BM_StereSphereInverseBatch(benchmark::State& s) { run_batch(s, kCases[7], Direction::Inverse); }
// Case 8 is again measured on both roads, unlike the four cases before it.
void BM_StereaForward(benchmark::State& s) { run(s, kCases[8], Direction::Forward); }
void BM_StereaInverse(benchmark::State& s) { run(s, kCases[8], Direction::Inverse); }
void BM_StereaForwardBatch(benchmark::State& s) { run_batch(s, kCases[8], Direction::Forward); }
void BM_StereaInverseBatch(benchmark::State& s) { run_batch(s, kCases[8], Direction::Inverse); }

}  // namespace

// The function's name becomes the reported name, which a --benchmark_filter matches. Times are
// shown in milliseconds per pass over the million points.
BENCHMARK(BM_LccForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LccInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MercForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MercInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StereForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StereInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaeaForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaeaInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LccForwardBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LccInverseBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MercForwardBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MercInverseBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StereForwardBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StereInverseBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaeaForwardBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaeaInverseBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaeaPolarForwardBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaeaPolarInverseBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaeaSphereForwardBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaeaSphereInverseBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StereObliqueForwardBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StereObliqueInverseBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StereSphereForwardBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StereSphereInverseBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StereaForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StereaInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StereaForwardBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StereaInverseBatch)->Unit(benchmark::kMillisecond);

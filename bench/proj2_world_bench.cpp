// Forward and inverse of four world projections (Robinson, Mollweide, Equal Earth on the ellipsoid,
// HEALPix) over 1M points each, through the compiled step. ns per point = 1e9 / items_per_second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "compiler/compile.hpp"
#include "engine/core/angles.hpp"

namespace {

using meridra::engine::Coord4;
using meridra::engine::Direction;

// Times four world projections in each direction with one routine, world(), which takes an index
// into kWorld and a direction. It compiles the step, prepares a million inputs through inputs(),
// and only then enters the timed loop. For the inverse the inputs are forward images of random
// geographic points, so they lie on the map.
constexpr std::size_t kPoints = 1'000'000;
using meridra::engine::kDegToRad;

// The registrations at the end refer to these entries by position, so reordering them would put
// results under the wrong names.
const char* const kWorld[] = {
    "+proj=robin +R=6371000",
    "+proj=moll +R=6371000",
    "+proj=eqearth +ellps=WGS84",
    "+proj=healpix +ellps=WGS84",
};

// Points over the whole map, and (for the inverse) their images.
std::vector<Coord4> inputs(const meridra::engine::Pj& pj, bool projected) {
  std::mt19937_64 rng(7);
  // Degrees, stopping just short of the antimeridian and the poles; the conversion to radians
  // follows at each draw.
  std::uniform_real_distribution<double> lon(-179.9, 179.9), lat(-89.5, 89.5);
  std::vector<Coord4> v;
  v.reserve(kPoints);
  // Loops on the number kept, not drawn: a point whose forward projection fails is replaced by a
  // new draw, so both directions time exactly kPoints points.
  while (v.size() < kPoints) {
    Coord4 p{lon(rng) * kDegToRad, lat(rng) * kDegToRad, 0, 0};
    if (!projected) {
      v.push_back(p);
    } else if (auto r = meridra::engine::apply_operation(pj, Direction::Forward, p); r.ok()) {
      v.push_back(*r);
    }
  }
  return v;
}

void world(benchmark::State& state, int index, Direction direction) {
  auto pj = meridra::engine::operation_from_proj_string(kWorld[index]);
  if (!pj.ok()) {
    state.SkipWithError(pj.error().fmt().c_str());
    return;
  }
  const std::vector<Coord4> in = inputs(*pj, direction == Direction::Inverse);
  for (auto _ : state) {
    double sum = 0;
    for (const Coord4& p : in) {
      // Adding both coordinates keeps the whole result in use; failed points are left out of the
      // sum but still count as processed items.
      if (auto r = meridra::engine::apply_operation(*pj, direction, p); r.ok()) sum += r->x + r->y;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPoints));
}

}  // namespace

BENCHMARK_CAPTURE(world, RobinForward, 0, Direction::Forward)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(world, RobinInverse, 0, Direction::Inverse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(world, MollForward, 1, Direction::Forward)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(world, MollInverse, 1, Direction::Inverse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(world, EqEarthForward, 2, Direction::Forward)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(world, EqEarthInverse, 2, Direction::Inverse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(world, HealpixForward, 3, Direction::Forward)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(world, HealpixInverse, 3, Direction::Inverse)->Unit(benchmark::kMillisecond);

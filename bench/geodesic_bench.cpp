// Geodesic inverse and direct problems per pair of points on WGS84 (random pairs over the whole
// ellipsoid, a fixed set cycled so that generating them is not measured).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/geodesic/geodesic.hpp"

namespace {

using meridra::engine::Geodesic;

struct Pair {
  double lat1, lon1, lat2, lon2, azi1, s12;
};

const std::vector<Pair>& pairs() {
  static const std::vector<Pair> v = [] {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> ulat(-90, 90), ulon(-180, 180), uazi(-180, 180), us(0, 2e7);
    std::vector<Pair> out(4096);
    for (Pair& p : out) p = {ulat(rng), ulon(rng), ulat(rng), ulon(rng), uazi(rng), us(rng)};
    return out;
  }();
  return v;
}

// Runs one solver call per iteration, cycling through the fixed pairs.
template <class Call>
void run(benchmark::State& state, Call call) {
  const Geodesic g(6378137, 1 / 298.257223563);
  const auto& v = pairs();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(call(g, v[i++ & 4095]));
}

void BM_GeodesicInverse(benchmark::State& state) {
  run(state, [](const Geodesic& g, const Pair& p) { return g.inverse(p.lat1, p.lon1, p.lat2, p.lon2); });
}
BENCHMARK(BM_GeodesicInverse);

void BM_GeodesicGenInverse(benchmark::State& state) {
  run(state, [](const Geodesic& g, const Pair& p) { return g.gen_inverse(p.lat1, p.lon1, p.lat2, p.lon2); });
}
BENCHMARK(BM_GeodesicGenInverse);

void BM_GeodesicDirect(benchmark::State& state) {
  run(state, [](const Geodesic& g, const Pair& p) { return g.direct(p.lat1, p.lon1, p.azi1, p.s12); });
}
BENCHMARK(BM_GeodesicDirect);

}  // namespace

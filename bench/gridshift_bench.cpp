// hgridshift on 1M points through an NTv2 grid and a deflate-compressed GeoTIFF grid (Huffman-coded with
// the floating-point predictor; both 0.05-degree lattices over 20 x 20 degrees), with the points in random order and in
// scan order (row by row), plus the construction cost of each (reading and decoding the grid).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "../tests/cpp/grids/grid_file_builders.hpp"
#include "../tests/cpp/grids/geotiff/tiff_builder.hpp"
#include "engine/core/angles.hpp"
#include "engine/core/contexts.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/file_provider.hpp"
#include "compiler/tokenizer.hpp"
#include "transformations/registry.hpp"

namespace {

using meridra::engine::Coord4;

// Measures a horizontal grid shift read from two file formats that carry lattices of the same size
// and spacing. The grid files are generated in memory once and served through files(); build()
// then makes an hgridshift operation from one of them by name. run() times a million shifts per
// iteration, forward or inverse, in random or scan order, while BM_Construct times build() itself.
constexpr std::size_t kPoints = 1'000'000;
using meridra::engine::kDegToRad;
// 400 cells of 0.05 degrees need 401 nodes, since both edges carry one.
constexpr int kNodes = 401;  // 20 degrees at 0.05

// Smooth shifts of a few arc-seconds, so that the inverse iterates as on a real grid.
float shift(int row, int col, int band) {
  // The sine and cosine each stay within 1, so shifts lie between 0 and 4 arc-seconds. The band
  // enters as a phase, which makes the two components differ.
  return static_cast<float>(2.0 + std::sin(row * 0.01 + band) + std::cos(col * 0.013));
}

meridra::test::Bytes ntv2_grid() {
  const double step = 180;  // arc-seconds
  // Limits are south, north, east, west in arc-seconds, with longitude counted positive to the
  // west as NTv2 does: 72000 is 20 degrees, and east = -72000 means 20 degrees east. The area is
  // thus 0 to 20 degrees in both axes, as in the GeoTIFF.
  return meridra::test::ntv2_file({{"A", "NONE", 0, 72000, -72000, 0, step, step}}, false, "SECONDS",
                                  [](int r, int c) { return std::pair<float, float>{shift(r, c, 0), shift(r, c, 1)}; });
}

meridra::test::Bytes deflate_geotiff() {
  meridra::test::GeoTiffSpec s;
  s.width = kNodes;
  s.height = kNodes;
  s.spp = 2;
  // 401 rows in strips of 16 make 26 strips, the last holding a single row.
  s.rows_per_strip = 16;
  s.compression = 8;
  s.huffman = true;
  s.predictor = 3;
  s.scale = {0.05, 0.05, 0};
  // Ties pixel (0, 0) to longitude 0, latitude 20, the north-west corner, so rows run southwards.
  s.tie = {0, 0, 0, 0, 20, 0};
  s.value = [](std::uint32_t r, std::uint32_t c, std::uint32_t k) { return shift(r, c, k); };
  return meridra::test::make_geotiff(s);
}

const meridra::engine::FileMap& files() {
  // Built on first use and kept for the whole run, so all benchmarks share the same grid bytes.
  static const meridra::engine::FileMap f = [] {
    meridra::engine::FileMap m;
    m.add("bench.gsb", ntv2_grid());
    m.add("bench.tif", deflate_geotiff());
    return m;
  }();
  return f;
}

meridra::engine::CoordOperationPtr build(const char* grid) {
  static const meridra::engine::Ellipsoid ell = meridra::engine::Ellipsoid::named("GRS80").value();
  const meridra::engine::ParamList params = meridra::engine::tokenize_proj_string(std::string("+grids=") + grid);
  const meridra::engine::TransformationContext ctx{ell, params, files()};
  auto r = meridra::transformations::transformation_by_name("hgridshift", ctx);
  // Null signals failure, which run() turns into a skipped benchmark.
  return r.ok() ? std::move(r.value().operation) : nullptr;
}

std::vector<Coord4> points(bool scan) {
  std::mt19937_64 rng(11);
  // The margin of 0.01 degrees is 36 arc-seconds, well above the largest shift of 4, so shifted
  // points stay inside the grid too.
  std::uniform_real_distribution<double> u(0.01, 19.99);
  std::vector<Coord4> v(kPoints);
  for (Coord4& c : v) c = Coord4{u(rng) * kDegToRad, u(rng) * kDegToRad, 0, 0};
  if (scan) {
    // Row by row from the north, west to east within a row of the lattice.
    std::sort(v.begin(), v.end(), [](const Coord4& a, const Coord4& b) {
      // Rows are numbered by whole 0.05-degree bands: latitude 10.12 falls in band 202. Higher
      // bands sort first, and longitude orders the points within a band.
      const double ra = std::floor(a.y / kDegToRad / 0.05), rb = std::floor(b.y / kDegToRad / 0.05);
      return ra != rb ? ra > rb : a.x < b.x;
    });
  }
  return v;
}

void run(benchmark::State& state, const char* grid, bool scan, bool inverse) {
  auto op = build(grid);
  if (!op) {
    state.SkipWithError("grid operation failed to build");
    return;
  }
  const std::vector<Coord4> in = points(scan);
  for (auto _ : state) {
    double sum = 0;
    for (const Coord4& c : in) {
      // The inverse takes the same geographic points as the forward, since a grid shift maps
      // degrees of the area onto nearly the same place.
      auto r = inverse ? op->inv4d(c) : op->fwd4d(c);
      if (r.ok()) sum += r->x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

void BM_Ntv2Random(benchmark::State& s) { run(s, "bench.gsb", false, false); }
void BM_Ntv2Scan(benchmark::State& s) { run(s, "bench.gsb", true, false); }
void BM_Ntv2RandomInverse(benchmark::State& s) { run(s, "bench.gsb", false, true); }
void BM_DeflateTiffRandom(benchmark::State& s) { run(s, "bench.tif", false, false); }
void BM_DeflateTiffScan(benchmark::State& s) { run(s, "bench.tif", true, false); }
void BM_DeflateTiffRandomInverse(benchmark::State& s) { run(s, "bench.tif", false, true); }

void BM_Construct(benchmark::State& state, const char* grid) {
  // Generates both grid files before timing starts; otherwise the first build would also pay for
  // encoding them.
  files();
  for (auto _ : state) benchmark::DoNotOptimize(build(grid));
}

BENCHMARK(BM_Ntv2Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ntv2Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ntv2RandomInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateTiffRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateTiffScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateTiffRandomInverse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Construct, ntv2, "bench.gsb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Construct, deflate_tiff, "bench.tif")->Unit(benchmark::kMillisecond);

}  // namespace

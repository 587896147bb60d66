// The transformer facade per point: building a facade from two CRS definitions, the single-operation
// path (towgs84 shift through the geocentric hub) and the per-point choice among database candidates
// with antimeridian extents.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "crs/database_lookup.hpp"
#include "crs/proj_string_reader.hpp"
#include "transformer/facade.hpp"

namespace {

using meridra::crs::Crs;
using meridra::transformer::Facade;

// Measures three costs of the transformer facade: building it from two definition texts,
// transforming through a single operation, and transforming when candidates with different extents
// compete for each point. The definitions are parsed here, and parsing must succeed because the
// value is taken at once. For the last case Regions stands in for a database and offers eight
// overlapping areas. Both transform benchmarks share run_points, which cycles through a fixed set
// of random points.
Crs crs_of(const char* text) { return std::move(meridra::crs::parse_proj_string(text)).value(); }

constexpr const char* kIntl = "+proj=longlat +ellps=intl +towgs84=-87,-98,-121 +no_defs";
constexpr const char* kWgs84 = "+proj=longlat +ellps=WGS84 +no_defs";

// Overrides just the two lookups that supply candidates and their areas; everything else keeps the
// behaviour of the empty lookup.
class Regions : public meridra::crs::EmptyDatabaseLookup {
 public:
  std::vector<meridra::crs::DbOtherTransformation> other_transformations_between(const std::string& s,
                                                                                     const std::string&) override {
    std::vector<meridra::crs::DbOtherTransformation> out;
    // Answers only for source code "1", the identifier that BM_TransformPerPointChoice puts on its
    // source CRS; the target code is ignored.
    if (s != "1") return out;
    for (int i = 0; i < 8; ++i) {
      meridra::crs::DbOtherTransformation r;
      r.code = std::to_string(100 + i);
      r.name = "region " + std::to_string(i);
      r.accuracy = 1.0 + i % 3;
      r.method_name = "Offset";
      r.proj_string = "+proj=affine +xoff=0.0001";
      // The loop index doubles as extent code, and extent_bbox turns it back into a number to
      // compute the box.
      r.extent_code = std::to_string(i);
      out.push_back(r);
    }
    return out;
  }
  std::optional<meridra::crs::GeoBox> extent_bbox(const std::string& code) override {
    const int i = std::stoi(code);
    // Boxes are 60 degrees wide and start every 45, so neighbours overlap by 15. Box 0 spans -150
    // to -90; box 7 starts at 165 and its east edge 225 wraps to -135, leaving east below west to
    // mark the antimeridian crossing.
    const double w = -180 + 45 * i + 30;
    return meridra::crs::GeoBox{w, -60, w + 60 > 180 ? w + 60 - 360 : w + 60, 60};
  }
};

std::vector<std::pair<double, double>> points() {
  std::mt19937_64 rng(11);
  // Latitudes reach 70 while the boxes end at 60, so some points fall in no candidate's extent.
  std::uniform_real_distribution<double> lon(-180, 180), lat(-70, 70);
  std::vector<std::pair<double, double>> v(4096);
  for (auto& p : v) p = {lon(rng), lat(rng)};
  return v;
}

void run_points(benchmark::State& state, const Facade& f) {
  const auto pts = points();
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask works as a modulo because the set holds 4096 points, a power of two; change both
    // together.
    const auto& p = pts[i++ & 4095];
    auto r = f.transform_2d(p.first, p.second);
    benchmark::DoNotOptimize(r.ok());
  }
}

void BM_BuildFacadeFromDefinitions(benchmark::State& state) {
  for (auto _ : state) {
    // Both texts are parsed anew in each iteration, so parsing counts towards the build time.
    auto f = meridra::transformer::build_facade(crs_of(kIntl), crs_of(kWgs84), nullptr, {}, nullptr);
    benchmark::DoNotOptimize(f.ok());
  }
}
BENCHMARK(BM_BuildFacadeFromDefinitions);

void BM_TransformSingleOperation(benchmark::State& state) {
  auto f = meridra::transformer::build_facade(crs_of(kIntl), crs_of(kWgs84), nullptr, {}, nullptr);
  run_points(state, *f);
}
BENCHMARK(BM_TransformSingleOperation);

void BM_TransformPerPointChoice(benchmark::State& state) {
  Regions lookup;
  meridra::crs::OperationOptions options;
  options.ensure_area_coverage = false;
  auto f = meridra::transformer::build_facade(crs_of(kWgs84).with_identifier({"EPSG", "1"}),
                                              crs_of(kIntl).with_identifier({"EPSG", "2"}), nullptr,
                                              options, &lookup);
  run_points(state, *f);
}
BENCHMARK(BM_TransformPerPointChoice);

}  // namespace

// The facade's batch road against its point road: arrays through transform_block give, point for point,
// what transform_3d gives (the same bits, the same errors) and leave the same last operation, with
// candidates chosen per point, failing, retried and falling back, with an area of use to check, from
// geographic, projected and non-Greenwich sides, and between EPSG CRSs of the embedded database.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../crs/factory/factory_test_support.hpp"
#include "db/crs_database_handle.hpp"
#include "transformer/facade.hpp"

namespace meridra::transformer {
namespace {

using crs::testing::crs_of;
using crs::testing::FakeLookup;
using crs::testing::offset_record;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr const char* kWgs84 = "+proj=longlat +ellps=WGS84 +no_defs";

struct Points {
  std::vector<double> x, y, z;
};

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A grid over [west, east] x [south, north] in `step`s, then the extra points.
Points grid_points(double west, double south, double east, double north, double step,
                   const std::vector<std::array<double, 2>>& extra) {
  Points p;
  for (double lat = south; lat <= north; lat += step) {
    for (double lon = west; lon <= east; lon += step) {
      p.x.push_back(lon);
      p.y.push_back(lat);
      p.z.push_back(lat - lon);
    }
  }
  for (const auto& e : extra) {
    p.x.push_back(e[0]);
    p.y.push_back(e[1]);
    p.z.push_back(1);
  }
  return p;
}

// Two facades built alike (each keeps its own last operation): one runs the points one by one, the other
// all at once.
void expect_roads_agree(const std::function<Facade()>& build, const Points& in, PointCall call, bool with_z,
                        const std::string& what) {
  const Facade by_point = build();
  const Facade by_block = build();
  const std::size_t n = in.x.size();
  std::vector<std::pair<std::size_t, std::string>> point_failures;
  std::vector<engine::Coord3> point_results(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto r = by_point.transform_3d(in.x[i], in.y[i], with_z ? in.z[i] : 0.0, call);
    if (r.ok()) {
      point_results[i] = *r;
    } else {
      point_failures.emplace_back(i, r.error().text());
    }
  }
  Points out = in;
  std::vector<std::pair<std::size_t, FacadeError>> failures;
  by_block.transform_block(out.x.data(), out.y.data(), with_z ? out.z.data() : nullptr, n, call, failures);
  std::vector<std::pair<std::size_t, std::string>> block_failures;
  for (const auto& [i, e] : failures) block_failures.emplace_back(i, e.text());
  EXPECT_EQ(block_failures, point_failures) << what;
  std::size_t next_failure = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (next_failure < point_failures.size() && point_failures[next_failure].first == i) {
      ++next_failure;
      continue;
    }
    const engine::Coord3& r = point_results[i];
    EXPECT_TRUE(same_bits(out.x[i], r.x) && same_bits(out.y[i], r.y) && (!with_z || same_bits(out.z[i], r.z)))
        << what << " point " << i << " (" << in.x[i] << ", " << in.y[i] << "): (" << out.x[i] << ", " << out.y[i]
        << ", " << out.z[i] << ") against (" << r.x << ", " << r.y << ", " << r.z << ")";
  }
  EXPECT_EQ(by_block.last_operation(), by_point.last_operation()) << what;
}

void expect_roads_agree_both_ways(const std::function<Facade()>& build, const Points& in, const std::string& what) {
  for (bool inverse : {false, true}) {
    for (bool with_z : {false, true}) {
      expect_roads_agree(build, in, PointCall{.inverse = inverse}, with_z,
                         what + (inverse ? " inverse" : " forward") + (with_z ? " with heights" : ""));
    }
  }
}

// Six database operations between two coded CRSs: two that fail everywhere and look best, four that work
// in their own boxes (one across the antimeridian). Where the failing ones are chosen, the third try takes
// the next best in their box, where the fallbacks (the first without grids, the default) fail again.
Facade per_point_facade(bool with_area) {
  FakeLookup lookup;
  lookup.extents["e-bad"] = {0, 0, 10, 10};
  lookup.extents["e-east"] = {0, -20, 20, 20};
  lookup.extents["e-west"] = {-20, -20, 0, 20};
  lookup.extents["e-pacific"] = {170, -20, -170, 20};
  auto& list = lookup.others[{"1", "2"}];
  list.push_back(offset_record("10", "bad", 0.5, "e-bad", "+proj=affine +xoff=inf"));
  list.back().grids = {"missing-grid.tif"};
  list.push_back(offset_record("11", "east", 1.0, "e-east", "+proj=affine +xoff=0.001"));
  list.push_back(offset_record("12", "west", 1.0, "e-west", "+proj=affine +xoff=0.002 +yoff=0.5"));
  list.push_back(offset_record("13", "pacific", 1.0, "e-pacific", "+proj=affine +xoff=0.003"));
  list.push_back(offset_record("14", "next best", 0.8, "e-bad", "+proj=affine +xoff=0.004"));
  list.push_back(offset_record("15", "also bad", 0.6, "e-bad", "+proj=affine +yoff=inf"));
  crs::OperationOptions options;
  options.ensure_area_coverage = false;
  options.allow_missing_grids = true;
  crs::Crs source = lookup.coded(crs_of(kWgs84), "1");
  if (with_area) source = crs::testing::with_area(std::move(source), -15, -15, 15, 15);
  crs::Crs target = lookup.coded(crs_of("+proj=longlat +ellps=GRS80"), "2");
  auto f = build_facade(std::move(source), std::move(target), nullptr, options, &lookup);
  MERIDRA_INVARIANT(f.ok(), "test facade does not build");
  if (with_area) f->settings().area_check = AreaCheck::RejectOutside;
  return std::move(f).value();
}

// Points on every road: inside each box, on their bounds, beyond 180 degrees, in no box, and points that
// are not numbers or infinite.
Points per_point_points() {
  return grid_points(-200, -30, 200, 30, 2.5,
                     {{0, 0}, {10, 10}, {20, -20}, {-20, 20}, {170, 0}, {-170, 0}, {180, 0}, {-180, 0}, {190, 5},
                      {-190, 5}, {kNan, 0}, {0, kNan}, {kInf, 0}, {5, 95}});
}

TEST(FacadeBlocks, CandidatesChosenPerPointRetriedAndFallenBackOn) {
  const Points points = per_point_points();
  expect_roads_agree_both_ways([] { return per_point_facade(false); }, points, "per point");
  expect_roads_agree_both_ways([] { return per_point_facade(true); }, points, "per point with an area of use");
}

TEST(FacadeBlocks, OneOperationWithAnAreaOfUse) {
  auto build = [] {
    auto f = build_facade(crs::testing::with_area(crs_of("+proj=longlat +ellps=intl +towgs84=-87,-98,-121 +no_defs"),
                                                  170, -10, -170, 10),
                          crs_of(kWgs84), nullptr, crs::OperationOptions{}, nullptr);
    MERIDRA_INVARIANT(f.ok(), "test facade does not build");
    f->settings().area_check = AreaCheck::RejectOutside;
    return std::move(f).value();
  };
  expect_roads_agree_both_ways(build, grid_points(160, -20, 200, 20, 1.25, {{kNan, 0}, {175, kNan}}),
                               "one operation with an area of use");
}

TEST(FacadeBlocks, ThreeTriesThenTheFallbacks) {
  // Three candidates that fail where they are chosen first, then the defaults: "wide" chosen by area, the
  // first one without grids, and the facade's own operation.
  for (bool with_area : {false, true}) {
    auto build = [with_area] {
      FakeLookup lookup;
      lookup.extents["box"] = {0, 0, 10, 10};
      lookup.extents["wide"] = {-50, -50, 50, 50};
      auto& list = lookup.others[{"1", "2"}];
      for (int i = 0; i < 3; ++i) {
        list.push_back(offset_record("f" + std::to_string(i), "fails " + std::to_string(i), 0.1 * (i + 1), "box",
                                     "+proj=affine +xoff=inf"));
      }
      list.push_back(offset_record("g", "good", 5.0, "box", "+proj=affine +xoff=0.001"));
      list.push_back(offset_record("w", "wide", 9.0, "wide", "+proj=affine +xoff=0.002"));
      crs::OperationOptions options;
      options.ensure_area_coverage = false;
      crs::Crs source = lookup.coded(crs_of(kWgs84), "1");
      if (with_area) source = crs::testing::with_area(std::move(source), -20, -20, 20, 20);
      crs::Crs target = lookup.coded(crs_of("+proj=longlat +ellps=GRS80"), "2");
      auto f = build_facade(std::move(source), std::move(target), nullptr, options, &lookup);
      MERIDRA_INVARIANT(f.ok(), "test facade does not build");
      return std::move(f).value();
    };
    expect_roads_agree_both_ways(build, grid_points(-60, -60, 60, 60, 2.5, {{0, 0}, {10, 10}, {50, -50}}),
                                 with_area ? "retries with a default" : "retries");
  }
}

TEST(FacadeBlocks, ProjectedAndNonGreenwichSidesChooseByTheirPlace) {
  auto projected = [] {
    FakeLookup lookup;
    lookup.extents["zone32"] = {6, 0, 12, 84};
    lookup.extents["elsewhere"] = {100, 0, 120, 84};
    auto& list = lookup.others[{"1", "2"}];
    list.push_back(offset_record("20", "utm 33", 0.5, "elsewhere", "+proj=utm +zone=33 +ellps=WGS84 +inv"));
    list.push_back(offset_record("21", "utm 32", 1.0, "zone32", "+proj=utm +zone=32 +ellps=WGS84 +inv"));
    crs::OperationOptions options;
    options.ensure_area_coverage = false;
    auto f = build_facade(lookup.coded(crs_of("+proj=utm +zone=32 +ellps=WGS84 +units=m +no_defs"), "1"),
                          lookup.coded(crs_of(kWgs84), "2"), nullptr, options, &lookup);
    MERIDRA_INVARIANT(f.ok(), "test facade does not build");
    return std::move(f).value();
  };
  Points utm;
  for (double e = -2e6; e <= 3e6; e += 1.25e5) {
    for (double n = -1e6; n <= 9.5e6; n += 2.5e5) {
      utm.x.push_back(e);
      utm.y.push_back(n);
      utm.z.push_back(n / 1e4);
    }
  }
  expect_roads_agree(projected, utm, {}, true, "projected side");

  auto paris = [] {
    FakeLookup lookup;
    lookup.extents["greenwich 2-3"] = {2, 40, 3, 50};
    lookup.extents["greenwich -1-1"] = {-1, 40, 1, 50};
    auto& list = lookup.others[{"1", "2"}];
    list.push_back(offset_record("30", "near greenwich", 1.0, "greenwich -1-1", "+proj=affine +xoff=0.001"));
    list.push_back(offset_record("31", "paris", 1.0, "greenwich 2-3", "+proj=affine +xoff=0.002"));
    crs::OperationOptions options;
    options.ensure_area_coverage = false;
    auto f = build_facade(lookup.coded(crs_of("+proj=longlat +ellps=clrk80ign +pm=paris +no_defs"), "1"),
                          lookup.coded(crs_of(kWgs84), "2"), nullptr, options, &lookup);
    MERIDRA_INVARIANT(f.ok(), "test facade does not build");
    return std::move(f).value();
  };
  expect_roads_agree_both_ways(paris, grid_points(-5, 38, 5, 52, 0.25, {}), "prime meridian of Paris");
}

TEST(FacadeBlocks, BetweenEpsgCrssWithManyOperations) {
  auto db = db::CrsDatabase::open();
  ASSERT_TRUE(db.ok());
  // 4326 -> 27700 chooses among the OSGB36 shifts by place; 4326 -> 2154 has one operation.
  for (const auto& [source, target] : {std::pair("4326", "27700"), std::pair("4326", "2154")}) {
    auto build = [&, source = source, target = target] {
      auto f = build_facade(*(*db)->crs_by_code(source), *(*db)->crs_by_code(target), nullptr, {}, db->get());
      MERIDRA_INVARIANT(f.ok(), "test facade does not build");
      return std::move(f).value();
    };
    const Points points = grid_points(-12, 40, 12, 65, 0.2, {{kNan, 52}, {-2, 91}});
    const std::string what = std::string(source) + " -> " + target;
    expect_roads_agree(build, points, {}, true, what);
    Points projected = points;
    std::vector<std::pair<std::size_t, FacadeError>> failures;
    build().transform_block(projected.x.data(), projected.y.data(), projected.z.data(), projected.x.size(), {},
                            failures);
    expect_roads_agree(build, projected, PointCall{.inverse = true}, true, what + " inverse");
  }
}

}  // namespace
}  // namespace meridra::transformer

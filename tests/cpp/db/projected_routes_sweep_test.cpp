// A projected CRS is transformed as its base geographic CRS between its projection's inverse and forward:
// for every current projected CRS of the dataset, at points spread over its area of use, the transformer
// from the projected CRS to another CRS gives what the transformer from its base gives at the point the
// projection's inverse yields, and the transformer to the projected CRS what the base's transformer gives
// run through the projection. The other CRSs are WGS 84 (2D, geographic 3D and geocentric) and ETRS89: one
// of them on the CRS's own datum at most, the others across datums, where the operation is chosen per
// point among the datum shifts that the dataset records and the ballpark. The projections themselves are
// checked against their formulas elsewhere; here the two routes must meet to a millimetre.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "engine/core/angles.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::embedded_rows;
using testing::row_text;

constexpr double kMetresPerDegree = 111319.49;

// How far apart two results are, in metres: geocentric X, Y, Z directly, longitude and latitude (degrees)
// on the sphere, projected values in their unit taken as metres (a foot is less, so this errs strict).
double apart(const engine::Coord3& a, const engine::Coord3& b, bool angular) {
  if (!angular) return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
  double dlon = std::fabs(a.x - b.x);
  if (dlon > 180) dlon = 360 - dlon;
  return std::hypot(dlon * std::cos(a.y * engine::kDegToRad), a.y - b.y) * kMetresPerDegree;
}

class Facades {
 public:
  // The facade from one code to another, built once; none when the pair has no operation.
  const transformer::Facade* get(const std::string& from, const std::string& to) {
    auto [at, fresh] = built_.try_emplace({from, to});
    if (fresh) {
      const std::optional<crs::Crs> a = embedded().crs_by_code(from);
      const std::optional<crs::Crs> b = embedded().crs_by_code(to);
      if (a.has_value() && b.has_value()) {
        auto f = transformer::build_facade(*a, *b, nullptr, crs::OperationOptions{}, &embedded());
        if (f.ok()) {
          f->settings().always_xy = true;
          at->second.emplace(std::move(f).value());
        }
      }
    }
    return at->second.has_value() ? &*at->second : nullptr;
  }

 private:
  std::map<std::pair<std::string, std::string>, std::optional<transformer::Facade>> built_;
};

std::optional<engine::Coord3> run(const transformer::Facade* f, engine::Coord3 p) {
  if (f == nullptr) return std::nullopt;
  auto r = f->transform_3d(p.x, p.y, p.z);
  if (!r.ok()) return std::nullopt;
  return *r;
}

TEST(ProjectedRoutesSweep, EveryProjectedCrsTakesItsBasesOperationsAtEveryPointOfItsArea) {
  struct Other {
    const char* code;
    bool angular;
  };
  const Other others[] = {{"4326", true}, {"4979", true}, {"4978", false}, {"4258", true}};
  // Points inside the area, off its edges and its middle, where candidates' boxes often meet (a point on
  // such an edge takes either candidate, as the projection's last bit falls).
  const std::pair<double, double> fractions[] = {
      {0.503, 0.497}, {0.137, 0.137}, {0.863, 0.863}, {0.137, 0.863}, {0.863, 0.137}};
  Facades facades;
  std::size_t crss = 0, checked = 0;
  std::vector<std::string> disagreeing;
  const std::string sql =
      "SELECT p.code, p.geodetic_crs_code FROM projected_crs p JOIN geodetic_crs g ON g.auth_name='EPSG' AND "
      "g.code=p.geodetic_crs_code WHERE p.auth_name='EPSG' AND p.deprecated=0 AND g.type='geographic 2D' ORDER BY "
      "p.code";
  for (const SqlRow& row : embedded_rows(sql)) {
    const std::string code = row_text(row, 0), base = row_text(row, 1);
    const std::optional<crs::Crs> projected = embedded().crs_by_code(code);
    const std::optional<crs::Crs> geographic = embedded().crs_by_code(base);
    if (!projected.has_value() || !geographic.has_value()) continue;
    const std::optional<crs::Usage>* usage = projected->usage();
    const transformer::Facade* project = facades.get(base, code);
    if (usage == nullptr || !usage->has_value() || project == nullptr) continue;
    ++crss;
    // The base's longitudes count from its own prime meridian, the area's from Greenwich.
    const double meridian = geographic->geodetic_base()->datum.prime_meridian.longitude * engine::kRadToDeg;
    const crs::Usage& area = **usage;
    const double east = area.east >= area.west ? area.east : area.east + 360;
    for (const auto& [fx, fy] : fractions) {
      double lon = area.west + (east - area.west) * fx;
      if (lon > 180) lon -= 360;
      const engine::Coord3 on_base{lon - meridian, area.south + (area.north - area.south) * fy, 0};
      const std::optional<engine::Coord3> xy = run(project, on_base);
      if (!xy.has_value()) continue;
      for (const Other& other : others) {
        const auto note = [&](const char* way, const engine::Coord3& direct, const std::optional<engine::Coord3>& via,
                              bool angular) {
          ++checked;
          const double off = via.has_value() ? apart(direct, *via, angular) : INFINITY;
          if (off < 1e-3) return;
          disagreeing.push_back(code + (way[0] == 't' ? " -> " : " <- ") + other.code + " at (" + std::to_string(lon) +
                                ", " + std::to_string(on_base.y) + "): " + std::to_string(off) + " m from " +
                                (way[0] == 't' ? "the base's route" : "the route to the base"));
        };
        // From the projected CRS, and from its base.
        if (const auto direct = run(facades.get(code, other.code), *xy)) {
          note("to", *direct, run(facades.get(base, other.code), on_base), other.angular);
        }
        // To the projected CRS, and to its base then through the projection.
        const std::optional<engine::Coord3> there = run(facades.get(base, other.code), on_base);
        if (!there.has_value()) continue;
        if (const auto direct = run(facades.get(other.code, code), *there)) {
          const std::optional<engine::Coord3> on = run(facades.get(other.code, base), *there);
          note("from", *direct, on.has_value() ? run(project, *on) : std::nullopt, false);
        }
      }
    }
  }
  EXPECT_GT(crss, 4500u);
  EXPECT_GT(checked, 150000u);
  std::string listed;
  for (std::size_t i = 0; i < disagreeing.size() && i < 60; ++i) listed += disagreeing[i] + "\n";
  EXPECT_TRUE(disagreeing.empty()) << disagreeing.size() << " of " << checked << " points in " << crss
                                   << " projected CRSs:\n"
                                   << listed;
}

}  // namespace
}  // namespace meridra::db

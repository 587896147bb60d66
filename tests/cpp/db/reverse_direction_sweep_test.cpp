// A transformer and the one built the other way run the same operation. For every datum shift that the
// dataset records between two geodetic CRSs on different datums (Helmert, grid, concatenated and other
// records), at the middle of the record's area, in two dimensions and in three: the transformer from one
// CRS to the other run inversely agrees with the transformer built the other way to within a millimetre,
// and, in three dimensions, the way back undoes the way there. Each record stands for its datums'
// geographic 2D CRSs and for their geographic 3D CRSs (the record's own CRS where it is of that kind);
// points carry a height of 100 m. No pair is excepted.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::embedded_rows;
using testing::row_text;

double number(const SqlRow& row, std::size_t i) { return column_number(row, i).value_or(NAN); }

constexpr double kMetresPerDegree = 111319.49;
constexpr double kDegToRad = 0.017453292519943295;

// The distance in metres between two points given as longitude, latitude (degrees) and height (metres).
double apart(const engine::Coord3& a, const engine::Coord3& b) {
  double dlon = std::fabs(a.x - b.x);
  if (dlon > 180) dlon = 360 - dlon;
  return std::hypot(dlon * kMetresPerDegree * std::cos(a.y * kDegToRad), (a.y - b.y) * kMetresPerDegree, a.z - b.z);
}

// One point to run: a pair of CRSs at the middle of a record's area.
struct Probe {
  std::string source, target, record;
  bool three_d;
  double lon, lat;
};

std::vector<Probe> probes() {
  // The geographic 2D and 3D CRSs of each datum, the first by code.
  std::map<std::string, std::string> of_datum[2];
  for (const SqlRow& r : embedded_rows("SELECT datum_code, code, type FROM geodetic_crs WHERE auth_name='EPSG' AND "
                                 "deprecated=0 AND type LIKE 'geographic%' ORDER BY CAST(code AS INTEGER)")) {
    of_datum[row_text(r, 2) == "geographic 3D" ? 1 : 0].try_emplace(row_text(r, 0), row_text(r, 1));
  }
  // The record's own CRS when it is of the wanted kind, else its datum's.
  auto geographic = [&](const std::string& code, const std::string& type, const std::string& datum, bool three_d) {
    if (type == (three_d ? "geographic 3D" : "geographic 2D")) return std::optional<std::string>(code);
    const auto found = of_datum[three_d ? 1 : 0].find(datum);
    return found == of_datum[three_d ? 1 : 0].end() ? std::nullopt : std::optional<std::string>(found->second);
  };
  std::vector<Probe> out;
  std::set<std::tuple<std::string, std::string, double, double>> seen;
  for (const char* table : {"helmert_transformation", "grid_transformation", "concatenated_operation",
                            "other_transformation"}) {
    const std::string sql =
        std::string("SELECT o.name, s.code, s.type, s.datum_code, t.code, t.type, t.datum_code, e.west_lon, "
                    "e.south_lat, e.east_lon, e.north_lat FROM ") +
        table +
        " o JOIN geodetic_crs s ON s.auth_name=o.source_crs_auth_name AND s.code=o.source_crs_code "
        "JOIN geodetic_crs t ON t.auth_name=o.target_crs_auth_name AND t.code=o.target_crs_code "
        "JOIN usage u ON u.object_table_name='" +
        table +
        "' AND u.object_auth_name=o.auth_name AND u.object_code=o.code "
        "JOIN extent e ON e.auth_name=u.extent_auth_name AND e.code=u.extent_code "
        "WHERE o.auth_name='EPSG' AND o.deprecated=0 AND s.deprecated=0 AND t.deprecated=0 AND "
        "s.datum_code<>t.datum_code";
    for (const SqlRow& r : embedded_rows(sql)) {
      const double west = number(r, 7), south = number(r, 8), east = number(r, 9), north = number(r, 10);
      double lon = east >= west ? (west + east) / 2 : (west + east + 360) / 2;
      if (lon > 180) lon -= 360;
      const double lat = (south + north) / 2;
      for (bool three_d : {false, true}) {
        const auto s = geographic(row_text(r, 1), row_text(r, 2), row_text(r, 3), three_d);
        const auto t = geographic(row_text(r, 4), row_text(r, 5), row_text(r, 6), three_d);
        if (!s.has_value() || !t.has_value() || !seen.emplace(*s, *t, lon, lat).second) continue;
        out.push_back({*s, *t, row_text(r, 0), three_d, lon, lat});
      }
    }
  }
  return out;
}

// The facades of each pair, built once: index 0 from the CRS to WGS 84, 1 the other way.
struct Facades {
  std::optional<transformer::Facade> way[2];
};

Facades facades_of(const std::string& code, const std::string& wgs84) {
  Facades out;
  const std::optional<crs::Crs> a = embedded().crs_by_code(code);
  const std::optional<crs::Crs> b = embedded().crs_by_code(wgs84);
  if (!a.has_value() || !b.has_value()) return out;
  for (int w : {0, 1}) {
    auto built = transformer::build_facade(w == 0 ? *a : *b, w == 0 ? *b : *a, nullptr, crs::OperationOptions{},
                                           &embedded());
    if (built.ok()) out.way[w].emplace(std::move(built).value());
  }
  return out;
}

std::optional<engine::Coord3> run(const transformer::Facade& f, const engine::Coord3& p, bool inverse) {
  auto r = f.transform_3d(p.x, p.y, p.z, transformer::PointCall{inverse, false});
  if (!r.ok()) return std::nullopt;
  return *r;
}

TEST(ReverseDirectionSweep, TheTransformerBackRunsTheSameOperationAsTheOneThereInverted) {
  const std::vector<Probe> all = probes();
  ASSERT_GT(all.size(), 2000u);
  std::map<std::pair<std::string, std::string>, Facades> built;
  std::size_t checked = 0;
  std::vector<std::string> disagreeing;
  for (const Probe& probe : all) {
    auto [at, fresh] = built.try_emplace({probe.source, probe.target});
    if (fresh) at->second = facades_of(probe.source, probe.target);
    const Facades& f = at->second;
    if (!f.way[0].has_value() || !f.way[1].has_value()) continue;
    // From each end: there with one transformer, back with the other, and back with the first inversely.
    for (int start : {0, 1}) {
      const transformer::Facade& there = *f.way[start];
      const transformer::Facade& back = *f.way[1 - start];
      const engine::Coord3 x{probe.lon, probe.lat, 100.0};
      const std::optional<engine::Coord3> p = run(there, x, false);
      if (!p.has_value()) continue;
      const std::optional<engine::Coord3> returned = run(back, *p, false);
      const std::optional<engine::Coord3> undone = run(there, *p, true);
      ++checked;
      // A geographic 2D CRS has no height: both ways shift the point at the height it is given, so the way
      // back starts from another height than the one the way there reached (by the datums' height
      // difference, up to a kilometre), which turns a shift s by about s·dh/R, centimetres. Between 2D CRSs
      // the two transformers must agree; the way back is checked between their 3D twins.
      const double off = returned.has_value() ? apart(*returned, x) : INFINITY;
      const double between = returned.has_value() && undone.has_value() ? apart(*returned, *undone) : INFINITY;
      if ((off < 1e-3 || !probe.three_d) && between < 1e-3) continue;
      disagreeing.push_back((start == 0 ? probe.source + " -> " + probe.target : probe.target + " -> " + probe.source) +
                            " at (" + std::to_string(probe.lon) + ", " + std::to_string(probe.lat) + ") [" +
                            probe.record + "]: back " + std::to_string(off) + " m off, inverse " +
                            std::to_string(between) + " m apart");
    }
  }
  EXPECT_GT(checked, 4000u);
  std::string listed;
  for (const std::string& d : disagreeing) listed += d + "\n";
  EXPECT_TRUE(disagreeing.empty()) << disagreeing.size() << " of " << checked << ":\n" << listed;
}

}  // namespace
}  // namespace meridra::db

// A route through WGS 84 takes, on each side, the record that side's datum takes to WGS 84 alone at the
// point. Swept over every pair of geodetic datums that the dataset joins through WGS 84 alone (each has
// Helmert records, or concatenated operations of Helmert records, to or from WGS 84 whose areas meet the
// other's, and no record joins the two), at the corners, the middles of the edges and the middle of the
// common part of each two records' areas: the transformer from one datum's geographic 2D CRS to the other's
// names the two records the transformers of the two datums to WGS 84 name there, and gives the point that
// A -> WGS 84 and then WGS 84 -> B give, each leg a transformer of its own; an array through it gives what
// its points give one by one. And from each such datum to a CRS whose datum states its own shift to WGS 84,
// at the points across each record's area, the route takes the record the datum takes alone. The route
// ranked its pairs by the common part of their two areas, where each datum alone ranks its records by
// accuracy, then the smaller area, then name: MGI 1901 to Albanian 1987 at 20.14 E 42.45 N took MGI 1901 to
// WGS 84 (15), the datum alone (14), 1,617 m apart; and where Indian 1960 takes its concatenated operation
// through WGS 72BE alone (26 m), its routes took its Helmert record (3) (44 m).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dataset_operations.hpp"
#include "transformers.hpp"

namespace meridra::db {
namespace {

using Operation = testing::DatasetOperation;
using testing::DatasetBox;

constexpr const char* kWgs84Datum = "6326";

// A datum's records to or from WGS 84 that a route through WGS 84 joins, and the geographic 2D CRS the sweep
// runs them from.
struct Datum {
  std::string crs;
  std::vector<const Operation*> records;
};

// Whether each method of the dataset is a Helmert transformation (by its name: geocentric translations, the
// seven-parameter rotations, Molodensky-Badekas) whose parameters do not change with time.
std::map<std::string, bool> helmert_methods() {
  std::map<std::string, bool> out;
  for (const SqlRow& r : testing::dataset_rows("SELECT coord_op_method_code, coord_op_method_name FROM "
                                               "epsg_coordoperationmethod")) {
    const std::string name = testing::row_text(r, 1);
    bool helmert = false;
    for (const char* kind : {"Geocentric translations", "Position Vector", "Coordinate Frame", "Molodensky-Badekas"}) {
      helmert = helmert || name.find(kind) != std::string::npos;
    }
    out[testing::row_text(r, 0)] = helmert && name.find("Time-dependent") == std::string::npos;
  }
  return out;
}

// The records of each datum to or from WGS 84 of the kinds a route joins: Helmert records, and concatenated
// operations of Helmert records alone.
std::map<std::string, Datum> datums_with_records_to_wgs84() {
  const testing::DatasetOperations& d = testing::dataset_operations();
  const std::map<std::string, bool> helmert = helmert_methods();
  const auto is_helmert = [&](const std::string& method) {
    const auto found = helmert.find(method);
    return found != helmert.end() && found->second;
  };
  std::map<std::string, std::vector<std::string>> steps;
  for (const SqlRow& r : testing::dataset_rows("SELECT concat_operation_code, single_operation_code FROM "
                                               "epsg_coordoperationpath")) {
    steps[testing::row_text(r, 0)].push_back(testing::row_text(r, 1));
  }
  const auto of_helmert_records = [&](const Operation& op) {
    if (!op.method.empty()) return is_helmert(op.method);
    const auto found = steps.find(op.code);
    return found != steps.end() && std::all_of(found->second.begin(), found->second.end(), [&](const std::string& s) {
             const auto step = d.operations.find(s);
             return step != d.operations.end() && is_helmert(step->second.method);
           });
  };
  std::map<std::string, Datum> out;
  for (const auto& [code, op] : d.operations) {
    if (op.deprecated || op.boxes.empty() || !of_helmert_records(op)) continue;
    const std::optional<std::pair<std::string, std::string>> datums = d.geodetic_datums(op);
    if (!datums.has_value() || datums->first == datums->second) continue;
    if (datums->first != kWgs84Datum && datums->second != kWgs84Datum) continue;
    out[datums->first == kWgs84Datum ? datums->second : datums->first].records.push_back(&op);
  }
  // The current geographic 2D CRS of lowest code on each; a datum without one is not swept.
  const std::map<std::string, std::string> lowest = d.lowest_geographic_2d();
  for (auto& [datum, entry] : out) {
    if (const auto found = lowest.find(datum); found != lowest.end()) entry.crs = found->second;
  }
  std::erase_if(out, [](const auto& entry) { return entry.second.crs.empty(); });
  return out;
}

// The pairs of datums some operation of the dataset joins (by any method, deprecated ones aside).
std::set<std::pair<std::string, std::string>> datums_joined_directly() {
  const testing::DatasetOperations& d = testing::dataset_operations();
  std::set<std::pair<std::string, std::string>> out;
  for (const auto& [code, op] : d.operations) {
    if (op.deprecated) continue;
    if (const auto datums = d.geodetic_datums(op)) out.insert(*datums);
  }
  return out;
}

// The common part of two boxes, either of which may cross the antimeridian; none where they do not meet.
std::optional<DatasetBox> common_part(const DatasetBox& a, const DatasetBox& b) {
  const double a_east = a.east < a.west ? a.east + 360 : a.east;
  const double b_east = b.east < b.west ? b.east + 360 : b.east;
  const double south = std::max(a.south, b.south), north = std::min(a.north, b.north);
  if (south > north) return std::nullopt;
  for (const double turn : {0.0, -360.0, 360.0}) {
    const double west = std::max(a.west, b.west + turn), east = std::min(a_east, b_east + turn);
    if (west > east) continue;
    return DatasetBox{west > 180 ? west - 360 : west, south, east > 180 ? east - 360 : east, north};
  }
  return std::nullopt;
}

// The corners, the middles of the edges and the middle of a box, the corners and edges on its very bounds.
std::vector<std::pair<double, double>> points_across(const DatasetBox& box) {
  const double middle_lon = box.at(0.5, 0.5).first, middle_lat = (box.south + box.north) / 2;
  std::vector<std::pair<double, double>> out;
  for (const double lat : {box.south, middle_lat, box.north}) {
    for (const double lon : {box.west, middle_lon, box.east}) out.emplace_back(lon, lat);
  }
  return out;
}

// The one record of `side` a transformer names, where it names one that holds the point (elsewhere a datum
// takes the record that covers its CRS's area, and a route the ballpark); else none.
const Operation* own_record(const transformer::Facade& alone, const Datum& side, double lon, double lat) {
  std::string why;
  const auto records = testing::records_named(alone.last_operation().value_or(""), why);
  if (!records.has_value() || records->size() != 1) return nullptr;
  const Operation* record = records->front();
  const bool own = std::find(side.records.begin(), side.records.end(), record) != side.records.end();
  return own && record->holds(lon, lat) ? record : nullptr;
}

// A datum's transformers to and from WGS 84 (2D: the record its datum takes alone, named; 3D: the legs of
// a route, which carry the ellipsoidal height a record gives on to the next record as the route does).
struct Legs {
  std::optional<transformer::Facade> to_wgs84, from_wgs84, to_wgs84_3d, from_wgs84_3d;
  bool built() const { return to_wgs84 && from_wgs84 && to_wgs84_3d && from_wgs84_3d; }
};

class LegsOf {
 public:
  explicit LegsOf(const std::map<std::string, Datum>& datums) : datums_(datums) {}
  Legs& operator()(const std::string& datum) {
    auto [at, made] = legs_.try_emplace(datum);
    if (made) {
      const std::string& crs = datums_.at(datum).crs;
      at->second = Legs{testing::facade_between(crs, "4326"), testing::facade_between("4326", crs),
                        testing::facade_between(crs, "4979"), testing::facade_between("4979", crs)};
    }
    return at->second;
  }

 private:
  const std::map<std::string, Datum>& datums_;
  std::map<std::string, Legs> legs_;
};

std::string at_point(const std::string& what, double lon, double lat) {
  std::ostringstream out;
  out.precision(10);
  out << what << " at " << lon << " " << lat;
  return out.str();
}

void report(const std::vector<std::string>& faults) {
  std::ostringstream lines;
  for (std::size_t i = 0; i < faults.size() && i < 60; ++i) lines << "\n  " << faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << lines.str();
}

// Beyond this many points an array takes its transformer's table of choices (transformer/facade_block.cpp).
constexpr std::size_t kArrayPoints = 1100;

TEST(Wgs84RouteLegsSweep, EachLegIsTheRecordItsDatumTakesToWgs84AtThePoint) {
  const std::map<std::string, Datum> datums = datums_with_records_to_wgs84();
  const std::set<std::pair<std::string, std::string>> joined = datums_joined_directly();
  LegsOf legs_of(datums);
  std::vector<std::string> faults;
  std::size_t pairs = 0, points = 0, compared = 0, composed = 0, elsewhere = 0, edge_crossed = 0, arrays = 0;
  for (const auto& [a_datum, a] : datums) {
    for (const auto& [b_datum, b] : datums) {
      if (a_datum == b_datum || joined.count(std::minmax(a_datum, b_datum))) continue;
      // The points across the common part of each two records' areas.
      std::set<std::pair<double, double>> at;
      for (const Operation* ra : a.records) {
        for (const Operation* rb : b.records) {
          for (const DatasetBox& box_a : ra->boxes) {
            for (const DatasetBox& box_b : rb->boxes) {
              const std::optional<DatasetBox> both = common_part(box_a, box_b);
              if (!both.has_value()) continue;
              for (const auto& [lon, lat] : points_across(*both)) {
                if (ra->holds(lon, lat) && rb->holds(lon, lat)) at.emplace(lon, lat);
              }
            }
          }
        }
      }
      if (at.empty()) continue;
      ++pairs;
      const std::string pair = "EPSG:" + a.crs + " -> " + b.crs;
      const std::optional<transformer::Facade> route = testing::facade_between(a.crs, b.crs);
      Legs& first = legs_of(a_datum);
      Legs& second = legs_of(b_datum);
      if (!route.has_value() || !first.built() || !second.built()) {
        faults.push_back(pair + ": no transformer");
        continue;
      }
      std::vector<double> xs, ys;
      std::vector<engine::Coord3> each;
      for (const auto& [lon, lat] : at) {
        ++points;
        const std::string what = at_point(pair, lon, lat);
        const auto r = route->transform_3d(lon, lat, 0);
        if (r.ok()) {
          xs.push_back(lon);
          ys.push_back(lat);
          each.push_back(*r);
        }
        const std::string name = route->last_operation().value_or("");
        // What each datum takes to WGS 84 alone at the point, where each takes a record of its own there.
        const auto to = first.to_wgs84->transform_3d(lon, lat, 0);
        const auto from = second.from_wgs84->transform_3d(lon, lat, 0);
        const Operation* own_a = to.ok() ? own_record(*first.to_wgs84, a, lon, lat) : nullptr;
        const Operation* own_b = from.ok() ? own_record(*second.from_wgs84, b, lon, lat) : nullptr;
        if (own_a == nullptr || own_b == nullptr) {
          ++elsewhere;
          continue;
        }
        ++compared;
        std::string why;
        const auto taken = testing::records_named(name, why);
        if (!r.ok() || !taken.has_value() || *taken != std::vector<const Operation*>{own_a, own_b}) {
          faults.push_back(what + ": took " + name + ", each datum alone " + own_a->name + " and " + own_b->name);
          continue;
        }
        // The two legs, each its own transformer: the second chooses by the point on WGS 84, which may lie
        // across an edge of its records' areas where the point itself does not.
        const auto on_wgs84 = first.to_wgs84_3d->transform_3d(lon, lat, 0);
        if (!on_wgs84.ok()) {
          faults.push_back(what + ": no point on WGS 84");
          continue;
        }
        const auto there = second.from_wgs84_3d->transform_3d(on_wgs84->x, on_wgs84->y, on_wgs84->z);
        if (!there.ok() || own_record(*second.from_wgs84_3d, b, lon, lat) != own_b) {
          ++edge_crossed;
          continue;
        }
        ++composed;
        const double apart = testing::metres_apart(r->x, r->y, there->x, there->y);
        if (!(apart < 1e-6)) {
          std::ostringstream metres;
          metres << apart;
          faults.push_back(what + ": " + metres.str() + " m from its legs run in turn (" + name + ")");
        }
      }
      // An array long enough for the table of choices gives what its points give one by one.
      if (route->candidates().size() < 2 || xs.empty()) continue;
      ++arrays;
      const std::size_t given = xs.size();
      while (xs.size() < kArrayPoints) {
        xs.push_back(xs[xs.size() - given]);
        ys.push_back(ys[ys.size() - given]);
      }
      std::vector<std::pair<std::size_t, transformer::FacadeError>> failures;
      route->transform_block(xs.data(), ys.data(), nullptr, xs.size(), {}, failures);
      std::size_t off = failures.size();
      for (std::size_t i = 0; i < xs.size(); ++i) off += xs[i] != each[i % given].x || ys[i] != each[i % given].y;
      if (off != 0) faults.push_back(pair + ": " + std::to_string(off) + " points of an array not as one by one");
    }
  }
  std::cout << pairs << " ordered datum pairs joined through WGS 84 alone, " << points << " points; " << compared
            << " where each datum takes a record of its own alone (" << elsewhere << " elsewhere), " << composed
            << " compared with the legs run in turn (" << edge_crossed
            << " whose point on WGS 84 lies across an edge of the second leg's areas); " << arrays << " arrays\n";
  EXPECT_GT(pairs, 3000u);
  EXPECT_GT(composed, 50000u);
  EXPECT_GT(arrays, 1000u);
  report(faults);
}

TEST(Wgs84RouteLegsSweep, ARouteToAShiftOfItsOwnTakesTheRecordTheDatumTakesToWgs84) {
  const std::map<std::string, Datum> datums = datums_with_records_to_wgs84();
  LegsOf legs_of(datums);
  // A datum no code has, whose text states its shift to WGS 84: every route from a coded datum to it runs
  // through WGS 84 by a record of that datum's.
  const std::optional<crs::Crs> own = testing::crs_of_text("+proj=longlat +ellps=intl +towgs84=0,0,0 +type=crs");
  ASSERT_TRUE(own.has_value());
  const std::optional<crs::Crs> wgs84_3d = testing::epsg_crs_of("4979");
  ASSERT_TRUE(wgs84_3d.has_value());
  const std::optional<transformer::Facade> onward = testing::facade_between(*wgs84_3d, *own);
  ASSERT_TRUE(onward.has_value());
  std::vector<std::string> faults;
  std::size_t points = 0, compared = 0;
  for (const auto& [datum, d] : datums) {
    const std::optional<crs::Crs> coded = testing::epsg_crs_of(d.crs);
    const std::optional<transformer::Facade> route =
        coded.has_value() ? testing::facade_between(*coded, *own) : std::nullopt;
    Legs& legs = legs_of(datum);
    if (!route.has_value() || !legs.built()) {
      faults.push_back("EPSG:" + d.crs + ": no transformer");
      continue;
    }
    std::set<std::pair<double, double>> at;
    for (const Operation* record : d.records) {
      for (const DatasetBox& box : record->boxes) {
        for (const auto& [lon, lat] : points_across(box)) {
          if (record->holds(lon, lat)) at.emplace(lon, lat);
        }
      }
    }
    for (const auto& [lon, lat] : at) {
      ++points;
      const std::string what = at_point("EPSG:" + d.crs + " -> its own shift", lon, lat);
      const auto alone = legs.to_wgs84->transform_3d(lon, lat, 0);
      const Operation* record = alone.ok() ? own_record(*legs.to_wgs84, d, lon, lat) : nullptr;
      if (record == nullptr) continue;
      ++compared;
      const auto r = route->transform_3d(lon, lat, 0);
      const std::string name = route->last_operation().value_or("");
      std::string why;
      const auto taken = testing::records_named(name, why);
      if (!r.ok() || !taken.has_value() || *taken != std::vector<const Operation*>{record}) {
        faults.push_back(what + ": took " + name + ", the datum alone " + record->name);
        continue;
      }
      const auto on_wgs84 = legs.to_wgs84_3d->transform_3d(lon, lat, 0);
      const auto there = on_wgs84.ok() ? onward->transform_3d(on_wgs84->x, on_wgs84->y, on_wgs84->z) : on_wgs84;
      const double apart = there.ok() ? testing::metres_apart(r->x, r->y, there->x, there->y) : 1e9;
      if (!(apart < 1e-6)) faults.push_back(what + ": not the point of its record and the shift run in turn");
    }
  }
  std::cout << datums.size() << " datums, " << points << " points, " << compared
            << " where the datum takes a record of its own alone\n";
  EXPECT_GT(compared, 5000u);
  report(faults);
}

}  // namespace
}  // namespace meridra::db

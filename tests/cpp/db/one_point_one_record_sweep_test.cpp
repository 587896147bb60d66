// One point, one geoid record, whichever of the twins of a height is asked. With a grid under every file
// name the dataset's height records give, each a field of its own (a lift of its own on every node, 1/8 m
// apart from any other file's), a height read from another model than its twin's shows as another height:
// every current compound CRS against its own vertical CRS, from WGS 84 3D (EPSG:4979) and from a
// geographic 3D CRS the dataset does not hold; every vertical CRS against the vertical CRSs of its datum
// in another unit or direction (a height and its depth), from both; and every geographic 3D CRS on the
// datum of a geoid record's source (another axis order) against that source, to the record's heights. The
// heights are compared in metres up, at the middle of each area and at the middle of each record's area of
// the vertical datum that the area holds; a point one of them refuses (inf) the other has to refuse too, and
// where the vertical CRS alone has no transformer the compound CRS passes its height through only if the
// dataset joins the heights of its vertical datum to no other CRS.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dataset_heights.hpp"
#include "distinct_height_grids.hpp"
#include "other_datum_heights.hpp"
#include "transformers.hpp"

namespace meridra::db {
namespace {

using Result = transformer::FacadeResult<engine::Coord3>;
using testing::crs_of_text;
using testing::facade_between;

// The height a transformer gives at a point, in metres up (`up` turns the target's value into metres up),
// with the name of the operation that gave it; none where it gives no finite height.
struct Height {
  std::optional<double> metres;
  std::string taken;
};

Height height_of(const std::optional<transformer::Facade>& f, double lon, double lat, double h, double up) {
  if (!f.has_value()) return {};
  const Result r = f->transform_3d(lon, lat, h);
  if (!r.ok() || !std::isfinite(r->z)) return {std::nullopt, r.ok() ? "" : r.error().text()};
  return {r->z * up, f->last_operation().value_or("")};
}

std::string text_of(const Height& h) {
  std::ostringstream out;
  out.precision(10);
  if (h.metres.has_value()) out << *h.metres << " m by " << h.taken;
  else out << "none (" << h.taken << ")";
  return out.str();
}

// Two heights of one point agree to a micrometre (one record, one datum shift to its datum), or both are
// refused.
bool agree(const Height& a, const Height& b) {
  if (!a.metres.has_value() || !b.metres.has_value()) return a.metres.has_value() == b.metres.has_value();
  return std::fabs(*a.metres - *b.metres) < 1e-6;
}

struct Faults {
  std::map<std::string, std::vector<std::string>> by_kind;
  std::map<std::string, std::set<std::string>> subjects;
  std::size_t compared = 0;
  void check(const std::string& kind, const std::string& subject, const std::string& what, const Height& a,
             const Height& b) {
    ++compared;
    if (agree(a, b)) return;
    by_kind[kind].push_back(what + ": " + text_of(a) + " against " + text_of(b));
    subjects[kind].insert(subject);
  }
  void report() const {
    for (const auto& [kind, list] : by_kind) {
      std::ostringstream lines;
      for (std::size_t i = 0; i < list.size() && i < 40; ++i) lines << "\n  " << list[i];
      ADD_FAILURE() << kind << ": " << list.size() << " points of " << subjects.at(kind).size() << lines.str();
    }
  }
};

class OnePointOneRecord : public testing::DistinctHeightGrids {
 protected:
  void SetUp() override {
    testing::DistinctHeightGrids::SetUp();
    codeless_ = crs_of_text(kCodeless);
    wgs84_ = testing::epsg_crs_of("4979");
    wkt_ = crs_of_text(kWkt);
    ASSERT_TRUE(codeless_.has_value() && wgs84_.has_value() && wkt_.has_value());
    for (const testing::DatasetGridOperation& r : testing::geoid_records()) {
      records_[testing::datum_of(testing::vertical_of(r.target))].push_back(r);
    }
  }

  // The points of an area: its middle, and the middle of each geoid record's area of `vertical`'s datum
  // that it holds.
  std::vector<std::pair<double, double>> points_in(const testing::Box& area, const std::string& vertical) const {
    std::set<std::pair<double, double>> out;
    const double east = area.east < area.west ? area.east + 360 : area.east;
    double lon = (area.west + east) / 2;
    lon -= 360 * std::round(lon / 360);
    out.emplace(lon, (area.south + area.north) / 2);
    const auto found = records_.find(testing::datum_of(vertical));
    if (found == records_.end()) return {out.begin(), out.end()};
    for (const testing::DatasetGridOperation& r : found->second) {
      const bool inside = r.lat >= area.south && r.lat <= area.north &&
                          (area.east < area.west ? (r.lon >= area.west || r.lon <= area.east)
                                                 : (r.lon >= area.west && r.lon <= area.east));
      if (inside) out.emplace(r.lon, r.lat);
    }
    return {out.begin(), out.end()};
  }

  std::vector<std::pair<std::string, const crs::Crs*>> sources() const {
    return {{"4979", &*wgs84_}, {kCodeless, &*codeless_}, {"a WKT of WGS 84 3D without identifiers", &*wkt_}};
  }

  // A geographic 3D CRS on the WGS 84 ellipsoid and a datum of its own; and WGS 84 3D as a WKT without
  // identifiers writes it, in longitude-latitude order.
  static constexpr const char* kCodeless = "+proj=longlat +ellps=WGS84 +vunits=m";
  static constexpr const char* kWkt =
      "GEOGCRS[\"WGS 84 3D\",DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,298.257223563]],"
      "CS[ellipsoidal,3],AXIS[\"longitude\",east,ANGLEUNIT[\"degree\",0.0174532925199433]],AXIS[\"latitude\","
      "north,ANGLEUNIT[\"degree\",0.0174532925199433]],AXIS[\"ellipsoidal height\",up,LENGTHUNIT[\"metre\",1]]]";

  std::optional<crs::Crs> codeless_, wgs84_, wkt_;
  std::map<std::string, std::vector<testing::DatasetGridOperation>> records_;
};

constexpr double kHeight = 100.0;

// Whether a current transformation or concatenated operation of the dataset joins a vertical CRS of this
// one's datum to a CRS of another datum (records between a height and its depth join nothing else).
bool heights_joined_to_others(const std::string& vertical_code) {
  const std::string on_datum =
      "(SELECT t.coord_ref_sys_code FROM epsg_coordinatereferencesystem t JOIN epsg_coordinatereferencesystem v "
      "ON v.datum_code = t.datum_code WHERE v.coord_ref_sys_code = " + vertical_code + ")";
  return !testing::dataset_rows(
              "SELECT 1 FROM epsg_coordoperation WHERE deprecated = 0 AND coord_op_type IN ('transformation', "
              "'concatenated operation') AND ((source_crs_code IN " + on_datum + " AND target_crs_code NOT IN " +
              on_datum + ") OR (target_crs_code IN " + on_datum + " AND source_crs_code NOT IN " + on_datum + "))")
              .empty();
}

TEST_F(OnePointOneRecord, EveryCompoundCrsTakesTheRecordOfItsVerticalCrs) {
  Faults faults;
  std::size_t compounds = 0, unjoined = 0;
  for (const SqlRow& row : testing::dataset_rows(
           "SELECT coord_ref_sys_code, cmpd_vertcrs_code FROM epsg_coordinatereferencesystem WHERE deprecated = 0 "
           "AND coord_ref_sys_kind = 'compound' ORDER BY coord_ref_sys_code")) {
    const std::string code = column_text(row, 0).value_or(""), vertical_code = column_text(row, 1).value_or("");
    const std::optional<crs::Crs> compound = testing::epsg_crs_of(code);
    const std::optional<crs::Crs> vertical = testing::epsg_crs_of(vertical_code);
    const std::optional<testing::Box> area = testing::dataset_box("epsg_coordinatereferencesystem", code);
    if (!compound.has_value() || !vertical.has_value() || !area.has_value()) continue;  // an engineering base
    ++compounds;
    const double up = testing::metres_up_per_unit(vertical_code);
    const bool joined_to_others = heights_joined_to_others(vertical_code);
    for (const auto& [name, source] : sources()) {
      const std::optional<transformer::Facade> joined = facade_between(*source, *compound);
      const std::optional<transformer::Facade> alone = facade_between(*source, *vertical);
      for (const auto& [lon, lat] : points_in(*area, vertical_code)) {
        const Height with = height_of(joined, lon, lat, kHeight, up);
        // Heights that nothing in the dataset joins to any other: the vertical CRS alone has no
        // transformer, and the compound CRS passes its height through.
        if (!joined_to_others && !alone.has_value() && with.metres.has_value() &&
            std::fabs(*with.metres - kHeight) < 1e-9) {
          ++unjoined;
          continue;
        }
        std::ostringstream what;
        what.precision(8);
        what << code << " and " << vertical_code << " from " << name << " at " << lon << " " << lat;
        faults.check(std::string("compound from ") + name, code, what.str(), with,
                     height_of(alone, lon, lat, kHeight, up));
      }
    }
  }
  std::cout << compounds << " compound CRSs, " << faults.compared << " points compared, " << unjoined
            << " passed through where nothing joins the heights\n";
  EXPECT_GT(compounds, 470u);
  faults.report();
}

// The vertical CRSs of one vertical datum differ in the unit or direction of their axis alone: a height and
// its depth, metres and feet.
TEST_F(OnePointOneRecord, EveryVerticalCrsTakesTheRecordOfItsTwins) {
  std::map<std::string, std::vector<std::string>> by_datum;
  for (const SqlRow& row : testing::dataset_rows(
           "SELECT c.coord_ref_sys_code, COALESCE(c.datum_code, b.datum_code) FROM epsg_coordinatereferencesystem c "
           "LEFT JOIN epsg_coordinatereferencesystem b ON b.coord_ref_sys_code = c.base_crs_code WHERE c.deprecated "
           "= 0 AND c.coord_ref_sys_kind = 'vertical' ORDER BY c.coord_ref_sys_code")) {
    by_datum[column_text(row, 1).value_or("")].push_back(column_text(row, 0).value_or(""));
  }
  Faults faults;
  std::size_t twins = 0;
  for (const auto& [datum, codes] : by_datum) {
    if (codes.size() < 2 || !records_.contains(datum)) continue;
    std::vector<std::optional<crs::Crs>> verticals;
    for (const std::string& code : codes) verticals.push_back(testing::epsg_crs_of(code));
    std::set<std::pair<double, double>> points;
    for (const testing::DatasetGridOperation& r : records_.at(datum)) points.emplace(r.lon, r.lat);
    for (const std::string& code : codes) {
      if (const std::optional<testing::Box> area = testing::dataset_box("epsg_coordinatereferencesystem", code)) {
        for (const auto& p : points_in(*area, code)) points.insert(p);
      }
    }
    twins += codes.size() - 1;
    for (const auto& [name, source] : sources()) {
      std::vector<std::optional<transformer::Facade>> facades;
      for (const std::optional<crs::Crs>& v : verticals) {
        facades.push_back(v.has_value() ? facade_between(*source, *v) : std::nullopt);
      }
      for (const auto& [lon, lat] : points) {
        const Height first = height_of(facades[0], lon, lat, kHeight, testing::metres_up_per_unit(codes[0]));
        for (std::size_t i = 1; i < codes.size(); ++i) {
          std::ostringstream what;
          what.precision(8);
          what << codes[i] << " and " << codes[0] << " from " << name << " at " << lon << " " << lat;
          faults.check(std::string("vertical twins from ") + name, codes[i], what.str(),
                       height_of(facades[i], lon, lat, kHeight, testing::metres_up_per_unit(codes[i])), first);
        }
      }
    }
  }
  std::cout << twins << " vertical CRSs beside another of their datum, " << faults.compared << " points compared\n";
  EXPECT_GT(twins, 8u);
  faults.report();
}

// The geographic 3D CRSs of one datum differ in their axis order or unit alone: from each, the heights of
// every geoid record from another one of them, at the middle of the record's area.
TEST_F(OnePointOneRecord, EveryGeographicCrsTakesTheRecordsOfItsDatum) {
  Faults faults;
  std::size_t pairs = 0;
  for (const auto& [datum, records] : records_) {
    for (const testing::DatasetGridOperation& r : records) {
      const std::string vertical_code = testing::vertical_of(r.target);
      const std::optional<crs::Crs> own = testing::epsg_crs_of(r.source);
      const std::optional<crs::Crs> vertical = testing::epsg_crs_of(vertical_code);
      if (!own.has_value() || !vertical.has_value()) continue;
      const double up = testing::metres_up_per_unit(vertical_code);
      const Height want = height_of(facade_between(*own, *vertical), r.lon, r.lat, kHeight, up);
      for (const SqlRow& row : testing::dataset_rows(
               "SELECT t.coord_ref_sys_code FROM epsg_coordinatereferencesystem s JOIN epsg_coordinatereferencesystem "
               "t ON t.datum_code = s.datum_code WHERE s.coord_ref_sys_code = " + r.source + " AND t.deprecated = 0 "
               "AND t.coord_ref_sys_kind = 'geographic 3D' AND t.coord_ref_sys_code <> s.coord_ref_sys_code")) {
        const std::string twin_code = column_text(row, 0).value_or("");
        const std::optional<crs::Crs> twin = testing::epsg_crs_of(twin_code);
        if (!twin.has_value()) continue;
        ++pairs;
        std::ostringstream what;
        what.precision(8);
        what << twin_code << " and " << r.source << " to " << vertical_code << " at " << r.lon << " " << r.lat;
        faults.check("geographic twins", twin_code, what.str(),
                     height_of(facade_between(*twin, *vertical), r.lon, r.lat, kHeight, up), want);
      }
    }
  }
  std::cout << pairs << " geographic 3D CRSs beside a record's source on its datum, " << faults.compared
            << " points compared\n";
  EXPECT_GT(pairs, 20u);
  faults.report();
}

}  // namespace
}  // namespace meridra::db

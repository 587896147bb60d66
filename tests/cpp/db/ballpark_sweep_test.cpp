// Every geographic CRS of the dataset that a chain of records carries to WGS 84 at the middle of its area
// gets a real shift there, not the ballpark. The chains are worked out here from the dataset's tables
// alone: a Helmert record or a concatenated operation of Helmert steps and longitude rotations between any
// CRS of the CRS's datum (geographic 2D, 3D or geocentric) and any CRS of WGS 84's, in either direction, or
// a longitude rotation from a CRS of the datum to another datum that has such a record; current records
// only, superseded ones left out, and the record's extent must hold the point.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "db_fixture.hpp"
#include "db/sql_rows.hpp"
#include "transformer/facade.hpp"
#include "transformer/selection.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::embedded_rows;
using testing::row_text;

double number(const SqlRow& row, std::size_t i) { return column_number(row, i).value_or(0.0); }

struct Box {
  double west, south, east, north;
  bool holds(double lon, double lat) const {
    if (lat < south || lat > north) return false;
    return east >= west ? (lon >= west && lon <= east) : (lon >= west || lon <= east);
  }
  double middle_lon() const {
    if (east >= west) return (west + east) / 2;
    const double m = (west + east + 360) / 2;
    return m > 180 ? m - 360 : m;
  }
};

// A record from one CRS to another, with the box of its first extent.
struct Record {
  std::string source, target;
  Box box;
};

// What the dataset holds, read once.
struct Dataset {
  std::map<std::string, std::string> datum_of;             // current geodetic CRS -> datum
  std::map<std::string, std::vector<std::string>> crss_of;  // datum -> its current geodetic CRSs
  std::vector<Record> shifts;                               // Helmert records and all-Helmert chains
  std::vector<Record> rotations;                            // longitude rotations (method 9601)
  std::map<std::string, Box> geographic;                    // geographic CRS (not on WGS 84) -> its area

  Dataset() {
    const std::string crss = "SELECT code, datum_code FROM geodetic_crs WHERE auth_name='EPSG' AND deprecated=0";
    for (const SqlRow& r : embedded_rows(crss)) {
      datum_of[row_text(r, 0)] = row_text(r, 1);
      crss_of[row_text(r, 1)].push_back(row_text(r, 0));
    }
    std::set<std::string> superseded;
    const std::string supersession = "SELECT superseded_code FROM supersession WHERE superseded_auth_name='EPSG'";
    for (const SqlRow& r : embedded_rows(supersession)) {
      superseded.insert(row_text(r, 0));
    }
    const std::string extent =
        "JOIN usage u ON u.object_table_name='{}' AND u.object_auth_name=o.auth_name AND u.object_code=o.code "
        "JOIN extent e ON e.auth_name=u.extent_auth_name AND e.code=u.extent_code";
    auto with_extent = [&](const std::string& table, const std::string& select, const std::string& where) {
      std::string join = extent;
      join.replace(join.find("{}"), 2, table == "helmert_transformation_table" ? "helmert_transformation" : table);
      return embedded_rows("SELECT " + select + ", e.west_lon, e.south_lat, e.east_lon, e.north_lat FROM " + table +
                     " o " + join + " WHERE o.auth_name='EPSG' AND o.deprecated=0 AND " + where);
    };
    auto record = [&](const SqlRow& r, std::size_t at) {
      const Box box{number(r, at), number(r, at + 1), number(r, at + 2), number(r, at + 3)};
      return Record{row_text(r, 1), row_text(r, 2), box};
    };
    std::set<std::string> helmert_codes, rotation_codes;
    for (const SqlRow& r : with_extent("helmert_transformation_table", "o.code, o.source_crs_code, o.target_crs_code",
                                       "o.source_crs_auth_name='EPSG' AND o.target_crs_auth_name='EPSG'")) {
      helmert_codes.insert(row_text(r, 0));
      if (!superseded.count(row_text(r, 0))) shifts.push_back(record(r, 3));
    }
    for (const SqlRow& r : with_extent("other_transformation", "o.code, o.source_crs_code, o.target_crs_code",
                                       "o.method_code=9601 AND o.source_crs_auth_name='EPSG'")) {
      rotation_codes.insert(row_text(r, 0));
      if (!superseded.count(row_text(r, 0))) rotations.push_back(record(r, 3));
    }
    // Concatenated operations whose every step is a Helmert record or a longitude rotation.
    std::map<std::string, std::vector<std::string>> steps;
    for (const SqlRow& r : embedded_rows("SELECT operation_code, step_code FROM concatenated_operation_step")) {
      steps[row_text(r, 0)].push_back(row_text(r, 1));
    }
    for (const SqlRow& r : with_extent("concatenated_operation", "o.code, o.source_crs_code, o.target_crs_code",
                                       "o.source_crs_auth_name='EPSG' AND o.target_crs_auth_name='EPSG'")) {
      const std::vector<std::string>& s = steps[row_text(r, 0)];
      bool plain = !s.empty() && !superseded.count(row_text(r, 0));
      for (const std::string& step : s) plain = plain && (helmert_codes.count(step) || rotation_codes.count(step));
      if (plain) shifts.push_back(record(r, 3));
    }
    for (const SqlRow& r : embedded_rows(
             "SELECT g.code, e.west_lon, e.south_lat, e.east_lon, e.north_lat FROM geodetic_crs g JOIN usage u ON "
             "u.object_table_name='geodetic_crs' AND u.object_auth_name=g.auth_name AND u.object_code=g.code JOIN "
             "extent e ON e.auth_name=u.extent_auth_name AND e.code=u.extent_code WHERE g.auth_name='EPSG' AND "
             "g.deprecated=0 AND g.type IN ('geographic 2D', 'geographic 3D') AND g.datum_code<>6326")) {
      geographic.emplace(row_text(r, 0), Box{number(r, 1), number(r, 2), number(r, 3), number(r, 4)});
    }
  }

  bool same_datum(const std::string& a, const std::string& b) const {
    auto da = datum_of.find(a), db = datum_of.find(b);
    return da != datum_of.end() && db != datum_of.end() && da->second == db->second;
  }

  // A record between the datum of `crs` and WGS 84's, either way, that holds the point.
  bool shifted_to_wgs84(const std::string& crs, double lon, double lat) const {
    for (const Record& r : shifts) {
      if (!r.box.holds(lon, lat)) continue;
      if ((same_datum(r.source, crs) && same_datum(r.target, "4326")) ||
          (same_datum(r.target, crs) && same_datum(r.source, "4326"))) {
        return true;
      }
    }
    return false;
  }

  bool reaches_wgs84(const std::string& crs, double lon, double lat) const {
    if (shifted_to_wgs84(crs, lon, lat)) return true;
    for (const Record& r : rotations) {
      if (same_datum(r.source, crs) && !same_datum(r.target, crs) && shifted_to_wgs84(r.target, lon, lat)) return true;
    }
    return false;
  }
};

TEST(BallparkSweep, NoGeographicCrsWithAChainToWgs84TakesTheBallparkAtItsMiddle) {
  const Dataset data;
  ASSERT_GT(data.geographic.size(), 800u);
  std::size_t with_chain = 0, ballpark_without_chain = 0;
  const std::optional<crs::Crs> wgs84 = embedded().crs_by_code("4326");
  ASSERT_TRUE(wgs84.has_value());
  for (const auto& [code, box] : data.geographic) {
    const double lon = box.middle_lon(), lat = (box.south + box.north) / 2;
    const std::optional<crs::Crs> source = embedded().crs_by_code(code);
    if (!source.has_value()) continue;
    auto facade = transformer::build_facade(*source, *wgs84, nullptr, crs::OperationOptions{}, &embedded());
    if (!facade.ok()) continue;
    bool ballpark = facade->primary().ballpark;
    if (!facade->candidates().empty()) {
      const auto chosen = transformer::select_candidate_for_point(facade->candidates(), lon, lat, {});
      ballpark = !chosen.has_value() ||
                 facade->candidates()[*chosen].name == "Ballpark geographic offset via WGS 84 geocentric hub";
    }
    if (data.reaches_wgs84(code, lon, lat)) {
      ++with_chain;
      EXPECT_FALSE(ballpark) << "EPSG:" << code << " at (" << lon << ", " << lat << ")";
    } else if (ballpark) {
      ++ballpark_without_chain;
    }
  }
  // Most CRSs have a chain; many others have none in the dataset at all.
  EXPECT_GT(with_chain, 500u);
  EXPECT_GT(ballpark_without_chain, 250u);
  // Among them those that took the ballpark although the dataset has a chain: Tokyo 1892 (a rotation
  // between two Greenwich datums, then Tokyo's record), IG05/12 3D and Lao 1993 3D (their 2D twins'
  // records), Monte Mario (Rome) (a rotation, then Monte Mario's record), ONGD17, ONGD14 and Georgia (their
  // geocentric CRSs' records to WGS 84's).
  for (const char* code : {"5132", "6989", "4806", "4991", "9293", "9294", "7372", "7373", "10830", "10831"}) {
    const Box& box = data.geographic.at(code);
    EXPECT_TRUE(data.reaches_wgs84(code, box.middle_lon(), (box.south + box.north) / 2)) << code;
  }
}

}  // namespace
}  // namespace meridra::db

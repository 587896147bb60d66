// The dataset's CRSs as programs store them (GeoPackage's WKT1 with AUTHORITY, the same without it, WKT2:2015,
// WKT2 with its ID but no USAGE, a shapefile's .prj as ESRI writes it) place points as their codes do
// outside the codes' areas of use too: half a degree beyond the area's edge, from WGS 84 and back. None of
// these texts states an area; identified as its code, a CRS takes the code's, by which its operations are
// chosen. Without it the pair's area was WGS 84's world, which no record of the datum covers, so a ballpark
// was added that took every point outside the records' areas, where the code gives the records (MGI,
// EPSG:4312, 93 m apart at Sarajevo; 246 geographic 2D, 22 geographic 3D and 22 geocentric CRSs in WKT1).
// Every geographic 2D, geographic 3D and geocentric CRS; of projected CRSs the first on each base CRS (the
// base decides which records are taken); every vertical and compound CRS, with a grid of its own under
// every file name the dataset's height records give.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "code_against_text.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "crs_texts_as_read.hpp"
#include "db/crs_by_code.hpp"
#include "db_fixture.hpp"
#include "distinct_height_grids.hpp"
#include "esri_prj.hpp"
#include "texts_without_identifiers.hpp"

namespace meridra::db {
namespace {

using testing::by_code;
using testing::codes_of;
using testing::embedded;
using testing::Faults;
using testing::read_as_python;

// A point half a degree beyond the CRS's area of use (east of it at its middle latitude, else west, north or
// south of it); none for a CRS without an area or one that leaves no such point (the world).
std::optional<std::pair<double, double>> outside_of(const crs::Crs& crs) {
  const std::optional<crs::Usage>* usage = crs.usage();
  if (usage == nullptr || !usage->has_value()) return std::nullopt;
  const crs::GeoBox box = crs::box_of(**usage);
  const double east = box.east < box.west ? box.east + 360 : box.east;
  const double lon = (box.west + east) / 2, lat = (box.south + box.north) / 2;
  const std::pair<double, double> tries[] = {
      {east + 0.5, lat}, {box.west - 0.5, lat}, {lon, box.north + 0.5}, {lon, box.south - 0.5}};
  for (auto [x, y] : tries) {
    x -= 360 * std::round(x / 360);
    if (std::fabs(y) < 89 && !crs::box_contains_point(box, x, y)) return std::pair{x, y};
  }
  return std::nullopt;
}

// The text without its USAGE element (brackets counted to its end).
std::string without_usage(std::string text) {
  const std::size_t at = text.find("USAGE[");
  if (at == std::string::npos) return text;
  std::size_t end = at + 6;
  for (int depth = 1; end < text.size() && depth > 0; ++end) depth += text[end] == '[' ? 1 : text[end] == ']' ? -1 : 0;
  const std::size_t comma = text.rfind(',', at);
  text.erase(comma, end - comma);
  return text;
}

// The texts of the CRS as programs store them, each with its name; those the CRS has no such text for are
// left out.
std::vector<std::pair<std::string, std::string>> texts_of(const crs::Crs& crs) {
  std::vector<std::pair<std::string, std::string>> out;
  if (auto wkt1 = crs::write_wkt(crs, 2); wkt1.ok()) {
    out.emplace_back("WKT1 with AUTHORITY", *wkt1);
    out.emplace_back("WKT1 without AUTHORITY", testing::without_identifiers(*wkt1));
  }
  if (auto wkt2015 = crs::write_wkt(crs, 1); wkt2015.ok()) out.emplace_back("WKT2:2015", *wkt2015);
  if (auto wkt2 = crs::write_wkt(crs, 0); wkt2.ok()) {
    out.emplace_back("WKT2 with ID, without USAGE", without_usage(*wkt2));
  }
  if (std::optional<std::string> prj = testing::esri_prj(crs)) out.emplace_back("ESRI .prj", *prj);
  return out;
}

struct Sweep {
  Faults faults;
  std::map<std::string, std::size_t> compared;  // by form
  std::size_t moved = 0;  // points the code takes an operation other than a ballpark for

  // Each text of `target` from `source` at the point outside the target's area, against the code.
  void run(const std::string& code, const crs::Crs& source, const crs::Crs& target, double z) {
    const std::optional<std::pair<double, double>> point = outside_of(target);
    if (!point.has_value()) return;
    const std::optional<transformer::Facade> truth = testing::facade(source, target);
    if (!truth.has_value()) return;
    const auto [lon, lat] = *point;
    if (truth->transform_3d(lon, lat, z).ok() &&
        truth->last_operation().value_or("Ballpark").find("allpark") == std::string::npos) {
      ++moved;
    }
    for (const auto& [form, text] : texts_of(target)) {
      const std::optional<crs::Crs> read = read_as_python(text);
      if (!read.has_value()) {
        faults.add(form + ": not read", code);
        continue;
      }
      ++compared[form];
      testing::compare(form, code, *truth, testing::facade(source, *read), source, target, lon, lat, z, faults);
    }
  }
};

TEST(TextsOutsideAreas, GeodeticCrsTextsTransformAsTheirCodesOutsideTheirAreas) {
  const crs::Crs wgs84 = by_code("4326"), wgs84_3d = by_code("4979");
  Sweep sweep;
  std::map<std::string, std::size_t> kinds;
  for (const std::string& code :
       codes_of("SELECT code FROM geodetic_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code")) {
    auto found = crs_record_by_code(embedded(), "EPSG", code);
    if (!found.ok()) continue;
    const crs::Crs& target = *found;
    const bool two_d = target.kind() == crs::CrsKind::Geographic && target.axis_count() == 2;
    ++kinds[two_d ? "geographic 2D" : target.kind() == crs::CrsKind::Geographic ? "geographic 3D" : "geocentric"];
    sweep.run(code, two_d ? wgs84 : wgs84_3d, target, two_d ? 0.0 : 100.0);
  }
  for (const auto& [kind, n] : kinds) std::cout << n << " " << kind << " CRSs; ";
  for (const auto& [form, n] : sweep.compared) std::cout << n << " in " << form << "; ";
  std::cout << sweep.moved << " taking a record of their datum there\n";
  EXPECT_GT(kinds["geographic 2D"], 600u);
  EXPECT_GT(kinds["geographic 3D"], 250u);
  EXPECT_GT(kinds["geocentric"], 240u);
  EXPECT_GT(sweep.compared["WKT1 with AUTHORITY"], 1000u);
  EXPECT_GT(sweep.compared["ESRI .prj"], 550u);
  EXPECT_GT(sweep.moved, 500u);
  sweep.faults.report();
}

TEST(TextsOutsideAreas, ProjectedCrsTextsTransformAsTheirCodesOutsideTheirAreas) {
  const crs::Crs wgs84 = by_code("4326");
  Sweep sweep;
  std::set<std::string> bases;
  for (const SqlRow& row : testing::embedded_rows(
           "SELECT code, geodetic_crs_code FROM projected_crs WHERE auth_name = 'EPSG' AND deprecated = 0 "
           "ORDER BY code")) {
    if (!bases.insert(testing::row_text(row, 1)).second) continue;
    const std::string code = testing::row_text(row, 0);
    auto found = crs_record_by_code(embedded(), "EPSG", code);
    if (!found.ok()) continue;
    sweep.run(code, wgs84, *found, 0.0);
  }
  for (const auto& [form, n] : sweep.compared) std::cout << n << " in " << form << "; ";
  std::cout << "of " << bases.size() << " base CRSs\n";
  EXPECT_GT(sweep.compared["WKT1 with AUTHORITY"], 350u);
  EXPECT_GT(sweep.compared["ESRI .prj"], 250u);
  sweep.faults.report();
}

class HeightTextsOutsideAreas : public testing::DistinctHeightGrids {};

TEST_F(HeightTextsOutsideAreas, VerticalAndCompoundCrsTextsTransformAsTheirCodesOutsideTheirAreas) {
  const crs::Crs wgs84_3d = by_code("4979");
  Sweep sweep;
  for (const std::string& code : codes_of(
           "SELECT code FROM vertical_crs WHERE auth_name = 'EPSG' AND deprecated = 0 UNION ALL SELECT code FROM "
           "compound_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code")) {
    auto found = crs_record_by_code(embedded(), "EPSG", code);
    if (!found.ok()) continue;  // the example wellbore CRSs, on engineering CRSs
    sweep.run(code, wgs84_3d, *found, 100.0);
  }
  for (const auto& [form, n] : sweep.compared) std::cout << n << " in " << form << "; ";
  std::cout << sweep.moved << " taking a record there\n";
  EXPECT_GT(sweep.compared["WKT2:2015"], 600u);
  EXPECT_GT(sweep.moved, 240u);
  sweep.faults.report();
}

}  // namespace
}  // namespace meridra::db

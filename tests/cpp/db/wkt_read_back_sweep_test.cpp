// Every projected CRS of the dataset reads back from its own WKT2 text, as a CRS given to the Python module
// is read (the reader, then the form a transformation uses), and places points as the CRS itself does: from
// its base geographic CRS to the grid, at the middle and two inner points of its area of use, within a
// micrometre. The written text also keeps what the CRS is: the kind, the method and its parameters, the
// axis directions and units, and the EPSG code.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/numbers.hpp"
#include "crs/factory/usable_crs.hpp"
#include "crs/projected_equivalence.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db/crs_by_code.hpp"
#include "db/sql_rows.hpp"
#include "epsg_dataset.hpp"
#include "projected_fixture.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::projected_codes;
using testing::projection_of;

// The middle and two inner points of an area (degrees of Greenwich), as (longitude, latitude).
std::vector<std::pair<double, double>> points_of(const crs::Usage& area) {
  const double east = area.east < area.west ? area.east + 360 : area.east;
  std::vector<std::pair<double, double>> out;
  for (const auto& [fx, fy] : {std::pair{0.5, 0.5}, std::pair{0.3, 0.63}, std::pair{0.8, 0.2}}) {
    double lon = area.west + fx * (east - area.west);
    if (lon > 180) lon -= 360;
    out.emplace_back(lon, area.south + fy * (area.north - area.south));
  }
  return out;
}

TEST(WktReadBackSweep, EveryProjectedCrsPlacesPointsAsItsOwnWktDoes) {
  const std::vector<std::string> codes = projected_codes();
  EXPECT_GT(codes.size(), 5000u);
  std::size_t checked = 0;
  std::set<std::string> differing;
  for (const std::string& code : codes) {
    auto crs = crs_record_by_code(embedded(), "EPSG", code);
    if (!crs.ok()) continue;  // the methods refused by design, see projected_round_trip_test
    const auto* usage = crs->usage();
    if (usage == nullptr || !usage->has_value()) continue;
    auto text = crs::write_wkt(*crs, 0);
    ASSERT_TRUE(text.ok()) << code;
    // A dataset CRS states no shift of its own (its datum's shifts are the dataset's operations).
    EXPECT_TRUE(text->starts_with("PROJCRS[")) << code;
    auto read = crs::parse_wkt(*text);
    ASSERT_TRUE(read.ok()) << code << "\n" << *text;
    auto back = crs::usable_form(*read);
    ASSERT_TRUE(back.ok()) << code << ": " << back.error().fmt() << "\n" << *text;
    ASSERT_EQ(back->kind(), crs::CrsKind::Projected) << code;
    EXPECT_EQ(back->as_projected()->conversion.method, crs->as_projected()->conversion.method) << code;
    EXPECT_EQ(back->identifier(), crs->identifier()) << code;
    EXPECT_TRUE(crs::conversions_and_units_agree(*crs->as_projected(), *back->as_projected())) << code;
    for (std::size_t axis = 0; axis < 2; ++axis) {
      EXPECT_EQ(back->axis_at(axis)->direction, crs->axis_at(axis)->direction) << code << "\n" << *text;
      EXPECT_NEAR(back->axis_at(axis)->unit_factor, crs->axis_at(axis)->unit_factor, 1e-15) << code;
    }
    const auto own = projection_of(*crs);
    const auto read_back = projection_of(*back);
    ASSERT_TRUE(own.has_value()) << code;
    ASSERT_TRUE(read_back.has_value()) << code << "\n" << *text;
    const crs::GeodeticCrs& base = crs->as_projected()->base;
    const double unit = base.coordinate_system.axes.at(0).unit.factor / (3.141592653589793 / 180);
    const double meridian = base.datum.prime_meridian.longitude * 180 / 3.141592653589793;
    for (const auto& [lon, lat] : points_of(**usage)) {
      double from_meridian = lon - meridian;
      from_meridian -= 360 * std::round(from_meridian / 360);
      auto a = own->transform_2d(from_meridian / unit, lat / unit);
      auto b = read_back->transform_2d(from_meridian / unit, lat / unit);
      ASSERT_EQ(a.ok(), b.ok()) << code << " at " << lon << " " << lat;
      if (!a.ok()) continue;
      if (std::fabs(a->x - b->x) > 1e-6 || std::fabs(a->y - b->y) > 1e-6) differing.insert(code);
      ++checked;
    }
  }
  std::ostringstream names;
  for (const std::string& code : differing) names << code << " ";
  EXPECT_TRUE(differing.empty()) << differing.size() << " CRSs: " << names.str();
  EXPECT_GT(checked, 15000u);
}

// The value written after a parameter's name, none when the text has no such parameter.
std::optional<double> written_value(const std::string& text, const std::string& name) {
  const std::string head = "PARAMETER[\"" + name + "\",";
  const std::size_t at = text.find(head);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t start = at + head.size();
  const std::size_t end = text.find_first_of(",]", start);
  return common::parse_double(text.substr(start, end - start));
}

// Every parameter the dataset gives a projected CRS's conversion is in its WKT by its dataset name, and
// where the dataset gives it in metres or as a number (no unit to convert) with the dataset's value. The
// Krovak Modified's evaluation point and coefficients C1 to C10, which its projection holds as constants,
// were left out of its text.
TEST(WktReadBackSweep, EveryParameterOfTheDatasetIsWritten) {
  const SqlRows rows = testing::dataset_rows(
      "SELECT c.coord_ref_sys_code, p.parameter_name, v.parameter_value, v.uom_code "
      "FROM epsg_coordinatereferencesystem c "
      "JOIN epsg_coordoperationparamvalue v ON v.coord_op_code = c.projection_conv_code "
      "JOIN epsg_coordoperationparam p ON p.parameter_code = v.parameter_code "
      "WHERE c.coord_ref_sys_kind = 'projected' AND c.deprecated = 0 ORDER BY c.coord_ref_sys_code");
  struct Parameter {
    std::string name;
    std::optional<double> value;  // when its unit needs no conversion
  };
  std::map<std::string, std::vector<Parameter>> parameters;
  for (const SqlRow& row : rows) {
    const std::string unit = column_text(row, 3).value_or("");
    const bool plain = unit == "9001" || unit == "9201" || unit == "9203";
    parameters[column_text(row, 0).value_or("")].push_back(
        {column_text(row, 1).value_or(""), plain ? column_number(row, 2) : std::nullopt});
  }
  EXPECT_GT(parameters.size(), 5000u);
  std::set<std::string> missing;
  std::size_t values = 0;
  for (const auto& [code, list] : parameters) {
    auto crs = crs_record_by_code(embedded(), "EPSG", code);
    if (!crs.ok()) continue;
    auto text = crs::write_wkt(*crs, 0);
    ASSERT_TRUE(text.ok()) << code;
    for (const Parameter& p : list) {
      const std::optional<double> written = written_value(*text, p.name);
      if (!written.has_value()) {
        missing.insert(code + " " + p.name);
        continue;
      }
      if (!p.value.has_value()) continue;
      EXPECT_NEAR(*written, *p.value, 1e-12 * std::fabs(*p.value)) << code << " " << p.name;
      ++values;
    }
  }
  std::ostringstream list;
  for (const std::string& m : missing) list << m << "\n";
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing:\n" << list.str();
  EXPECT_GT(values, 10000u);
}

}  // namespace
}  // namespace meridra::db

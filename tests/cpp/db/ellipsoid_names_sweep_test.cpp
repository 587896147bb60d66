// Every geodetic CRS of the EPSG dataset (geographic 2D and 3D, geocentric) names its ellipsoid alike by its
// code, read back from its WKT2 and its WKT1, and from its ESRI .prj where ESRI writes it (esri_prj.hpp):
// the Python face's Ellipsoid.name is one name whatever route made the CRS. That name is the keyword of the
// engine's built-in figure the dataset's ellipsoid is, its semi-major axis and reciprocal flattening
// (a / (a - b) where the dataset gives b) the table's own, and "unknown" where no figure of the table is.
// The name was the keyword the database's PROJ text wrote, which it wrote for four ellipsoids only, and the
// one a WKT text's reader knew the name of: CRS(4314) was on an "unknown" ellipsoid and its WKT on "bessel",
// CRS(4267) on "clrk66" and its WKT on an "unknown" one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "crs/wkt/wkt_writer.hpp"
#include "crs_texts_as_read.hpp"
#include "db_fixture.hpp"
#include "engine/core/ellipsoid.hpp"
#include "epsg_dataset.hpp"
#include "esri_prj.hpp"

namespace meridra::db {
namespace {

using testing::dataset_rows;
using testing::read_as_python;

// Equal to the last two bits (the dataset's a / (a - b) is worked out by the SQL engine, the table's by the
// engine's ellipsoid); the infinite reciprocal flattening of a sphere only to itself.
bool same_number(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return x == y;
  return std::fabs(x - y) <= 4 * std::numeric_limits<double>::epsilon() * std::fabs(y);
}

// The keywords of the engine's table whose figure has this semi-major axis and reciprocal flattening
// (infinite for a sphere). Two keywords share one figure ("NWL9D" and "WGS66").
std::set<std::string> keywords_of_figure(double a, double rf) {
  std::set<std::string> out;
  for (const engine::EllipsoidDef& def : engine::ellipsoid_table()) {
    const engine::OpResult<engine::Ellipsoid> figure = engine::Ellipsoid::named(def.name);
    if (figure.ok() && same_number(figure->a, a) && same_number(figure->defining_rf(), rf)) {
      out.emplace(def.name);
    }
  }
  return out;
}

std::string ellipsoid_name_of(const std::optional<crs::Crs>& crs) {
  if (!crs.has_value()) return "not read";
  const std::optional<crs::EllipsoidInfo> info = crs->ellipsoid_info();
  return info.has_value() ? info->name : "none";
}

// The CRS's WKT of `version` (0: WKT2:2019, 2: WKT1) read back as the Python face reads a text.
std::optional<crs::Crs> read_back(const crs::Crs& crs, std::uint8_t version) {
  const engine::OpResult<std::string> text = crs::write_wkt(crs, version);
  if (!text.ok()) return std::nullopt;
  return read_as_python(*text);
}

TEST(EllipsoidNames, EveryGeodeticCrsOfTheDatasetNamesItsFigureAlikeByEveryRoute) {
  std::vector<std::string> faults;
  std::size_t swept = 0, named = 0, esri = 0;
  for (const SqlRow& row : dataset_rows(
           "SELECT c.coord_ref_sys_code, e.ellipsoid_name, e.semi_major_axis * u.factor_b / u.factor_c, "
           "e.inv_flattening, e.semi_minor_axis * u.factor_b / u.factor_c FROM epsg_coordinatereferencesystem c "
           "JOIN epsg_datum d ON d.datum_code = c.datum_code JOIN epsg_ellipsoid e ON e.ellipsoid_code = "
           "d.ellipsoid_code JOIN epsg_unitofmeasure u ON u.uom_code = e.uom_code WHERE c.coord_ref_sys_kind IN "
           "('geographic 2D', 'geographic 3D', 'geocentric') ORDER BY c.coord_ref_sys_code")) {
    const std::string code = column_text(row, 0).value_or("0");
    const std::optional<crs::Crs> crs = read_as_python("EPSG:" + code);
    if (!crs.has_value()) continue;  // a CRS the database does not build has no name to give
    ++swept;
    const double a = column_number(row, 2).value_or(NAN);
    const std::optional<double> stated_rf = column_number(row, 3);
    const double b = column_number(row, 4).value_or(a);
    const double rf = stated_rf ? *stated_rf : (a == b ? std::numeric_limits<double>::infinity() : a / (a - b));
    const std::set<std::string> keywords = keywords_of_figure(a, rf);

    const std::string by_code = ellipsoid_name_of(crs);
    const std::string wkt2 = ellipsoid_name_of(read_back(*crs, 0));
    const std::string wkt1 = ellipsoid_name_of(read_back(*crs, 2));
    const std::optional<std::string> prj = testing::esri_prj(*crs);
    const std::string from_esri = prj ? ellipsoid_name_of(read_as_python(*prj)) : by_code;
    esri += prj.has_value();
    const bool is_keyword = keywords.count(by_code) != 0;
    named += is_keyword;
    if (by_code != wkt2 || by_code != wkt1 || by_code != from_esri ||
        !(is_keyword || (keywords.empty() && by_code == "unknown"))) {
      std::string expected = keywords.empty() ? "unknown" : "";
      for (const std::string& k : keywords) expected += (expected.empty() ? "" : " or ") + k;
      faults.push_back(code + " on \"" + column_text(row, 1).value_or("") + "\" (" + expected + "): \"" + by_code +
                       "\" by code, \"" + wkt2 + "\" from WKT2, \"" + wkt1 + "\" from WKT1, \"" + from_esri +
                       "\" from ESRI");
      continue;
    }
    // A keyword stands for its figure wherever it is written: the CRS is on that figure itself.
    if (is_keyword) {
      const engine::OpResult<engine::Ellipsoid> figure = engine::Ellipsoid::named(by_code);
      const std::optional<crs::EllipsoidInfo> info = crs->ellipsoid_info();
      if (!figure.ok() || !same_number(figure->a, info->a) || !same_number(figure->defining_rf(), info->rf)) {
        faults.push_back(code + ": \"" + by_code + "\" on another figure than the CRS's");
      }
    }
  }
  for (std::size_t i = 0; i < faults.size() && i < 30; ++i) ADD_FAILURE() << faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << swept << " CRSs";
  EXPECT_GT(swept, 1000u);
  // Most of the dataset's CRSs are on a figure of the table (WGS 84, GRS 1980, Bessel 1841, ...), and ESRI
  // writes most geographic 2D CRSs.
  EXPECT_GT(named, swept / 2);
  EXPECT_GT(esri, 300u);
}

}  // namespace
}  // namespace meridra::db

// Every row of ESRI's names of the dataset's geographic CRSs, proved by the GEOGCS text ESRI writes for it
// (its GCS_ and D_ names, the spheroid and prime meridian in degrees, no identifiers): the text is the
// row's code (identification at the 70 that to_epsg asks for), its datum is the code's datum by the
// datum's name alone, it is equal to the code's CRS, and points from WGS 84 go where the code puts them,
// within a millimetre. A wrong row would send a .prj to another datum without a word: a shift of metres to
// hundreds of metres. A GCS_ name of one row with the D_ name of another on the same figure is a CRS on the
// D_ datum: its points, `==` and to_epsg all say so, and so does a projected CRS's name against its datum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "common/numbers.hpp"
#include "crs/datum_identity.hpp"
#include "crs/esri_geographic_names.hpp"
#include "crs/units.hpp"
#include "db/crs_by_code.hpp"
#include "crs_texts_as_read.hpp"
#include "area_middle.hpp"
#include "db_fixture.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "texts_without_identifiers.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::middle_of;

std::string number(double x) { return common::format_shortest(x); }

// ESRI's words for a dataset name: "_" for blanks and brackets.
std::string esri_words(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == ' ' || c == '(' || c == ')') {
      if (!out.empty() && out.back() != '_') out += '_';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

// The .prj of the row: the figure, prime meridian (in degrees, as ESRI writes it) and angle unit of the
// code's CRS (the grads of NTF (Paris)) under ESRI's names.
std::string esri_geogcs(const crs::EsriGeographicName& row, const crs::GeodeticDatum& datum,
                        const crs::AxisInfo& unit) {
  const engine::Ellipsoid& e = datum.ellipsoid;
  const double rf = e.es == 0 ? 0.0 : e.rf;
  std::ostringstream text;
  text << "GEOGCS[\"" << row.geographic << "\",DATUM[\"" << row.datum << "\",SPHEROID[\""
       << esri_words(datum.ellipsoid_name.value_or("unnamed")) << "\"," << number(e.a) << "," << number(rf)
       << "]],PRIMEM[\"" << esri_words(datum.prime_meridian.name) << "\","
       << number(datum.prime_meridian.longitude * crs::kRadToDeg) << "],UNIT[\""
       << (unit.unit_name == "degree" ? "Degree" : unit.unit_name) << "\"," << number(unit.unit_factor) << "]]";
  return text.str();
}

TEST(EsriGeographicNames, EveryRowIsItsCodeByItsGeogcsText) {
  auto wgs84 = crs_record_by_code(embedded(), "EPSG", "4326");
  ASSERT_TRUE(wgs84.ok());
  std::size_t proved = 0;
  for (const crs::EsriGeographicName& row : crs::esri_geographic_names()) {
    const std::string code = std::to_string(row.code);
    SCOPED_TRACE(code + " " + std::string(row.geographic));
    auto coded = crs_record_by_code(embedded(), "EPSG", code);
    ASSERT_TRUE(coded.ok());
    ASSERT_EQ(coded->kind(), crs::CrsKind::Geographic);
    const crs::GeodeticCrs& geodetic = *coded->as_geodetic();
    const std::optional<crs::AxisInfo> axis = coded->axis_at(0);
    ASSERT_TRUE(axis.has_value());
    const std::string text = esri_geogcs(row, geodetic.datum, *axis);
    SCOPED_TRACE(text);
    const std::optional<crs::Crs> read = testing::read_as_python(text);
    ASSERT_TRUE(read.has_value());

    EXPECT_EQ(testing::code_found(*read), code);
    EXPECT_EQ(crs::computed_datum(*read, embedded()),
              embedded().datum_code(code));
    EXPECT_TRUE(crs::equal_on_same_datums(*read, *coded, embedded()));
    EXPECT_TRUE(crs::equal_on_same_datums(*coded, *read, embedded()));

    auto by_code = transformer::build_facade(*wgs84, *coded, nullptr, crs::OperationOptions{}, &embedded());
    auto by_text = transformer::build_facade(*wgs84, *read, nullptr, crs::OperationOptions{}, &embedded());
    ASSERT_TRUE(by_code.ok());
    ASSERT_TRUE(by_text.ok());
    const std::optional<std::pair<double, double>> middle = middle_of(*coded);
    ASSERT_TRUE(middle.has_value());
    auto want = by_code->transform_2d(middle->first, middle->second);
    auto got = by_text->transform_2d(middle->first, middle->second);
    ASSERT_EQ(want.ok(), got.ok());
    if (!want.ok()) continue;
    // A millimetre is some 1e-8 degree.
    EXPECT_NEAR(got->x, want->x, 1e-8);
    EXPECT_NEAR(got->y, want->y, 1e-8);
    ++proved;
  }
  EXPECT_GT(proved, 300u);
}

// The rows of the CRSs the dataset builds, with their CRSs.
std::vector<std::pair<const crs::EsriGeographicName*, crs::Crs>> coded_rows() {
  std::vector<std::pair<const crs::EsriGeographicName*, crs::Crs>> out;
  for (const crs::EsriGeographicName& row : crs::esri_geographic_names()) {
    auto coded = crs_record_by_code(embedded(), "EPSG", std::to_string(row.code));
    if (coded.ok() && coded->kind() == crs::CrsKind::Geographic) out.emplace_back(&row, std::move(coded).value());
  }
  return out;
}

bool same_figure(const crs::Crs& x, const crs::Crs& y) {
  const crs::GeodeticDatum& a = x.as_geodetic()->datum;
  const crs::GeodeticDatum& b = y.as_geodetic()->datum;
  return a.ellipsoid.a == b.ellipsoid.a && a.ellipsoid.es == b.ellipsoid.es &&
         a.prime_meridian.longitude == b.prime_meridian.longitude &&
         x.axis_at(0)->unit_factor == y.axis_at(0)->unit_factor;
}

// The datum of the code identification gives at 70; none for no code.
std::optional<std::string> datum_found(const crs::Crs& crs) {
  const std::string code = testing::code_found(crs);
  if (code.empty()) return std::nullopt;
  return embedded().datum_code(code);
}

// Every GCS_ name of a row with the D_ name of another row on the same figure and prime meridian (ESRI's
// "GCS_North_American_1983" with "D_North_American_1983_HARN", "GCS_Amersfoort" with
// "D_Deutsches_Hauptdreiecksnetz") is the D_ datum's: to_epsg gives a CRS on it or none, where it gave the
// GCS_ row's code whose datum `==` and the points do not follow. Its points are the D_ row's within a
// millimetre, and it is equal to that row's CRS.
TEST(EsriGeographicNames, AGcsNameOnAnotherRowsDatumIsThatDatum) {
  auto wgs84 = crs_record_by_code(embedded(), "EPSG", "4326");
  ASSERT_TRUE(wgs84.ok());
  const auto rows = coded_rows();
  // Where each row's code places the middle of its area from WGS 84.
  std::map<std::uint32_t, std::pair<std::pair<double, double>, engine::Coord2>> placed;
  for (const auto& [row, coded] : rows) {
    const std::optional<std::pair<double, double>> middle = middle_of(coded);
    auto by_code = transformer::build_facade(*wgs84, coded, nullptr, crs::OperationOptions{}, &embedded());
    if (!middle.has_value() || !by_code.ok()) continue;
    auto want = by_code->transform_2d(middle->first, middle->second);
    if (want.ok()) placed.emplace(row->code, std::pair{*middle, *want});
  }
  std::size_t pairs = 0, other_datum = 0, not_equal = 0, placed_otherwise = 0;
  std::string examples;
  for (const auto& [named, named_crs] : rows) {
    for (const auto& [datum, datum_crs] : rows) {
      const std::optional<std::string> datum_code = embedded().datum_code(std::to_string(datum->code));
      if (!same_figure(named_crs, datum_crs) || embedded().datum_code(std::to_string(named->code)) == datum_code) {
        continue;
      }
      const crs::EsriGeographicName mixed{named->code, named->geographic, datum->datum};
      const std::optional<crs::Crs> read =
          testing::read_as_python(esri_geogcs(mixed, datum_crs.as_geodetic()->datum, *datum_crs.axis_at(0)));
      ASSERT_TRUE(read.has_value()) << named->geographic << " " << datum->datum;
      ++pairs;
      const std::optional<std::string> found = datum_found(*read);
      if (found.has_value() && found != datum_code) {
        if (++other_datum <= 8) examples += std::string(named->geographic) + " on " + std::string(datum->datum) + "; ";
      }
      if (!crs::equal_on_same_datums(*read, datum_crs, embedded())) ++not_equal;
      const auto truth = placed.find(datum->code);
      if (truth == placed.end()) continue;
      const auto& [middle, want] = truth->second;
      auto by_text = transformer::build_facade(*wgs84, *read, nullptr, crs::OperationOptions{}, &embedded());
      if (!by_text.ok()) {
        ++placed_otherwise;
        continue;
      }
      auto got = by_text->transform_2d(middle.first, middle.second);
      if (!got.ok() || !(std::fabs(got->x - want.x) < 1e-8 && std::fabs(got->y - want.y) < 1e-8)) ++placed_otherwise;
    }
  }
  std::printf("%zu GCS_ names on another row's datum\n", pairs);
  EXPECT_GT(pairs, 1000u);
  EXPECT_EQ(other_datum, 0u) << examples;
  EXPECT_EQ(not_equal, 0u);
  EXPECT_EQ(placed_otherwise, 0u);
}

// The same of a projected CRS: the dataset's first projected CRS on a row's CRS, written as WKT2 without
// identifiers with the datum of another row on the same figure, keeps its name ("NAD83 / UTM zone 10N" on
// NAD83(HARN)) and is a CRS on that datum, or none, to to_epsg.
TEST(EsriGeographicNames, AProjectedCrsNameOnAnotherDatumIsThatDatum) {
  const auto rows = coded_rows();
  std::size_t pairs = 0, other_datum = 0;
  std::string examples;
  for (const auto& [named, named_crs] : rows) {
    const std::string base = std::to_string(named->code);
    const SqlRows first = testing::embedded_rows(
        "SELECT code FROM projected_crs WHERE auth_name = 'EPSG' AND deprecated = 0 AND geodetic_crs_code = '" + base +
        "' ORDER BY code LIMIT 1");
    if (first.empty()) continue;
    auto projected = crs_record_by_code(embedded(), "EPSG", testing::row_text(first.front(), 0));
    if (!projected.ok()) continue;
    auto text = crs::write_wkt(*projected, 0);
    const std::string own = "DATUM[\"" + projected->as_projected()->base.datum.name + "\"";
    if (!text.ok() || text->find(own) == std::string::npos) continue;  // an ensemble
    for (const auto& [datum, datum_crs] : rows) {
      const std::optional<std::string> datum_code = embedded().datum_code(std::to_string(datum->code));
      if (!same_figure(named_crs, datum_crs) || embedded().datum_code(base) == datum_code ||
          datum_crs.as_geodetic()->datum.ensemble.has_value()) {
        continue;
      }
      std::string mixed = testing::without_identifiers(*text);
      mixed.replace(mixed.find(own), own.size(), "DATUM[\"" + datum_crs.as_geodetic()->datum.name + "\"");
      const std::optional<crs::Crs> read = testing::read_as_python(mixed);
      ASSERT_TRUE(read.has_value()) << mixed;
      ++pairs;
      const std::optional<std::string> found = datum_found(*read);
      if (found.has_value() && found != datum_code) {
        if (++other_datum <= 8) examples += projected->name() + " on " + datum_crs.as_geodetic()->datum.name + "; ";
      }
    }
  }
  std::printf("%zu projected CRSs on another row's datum\n", pairs);
  EXPECT_GT(pairs, 500u);
  EXPECT_EQ(other_datum, 0u) << examples;
}

}  // namespace
}  // namespace meridra::db

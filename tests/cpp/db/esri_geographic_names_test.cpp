// Every row of ESRI's names of the dataset's geographic CRSs, proved by the GEOGCS text ESRI writes for it
// (its GCS_ and D_ names, the spheroid and prime meridian in degrees, no identifiers): the text is the
// row's code (identification at the 70 that to_epsg asks for), its datum is the code's datum by the
// datum's name alone, it is equal to the code's CRS, and points from WGS 84 go where the code puts them,
// within a millimetre. A wrong row would send a .prj to another datum without a word: a shift of metres to
// hundreds of metres.
#include <gtest/gtest.h>

#include <cmath>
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
    EXPECT_EQ(crs::dataset_datum_code(*read->as_geodetic(), std::nullopt, embedded()),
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

}  // namespace
}  // namespace meridra::db

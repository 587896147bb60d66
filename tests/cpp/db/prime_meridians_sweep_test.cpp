// Every prime meridian of the EPSG dataset, in the WKT1 texts that state it: in a GEOGCS whose angles are
// in grads, written in grads as WKT1 says or in degrees as ESRI's .prj texts write it, and in a GEOCCS, in
// degrees; each reads as the dataset's longitude. The dataset's longitudes (sexagesimal DDD.MMSSsss or
// grads) are turned into degrees here. A CRS whose text states its meridian as the dataset does is its
// code, though the dataset's CRSs compute with the engine's meridian of that name where it is within
// 1e-10 of a radian of the dataset's (Paris: 0.4 mm).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/numbers.hpp"
#include "crs/datum_identity.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "crs_texts_as_read.hpp"
#include "db/crs_by_code.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"
#include "texts_without_identifiers.hpp"

namespace meridra::db {
namespace {

using testing::dataset_rows;

constexpr double kPi = 3.141592653589793;

// EPSG's unit 9110: degrees, minutes and seconds packed as DDD.MMSSsss.
double sexagesimal_degrees(double packed) {
  const auto total = static_cast<std::int64_t>(std::llround(std::fabs(packed) * 1e7));
  const double degrees = static_cast<double>(total / 10000000);
  const double minutes = static_cast<double>(total % 10000000 / 100000);
  const double seconds = static_cast<double>(total % 100000) / 1000;
  return std::copysign(degrees + minutes / 60 + seconds / 3600, packed);
}

// The dataset's longitude of a meridian in degrees, from its value and unit.
double dataset_degrees(double value, const std::string& unit) {
  return unit == "9110" ? sexagesimal_degrees(value) : unit == "9105" ? value * 0.9 : value;
}

double longitude_read(const std::string& text) {
  auto crs = crs::parse_wkt(text);
  EXPECT_TRUE(crs.ok()) << text << ": " << (crs.ok() ? "" : crs.error().fmt());
  return crs.ok() ? crs->as_geodetic()->datum.prime_meridian.longitude : NAN;
}

TEST(PrimeMeridians, EveryMeridianOfTheDatasetReadsInGradsDegreesAndGeocentric) {
  const SqlRows rows =
      dataset_rows("SELECT prime_meridian_name, greenwich_longitude, uom_code FROM epsg_primemeridian");
  ASSERT_GE(rows.size(), 15u);
  const std::string datum = "DATUM[\"d\",SPHEROID[\"s\",6378249.2,293.4660212936269]]";
  for (const SqlRow& row : rows) {
    const std::string name = column_text(row, 0).value_or("");
    const double value = column_number(row, 1).value_or(NAN);
    const std::string unit = column_text(row, 2).value_or("");
    ASSERT_TRUE(unit == "9110" || unit == "9105" || unit == "9102") << name << " " << unit;
    const double degrees = dataset_degrees(value, unit);
    SCOPED_TRACE(name + " " + common::format_shortest(degrees));
    const double want = degrees * kPi / 180;
    for (double stated : {degrees / 0.9, degrees}) {
      const std::string geogcs = "GEOGCS[\"g\"," + datum + ",PRIMEM[\"" + name + "\"," +
                                 common::format_shortest(stated) + "],UNIT[\"grad\",0.01570796326794897]]";
      EXPECT_NEAR(longitude_read(geogcs), want, 1e-12) << geogcs;
    }
    const std::string geoccs = "GEOCCS[\"c\"," + datum + ",PRIMEM[\"" + name + "\"," +
                               common::format_shortest(degrees) + "],UNIT[\"metre\",1]]";
    EXPECT_NEAR(longitude_read(geoccs), want, 1e-12) << geoccs;
  }
}

// Every current geographic 2D CRS of the dataset on another meridian than Greenwich, written in WKT1 without
// identifiers with its PRIMEM as the dataset states it (in degrees, as ESRI and GDAL write it), is found as
// its code and equal to it: Paris, 2.5969213 grads in the dataset, was 5.8e-11 radian from the meridian the
// code computes with, and neither found nor equal.
TEST(PrimeMeridians, ACrsStatingItsMeridianAsTheDatasetDoesIsItsCode) {
  const SqlRows rows = dataset_rows(
      "SELECT c.coord_ref_sys_code, p.greenwich_longitude, p.uom_code FROM epsg_coordinatereferencesystem c JOIN "
      "epsg_datum d ON d.datum_code = c.datum_code JOIN epsg_primemeridian p ON p.prime_meridian_code = "
      "d.prime_meridian_code WHERE c.coord_ref_sys_kind = 'geographic 2D' AND c.deprecated = 0 AND "
      "p.prime_meridian_code <> 8901");
  std::size_t compared = 0;
  std::vector<std::string> faults;
  for (const SqlRow& row : rows) {
    const std::string code = column_text(row, 0).value_or("");
    auto coded = crs_record_by_code(testing::embedded(), "EPSG", code);
    if (!coded.ok()) continue;
    auto text = crs::write_wkt(*coded, 2);
    ASSERT_TRUE(text.ok()) << code;
    const std::string degrees =
        common::format_shortest(dataset_degrees(column_number(row, 1).value_or(NAN), column_text(row, 2).value_or("")));
    std::string stated = testing::without_identifiers(*text);
    const std::size_t at = stated.find(',', stated.find("PRIMEM[\"") + 8);
    stated.replace(at + 1, stated.find(']', at) - at - 1, degrees);
    const std::optional<crs::Crs> read = testing::read_as_python(stated);
    ASSERT_TRUE(read.has_value()) << stated << "\n" << *text;
    ++compared;
    if (testing::code_found(*read) != code || !crs::equal_on_same_datums(*read, *coded, testing::embedded())) {
      faults.push_back(code + " " + degrees);
    }
  }
  EXPECT_GT(compared, 20u);
  std::string list;
  for (const std::string& f : faults) list += f + "; ";
  EXPECT_TRUE(faults.empty()) << list;
}

}  // namespace
}  // namespace meridra::db

// Every prime meridian of the EPSG dataset, in the WKT1 texts that state it: in a GEOGCS whose angles are
// in grads, written in grads as WKT1 says or in degrees as ESRI's .prj texts write it, and in a GEOCCS, in
// degrees; each reads as the dataset's longitude. The dataset's longitudes (sexagesimal DDD.MMSSsss or
// grads) are turned into degrees here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "common/numbers.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "epsg_dataset.hpp"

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
    const double degrees = unit == "9110" ? sexagesimal_degrees(value) : unit == "9105" ? value * 0.9 : value;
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

}  // namespace
}  // namespace meridra::db

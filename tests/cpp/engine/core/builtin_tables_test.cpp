/*
 * Pins the built-in tables of prime meridians, datums and units: their row counts, lookups by
 * exact name, and the values derived from a row. The by-name lookups give a null pointer for an
 * unknown name, while the functions that derive an offset or a shift give an IllegalArgValue
 * error.
 */
#include "engine/core/builtin_tables.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace meridra::engine {
namespace {

TEST(BuiltinTables, LookupsAreExact) {
  EXPECT_EQ(prime_meridian_table().size(), 14u);
  EXPECT_EQ(datum_table().size(), 10u);
  EXPECT_EQ(linear_unit_table().size(), 21u);
  EXPECT_EQ(angular_unit_table().size(), 3u);
  // Names match byte for byte, so a capital letter or a trailing blank is enough to miss.
  EXPECT_EQ(prime_meridian_by_name("Paris"), nullptr);
  EXPECT_EQ(prime_meridian_by_name("paris "), nullptr);
  EXPECT_NEAR(*prime_meridian_offset("paris"), 0.04079234433, 1e-11);
  EXPECT_EQ(*prime_meridian_offset("greenwich"), 0.0);
  // Offsets are radians, positive east: 17°40' west is -17.6667 degrees, about -0.3083.
  EXPECT_NEAR(*prime_meridian_offset("ferro"), -17.666666666666667 * M_PI / 180, 1e-14);
  EXPECT_EQ(prime_meridian_offset("mars").error().kind(), OpErrorKind::IllegalArgValue);
  for (const PrimeMeridianDef& pm : prime_meridian_table()) EXPECT_TRUE(prime_meridian_offset(pm.name).ok());

  // The US survey foot is 1200/3937 m; taking one foot for the other shifts 1,000,000 ft by about
  // 0.61 m.
  EXPECT_EQ(linear_unit_by_name("us-ft")->factor, 0.3048006096012192);
  EXPECT_EQ(linear_unit_by_name("ft")->factor, 0.3048);
  EXPECT_EQ(linear_unit_by_name("FT"), nullptr);
  EXPECT_EQ(angular_unit_by_name("deg")->factor, M_PI / 180);
  EXPECT_EQ(angular_unit_by_name("degree"), nullptr);
  EXPECT_EQ(datum_by_name("OSGB36")->ellipsoid, "airy");
}

TEST(BuiltinTables, DatumShiftsKeepTheirForm) {
  // A zero shift is an alternative of its own, distinct from a Shift3 holding three zeros.
  EXPECT_TRUE(std::holds_alternative<ZeroShift>(*datum_towgs84("WGS84")));
  EXPECT_TRUE(std::holds_alternative<ZeroShift>(*datum_towgs84("NAD83")));
  EXPECT_EQ(std::get<Shift3>(*datum_towgs84("GGRS87")), (Shift3{-199.87, 74.79, 246.62}));
  EXPECT_EQ(std::get<Shift3>(*datum_towgs84("carthage")), (Shift3{-263.0, 6.0, 431.0}));
  EXPECT_EQ(std::get<Shift7>(*datum_towgs84("OSGB36"))[6], -20.4894);
  // A known datum without shift values is a successful result, unlike the unknown name "wgs84"
  // below.
  EXPECT_TRUE(std::holds_alternative<NoShiftValues>(*datum_towgs84("NAD27")));
  EXPECT_TRUE(std::holds_alternative<NoShiftValues>(*datum_towgs84("potsdam")));
  EXPECT_EQ(datum_towgs84("wgs84").error().kind(), OpErrorKind::IllegalArgValue);
  for (const DatumDef& d : datum_table()) EXPECT_TRUE(datum_towgs84(d.name).ok()) << d.name;
  // A row's shift is the one its name gives.
  for (const DatumDef& d : datum_table()) EXPECT_EQ(*datum_towgs84(d), *datum_towgs84(d.name)) << d.name;
}

}  // namespace
}  // namespace meridra::engine

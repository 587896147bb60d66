// Angles of database values: the two packed sexagesimal units decoded digit by digit, other angle units by
// their factors, and values whose unit cannot be used left as they are.
#include "db/angles.hpp"

#include <gtest/gtest.h>

#include "db_fixture.hpp"

namespace meridra::db {
namespace {

using testing::embedded;

TEST(Angles, PackedSexagesimalDegreesMinutesSeconds) {
  struct Case {
    double packed, degrees;
  };
  const Case cases[] = {
      {463000, 46.5},  {-463000, -46.5}, {1000000, 100},   {1.5, 1.5 / 3600},
      {123456.78, 12 + 34 / 60.0 + 56.78 / 3600}, {0, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(dms_seconds_packed_to_degrees(c.packed), c.degrees, 1e-12) << c.packed;
}

TEST(Angles, ToDegreesByUnit) {
  struct Case {
    double value;
    const char* unit;
    double degrees;
  };
  const Case cases[] = {
      {1.5, "9102", 1.5},    {1.5, "9122", 1.5},   {46.3, "9110", 46.5},  {463000, "9121", 46.5},
      {100, "9105", 90},     {5, "9001", 5},       {5, "99999", 5},
      // The radian through the degree's stored factor (pi to 15 digits over 180).
      {1, "9101", 1 / (3.14159265358979 / 180)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(angle_to_degrees(embedded(), c.value, c.unit), c.degrees, 1e-12) << c.value << " " << c.unit;
  }
}

TEST(Angles, ToArcSecondsAndMetres) {
  constexpr double kArcSecond = 4.84813681109536e-06;
  struct Case {
    double value;
    std::optional<std::string> unit;
    double arcseconds;
  };
  const Case cases[] = {
      {12.5, std::nullopt, 12.5},
      {12.5, "9104", 12.5},
      {-74.04513, "9110", -(74 * 3600 + 4 * 60 + 51.3)},
      // EPSG's other packed form, DDDMMSS.sss, is decoded as well.
      {-740451.3, "9121", -(74 * 3600 + 4 * 60 + 51.3)},
      {1, "9101", 1 / kArcSecond},
      {1.9848, "9109", 1.9848e-06 / kArcSecond},
      {3, "99999", 3},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(angle_to_arcseconds(embedded(), c.value, c.unit), c.arcseconds, 1e-6) << c.value;
  }
  EXPECT_EQ(length_to_metres(embedded(), 7, std::nullopt), 7);
  EXPECT_DOUBLE_EQ(length_to_metres(embedded(), 1000, "9002"), 304.8);
  EXPECT_EQ(length_to_metres(embedded(), 7, "99999"), 7);
}

}  // namespace
}  // namespace meridra::db

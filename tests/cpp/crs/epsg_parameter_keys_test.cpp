#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/ascii_case.hpp"
#include "crs/epsg_method_parameters.hpp"
#include "crs/epsg_methods.hpp"
#include "crs/epsg_projection.hpp"

namespace meridra::crs {
namespace {

// The keys of the parameter table are kept for the methods of the method table, made once. A method that
// is not a row of that table (a copy of one) is answered the plain way, row by row: both must agree, for
// every method, every parameter name in any case, and every PROJ key.
TEST(EpsgParameterKeys, KeptAnswersAreThePlainOnes) {
  std::vector<std::string> names;
  for (const EpsgMethod& m : epsg_methods()) {
    for (std::string_view name : epsg_method_parameters(m.code)) names.emplace_back(name);
  }
  const std::vector<std::string_view> keys = {"lat_0", "lon_0", "lonc", "k", "k_0", "x_0", "y_0", "lat_1",
                                              "lat_2", "lat_ts", "alpha", "gamma", "azi", "h", "zone",
                                              "lon_1", "lon_2", "", "LAT_0"};
  std::size_t compared = 0;
  for (const EpsgMethod& method : epsg_methods()) {
    const EpsgMethod copy = method;
    ASSERT_NE(&copy, &method);
    for (const std::string& name : names) {
      for (const std::string& spelled : {name, common::to_ascii_upper(name), common::to_ascii_lower(name)}) {
        EXPECT_EQ(parameter_key_in_method(method, spelled), parameter_key_in_method(copy, spelled))
            << method.name << " / " << spelled;
        EXPECT_EQ(parameter_key_in_method(method.name, spelled), parameter_key_in_method(copy, spelled))
            << method.name << " / " << spelled;
        ++compared;
      }
    }
    for (std::string_view key : keys) {
      EXPECT_EQ(epsg_parameter_for_key(method, key), epsg_parameter_for_key(copy, key)) << method.name << " / " << key;
    }
  }
  EXPECT_GT(compared, 1000u);
  // A name the table does not hold has no key, whatever its case.
  EXPECT_EQ(epsg_parameter_name("Latitude of natural origin"), "Latitude of natural origin");
  EXPECT_EQ(epsg_parameter_name("LATITUDE OF NATURAL ORIGIN"), "Latitude of natural origin");
  EXPECT_FALSE(epsg_parameter_name("Latitude of natural origins").has_value());
}

// The kind of a key: the angles and lengths of the projections' texts, and nothing else, however near its
// spelling comes to one of them (same length and ends, another case, a blank).
TEST(ProjKeyKinds, AnglesAndLengthsOnly) {
  for (std::string_view key : {"lonc", "lat_0", "lon_0", "lat_1", "lat_2", "lon_1", "lon_2", "alpha", "gamma",
                               "lat_ts", "plat_0", "plon_0", "phdg_0", "azi"}) {
    EXPECT_EQ(proj_key_kind(key), ProjKeyKind::Angle) << key;
  }
  for (std::string_view key : {"h", "x_0", "y_0", "h_0", "X_0", "Y_0", "Z_0"}) {
    EXPECT_EQ(proj_key_kind(key), ProjKeyKind::Length) << key;
  }
  for (std::string_view key : {"", "k", "k_0", "z_0", "x_1", "H", "LAT_0", "lat_3", "lat_0 ", "lats", "lat_", "l",
                               "proj", "ellps", "units", "no_defs", "towgs84", "R", "b", "f", "zone", "south",
                               "type", "azimuth", "alphas", "plat_00", "lonc_0", "h_1", "a_0"}) {
    EXPECT_EQ(proj_key_kind(key), ProjKeyKind::Other) << key;
  }
}

}  // namespace
}  // namespace meridra::crs

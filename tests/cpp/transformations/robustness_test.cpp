/*
 * Feeds odd parameter values and extreme coordinates to the operations and checks that they end in
 * a value or an orderly error. One key at a time is given an odd value while the base parameters
 * supply the rest. A failed build must carry an expected error code; a successful one must print
 * something and return from calls in both directions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "build_op.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord4;

// Every keyword with every key it reads, each given odd values: construction either succeeds or fails
// with a parameter error, and a built operation answers odd coordinates with a value or an error.
TEST(Robustness, OddParametersAndCoordinates) {
  struct Keyword {
    const char* name;
    const char* base;  // parameters that make the rest reachable
    std::vector<const char*> keys;
  };
  // topocentric is listed twice because its origin can be given as X_0, Y_0, Z_0 or as lon_0,
  // lat_0, h_0, and each base reaches one of the two forms.
  const std::vector<Keyword> keywords = {
      {"unitconvert", "", {"xy_in", "xy_out", "z_in", "z_out", "t_in", "t_out"}},
      {"axisswap", "", {"order", "axis"}},
      {"push", "", {"v_1", "v_4"}},
      {"set", "", {"v_1", "v_2", "v_3", "v_4"}},
      {"topocentric", "+X_0=1 +Y_0=2 +Z_0=3", {"X_0", "Y_0", "Z_0"}},
      {"topocentric", "+lon_0=1 +lat_0=2", {"lon_0", "lat_0", "h_0"}},
      {"helmert", "+convention=position_vector",
       {"x", "rx", "s", "theta", "dx", "drz", "dtheta", "ds", "t_epoch", "towgs84", "convention", "exact"}},
      {"molobadekas", "+convention=position_vector", {"x", "rz", "s", "px", "convention"}},
      {"molodensky", "+dx=1 +dy=2 +dz=3 +da=4 +df=0.0001", {"dx", "da", "df", "abridged"}},
      {"affine", "", {"xoff", "toff", "tshift", "s11", "s33", "tscale"}},
      {"geogoffset", "", {"dlon", "dlat", "dh"}},
      {"vertoffset", "", {"lat_0", "lon_0", "dh", "slope_lat"}},
      {"tidesystem", "", {"sin2", "sin4", "dh"}},
      {"horner", "+deg=2 +fwd_u=1,2,3,4,5,6 +fwd_v=1,2,3,4,5,6",
       {"deg", "range", "inv_tolerance", "fwd_origin", "inv_origin", "fwd_u", "fwd_v", "inv_u", "inv_v", "fwd_c",
        "inv_c"}},
  };
  // The text is glued to the key, so an empty string gives a bare flag and a lone equals sign
  // gives an empty value. 1e999 is beyond the range of a double, and the two long integers are the
  // limits of a signed 64-bit integer.
  const std::vector<std::string> values = {
      "", "=", "=0", "=-0", "=nan", "=inf", "=-inf", "=1e999", "=-1e308", "=abc", "=1,2", "=1,2,3,4,5,6,7",
      "=,", "=1,,2", "=2,1", "=-4,3,2,1", "=neu", "=9223372036854775807", "=-9223372036854775808", "=\xC3\xA9",
      "=position_vector", "=coordinate_frame", "=mjd", "=yyyymmdd", "=deg", "=us-ft"};
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Coord4> coords = {
      {0, 0, 0, 0}, {1, -1, 1e6, 2020}, {inf, -inf, inf, inf}, {std::nan(""), 0, 0, std::nan("")},
      {1e300, -1e300, 1e300, 1e300}, {-0.0, 1.5707963267948966, -6378137, -1e300}};
  for (const Keyword& k : keywords) {
    for (const char* key : k.keys) {
      for (const std::string& value : values) {
        // The odd value stands before the base parameters because the first occurrence of a key
        // counts: +dx=nan ahead of +dx=1 is the one that is read.
        const std::string params = std::string("+") + key + value + " " + k.base;
        engine::OpResult<engine::TransformationSetup> r = testing::build(k.name, params);
        if (!r.ok()) {
          const int kind = r.error().code();
          // Kind 0 is not accepted, as it would mean that the keyword itself was not recognised.
          // After a failed build there is no operation to call, so the loop moves on.
          EXPECT_TRUE(kind == 2 || kind == 3 || kind == 4) << k.name << " " << params << ": " << kind;
          continue;
        }
        const engine::CoordOperation& op = *r->operation;
        EXPECT_FALSE(op.fmt().empty());
        for (const Coord4& c : coords) {
          // Either outcome is fine; what matters is that each call returns.
          (void)op.fwd4d(c);
          (void)op.inv4d(c);
          (void)op.fwd3d({c.x, c.y, c.z});
          (void)op.inv({c.x, c.y});
        }
      }
    }
  }
}

}  // namespace
}  // namespace meridra::transformations

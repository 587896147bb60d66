// The polyhedral projections: HEALPix and rHEALPix, the quadrilateralized spherical cube and the S2 cube
// face: round trips on sphere and ellipsoid, image outlines, faces and the constructors' checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../support.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections::testing {
namespace {

using engine::Coord2;

// Longitude/latitude grid in degrees. The 1e-9 slack keeps a last row that rounding pushes just
// past max_lat. The upper limit is reached only if the step divides the range: globe(13, 7.5, 89)
// has rows from -89 to 83.5 and columns from -179 to 172.
std::vector<Coord2> globe(double step_lon, double step_lat, double max_lat) {
  std::vector<Coord2> pts;
  for (double lat = -max_lat; lat <= max_lat + 1e-9; lat += step_lat)
    for (double lon = -179; lon <= 180; lon += step_lon) pts.push_back({lon, lat});
  return pts;
}

TEST(Polyhedral, HealpixRoundTrips) {
  for (const engine::Ellipsoid* el : {&unit_sphere(), &wgs84()}) {
    // The tolerance is 1e-9 degrees expressed in radians, about 1.7e-11.
    expect_round_trips(*built("healpix", "", *el).operation, globe(13, 7.5, 89), 1e-9 * kDegToRad);
    expect_round_trips(*built("healpix", "+rot_xy=30", *el).operation, globe(13, 7.5, 89), 1e-9 * kDegToRad);
    for (int n = 0; n < 4; ++n)
      for (int s = 0; s < 4; ++s) {
        std::string params = "+north_square=" + std::to_string(n) + " +south_square=" + std::to_string(s);
        SCOPED_TRACE(params);
        expect_round_trips(*built("rhealpix", params, *el).operation, globe(13, 7.5, 89), 1e-9 * kDegToRad);
      }
  }
}

TEST(Polyhedral, HealpixImage) {
  engine::OperationSetup s = built("healpix");
  const auto& op = *s.operation;
  // The equatorial band is cylindrical: y = 3 pi / 8 sin(phi).
  auto band = op.fwd(Coord2{0.5, 0.3});
  EXPECT_EQ(band->x, 0.5);
  EXPECT_DOUBLE_EQ(band->y, 1.1780972450961724 * std::sin(0.3));
  // The point (-3 pi / 4, pi / 2) is the tip of the westernmost northern cap, where longitude is
  // undetermined; the expected answer is the cap's western edge, -pi, not its centre line.
  auto peak = op.inv(Coord2{-2.356194490192345, 1.5707963267948966});
  ASSERT_TRUE(peak.has_value());
  EXPECT_EQ(peak->x, -kPi);
  EXPECT_EQ(peak->y, kHalfPi);
  // The ordinate is about 1e-15 above pi / 4, so the outline test has to tolerate rounding.
  EXPECT_TRUE(op.inv(Coord2{0, 0.7853981633974493}).has_value());  // a vertex counts as inside
  EXPECT_EQ(kind_of(op.inv(Coord2{0, 1.2})), 9);                      // in a notch between two caps
  EXPECT_EQ(kind_of(op.inv(Coord2{3.3, 0})), 9);
  // Turned by 90 degrees, the image stands upright: the equator becomes the y axis.
  engine::OperationSetup turned = built("healpix", "+rot_xy=90");
  auto t = turned.operation->fwd(Coord2{1, 0});
  EXPECT_NEAR(t->x, 0, 1e-15);
  EXPECT_NEAR(t->y, -1, 1e-15);
  // After the quarter turn the long axis is vertical: x = 3 now falls outside, while y = -3 is
  // still within pi of the centre.
  EXPECT_EQ(kind_of(turned.operation->inv(Coord2{3, 0})), 9);
  EXPECT_TRUE(turned.operation->inv(Coord2{0, -3}).has_value());
}

TEST(Polyhedral, RhealpixSquares) {
  // Valid squares are 0 to 3. The last value is 2^32, which would wrap to a valid 0 if narrowed to
  // 32 bits before the range check.
  for (const char* params : {"+north_square=4", "+south_square=-1", "+north_square=4294967296"}) {
    EXPECT_EQ(kind_of(make("rhealpix", params)), 3) << params;
  }
  // The north polar square sits above equatorial square 2: the pole is at its centre.
  engine::OperationSetup s = built("rhealpix", "+north_square=2");
  auto pole = s.operation->fwd(Coord2{0.3, kHalfPi});
  // Squares are pi / 2 wide and start at -pi, so square 2 is centred on -3 pi / 4 + 2 (pi / 2) =
  // pi / 4. The polar square's centre is half a side above the band's top edge: pi / 4 + pi / 4 =
  // pi / 2.
  EXPECT_NEAR(pole->x, 2 * kHalfPi - 2.356194490192345, 1e-15);
  EXPECT_NEAR(pole->y, kHalfPi, 1e-15);
  EXPECT_EQ(kind_of(s.operation->inv(Coord2{-2, 2})), 9);  // beside the square
}

TEST(Polyhedral, QscFacesAndRoundTrips) {
  struct FaceCase {
    const char* params;
    const char* face;
    double lon, lat;  // the face centre
  };
  const FaceCase faces[] = {{"", "Front", 0, 0},           {"+lon_0=90", "Right", 90, 0},
                            {"+lon_0=180", "Back", 180, 0}, {"+lon_0=-90", "Left", -90, 0},
                            {"+lat_0=90", "Top", 0, 90},    {"+lat_0=-90", "Bottom", 0, -90}};
  for (const engine::Ellipsoid* el : {&unit_sphere(), &wgs84()}) {
    for (const FaceCase& f : faces) {
      engine::OperationSetup s = built("qsc", f.params, *el);
      EXPECT_NE(s.operation->fmt().find(std::string("face: ") + f.face), std::string::npos) << s.operation->fmt();
      std::vector<Coord2> pts;
      for (double dlat = -40; dlat <= 40; dlat += 10)
        for (double dlon = -40; dlon <= 40; dlon += 10) {
          if (std::fabs(f.lat) == 90) {
            // Polar faces are sampled from 5 to 45 degrees away from the pole, never at the pole
            // itself, where longitude cannot round-trip; copysign mirrors the rows for the south.
            pts.push_back({dlon * 4 + 5, f.lat - std::copysign(std::fabs(dlat) + 5, f.lat)});
          } else {
            // The 1 degree shift keeps samples off the centre meridian and the equator. On the
            // back face 180 + 41 = 221 is wrapped to -139.
            double lon = f.lon + dlon + 1;
            pts.push_back({lon > 180 ? lon - 360 : lon, f.lat + dlat + 1});
          }
        }
      SCOPED_TRACE(f.params);
      expect_round_trips(*s.operation, pts, 1e-9 * kDegToRad);
    }
  }
  auto origin = built("qsc").operation->fwd(Coord2{0, 0});
  EXPECT_EQ(origin->x, 0);
  EXPECT_EQ(origin->y, 0);
  EXPECT_TRUE(built("qsc").operation->inv(Coord2{1, 1}).has_value());
  EXPECT_TRUE(built("qsc").operation->inv(Coord2{-1, 1}).has_value());
}

TEST(Polyhedral, S2FacesAndTransfers) {
  struct FaceCase {
    const char* params;
    double lon, lat;
  };
  const FaceCase faces[] = {{"", 0, 0},           {"+lon_0=90", 90, 0},   {"+lon_0=180", 180, 0},
                            {"+lon_0=-90", -90, 0}, {"+lat_0=90", 0, 90}, {"+lat_0=-90", 0, -90}};
  for (const char* transfer : {"linear", "quadratic", "tangent", "none"}) {
    for (const engine::Ellipsoid* el : {&unit_sphere(), &wgs84()}) {
      for (const FaceCase& f : faces) {
        std::string params = std::string(f.params) + " +UVtoST=" + transfer;
        engine::OperationSetup s = built("s2", params, *el);
        // The centre longitude only selects the face, and lam0 is reset to 0, so the forward takes
        // absolute longitudes: the +lon_0=90 face has its centre at 90, not 0.
        EXPECT_EQ(s.lam0, 0.0);
        EXPECT_EQ(s.right, engine::IoUnits::Projected);
        auto centre = s.operation->fwd(Coord2{f.lon * kDegToRad, f.lat * kDegToRad});
        // The transfers map [-1, 1] onto [0, 1], which puts the centre at 0.5; "none" leaves it at
        // 0.
        double expect = std::string(transfer) == "none" ? 0.0 : 0.5;
        EXPECT_NEAR(centre->x, expect, 1e-12) << params;
        EXPECT_NEAR(centre->y, expect, 1e-12) << params;
        std::vector<Coord2> pts;
        // Samples stay inside the chosen face. An equatorial face ends where tan(lat) = cos(dlon),
        // about 39.3 degrees at dlon 35, and the polar rows run from 75 down to 45 degrees.
        for (double d1 = -35; d1 <= 35; d1 += 10)
          for (double d2 = -35; d2 <= 35; d2 += 10) {
            if (std::fabs(f.lat) == 90) {
              pts.push_back({d1 * 4, f.lat - std::copysign(std::fabs(d2) + 10, f.lat)});
            } else {
              double lon = f.lon + d1;
              pts.push_back({lon > 180 ? lon - 360 : lon, d2});
            }
          }
        SCOPED_TRACE(params);
        expect_round_trips(*s.operation, pts, 1e-9 * kDegToRad);
      }
    }
  }
  // Transfer names are case-sensitive and an unknown one is refused, whereas the bare key without
  // a value behaves like an absent one and gives the quadratic transfer.
  EXPECT_EQ(kind_of(make("s2", "+UVtoST=Linear")), 3);
  EXPECT_NE(built("s2", "+UVtoST").operation->fmt().find("Quadratic"), std::string::npos);
  EXPECT_NE(built("s2").operation->fmt().find("Quadratic"), std::string::npos);
}

}  // namespace
}  // namespace meridra::projections::testing

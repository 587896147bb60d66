// The interrupted projections built from sinusoidal and Mollweide lobes, and the polyconic of the
// international map: round trips, seams without steps, interruptions, and the constructors' checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections::testing {
namespace {

using engine::Coord2;

// Radians, about 40.7366 degrees. Goode's joint below, 0.7109888814838444, is about 9e-7 larger,
// so the two constants cannot stand in for each other at the tolerances used here.
constexpr double kPhiB = 0.7109879899933945;

// Points are in degrees as (longitude, latitude). The grid stops at 85 degrees of latitude, short
// of the poles, where longitude would be lost.
std::vector<Coord2> world_grid() {
  std::vector<Coord2> pts;
  for (double lat = -85; lat <= 85; lat += 8.5)
    for (double lon = -177; lon <= 177; lon += 11.8) pts.push_back({lon, lat});
  // Steps of 11.8 degrees from -177 never land on one of these meridians, so without this loop no
  // edge would be tried.
  for (double lon : {-100.0, -40.0, -20.0, 80.0, -90.0, 60.0, -60.0, 90.0})
    for (double lat : {-50.0, -10.0, 10.0, 50.0}) pts.push_back({lon, lat});  // on the lobe edges
  return pts;
}

TEST(Interrupted, LobedProjectionsRoundTrip) {
  for (const char* kw : {"igh", "igh_o", "goode", "imoll", "imoll_o"}) {
    SCOPED_TRACE(kw);
    engine::OperationSetup s = built(kw, "+lon_0=30 +lat_1=5");  // the parameters are not read
    EXPECT_TRUE(s.operation->has_inverse());
    EXPECT_FALSE(s.ad);
    expect_round_trips(*s.operation, world_grid(), 1e-9 * kDegToRad);
  }
  EXPECT_EQ(built("igh").operation->fmt(), "<Igh>");
  EXPECT_EQ(built("imoll_o").operation->fmt(), "<ImollO>");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the printed numbers free.
  EXPECT_EQ(built("goode").operation->fmt().rfind("Goode { sinu: Sinu", 0), 0u);
}

// The lobes meet without a step: the Mollweide lobes at phi_b continue the sinusoidal y, and every
// interrupted-Mollweide join continues its neighbour's x on the equator.
TEST(Interrupted, SeamsJoin) {
  for (const char* kw : {"igh", "igh_o"}) {
    // The set-up needs a name because op refers to the operation it holds; a temporary would be
    // gone after the statement.
    engine::OperationSetup op_owner = built(kw);
    const auto& op = *op_owner.operation;
    for (double lon : {-150.0, -30.0, 100.0}) {
      auto at = op.fwd(Coord2{lon * kDegToRad, kPhiB});
      // The neighbouring double below kPhiB, so the pair straddles the change of formula as
      // tightly as possible. On both sides y must equal the latitude, as in the sinusoidal.
      auto below = op.fwd(Coord2{lon * kDegToRad, std::nextafter(kPhiB, 0.0)});
      EXPECT_NEAR(at->y, kPhiB, 1e-12) << kw;
      EXPECT_NEAR(below->y, kPhiB, 1e-12) << kw;
      // The tolerance is ten times the 1e-12 step past the joint, so the step itself cannot fail
      // the check.
      auto south = op.fwd(Coord2{lon * kDegToRad, -kPhiB - 1e-12});
      EXPECT_NEAR(south->y, -kPhiB, 1e-11) << kw;
    }
  }
  // Units differ: lon is in degrees, the two latitudes in radians. A latitude of -1e-9 lies just
  // south of the equator and so tests a join of southern lobes; 0 tests a northern one.
  struct Seam {
    const char* kw;
    double lon;
    double lat_west, lat_east;
  };
  for (Seam s : {Seam{"imoll", -40, 0, 0}, Seam{"imoll", -100, -1e-9, -1e-9}, Seam{"imoll", -20, -1e-9, -1e-9},
                 Seam{"imoll", 80, -1e-9, -1e-9}, Seam{"imoll_o", -90, 0, 0}, Seam{"imoll_o", 60, 0, 0},
                 Seam{"imoll_o", -60, -1e-9, -1e-9}, Seam{"imoll_o", 90, -1e-9, -1e-9}}) {
    engine::OperationSetup op_owner = built(s.kw);
    const auto& op = *op_owner.operation;
    // The two points are 2e-9 radian apart, which moves x by about as much; the 1e-8 limit allows
    // that but not a step between lobes.
    auto w = op.fwd(Coord2{s.lon * kDegToRad - 1e-9, s.lat_west});
    auto e = op.fwd(Coord2{s.lon * kDegToRad + 1e-9, s.lat_east});
    EXPECT_NEAR(w->x, e->x, 1e-8) << s.kw << " " << s.lon;
  }
  // A southern lobe's x at its join meridian equals the northern lobe above it.
  engine::OperationSetup imoll_owner = built("imoll");
    const auto& imoll = *imoll_owner.operation;
  EXPECT_NEAR(imoll.fwd(Coord2{-100 * kDegToRad, -1e-9})->x, imoll.fwd(Coord2{-100 * kDegToRad, 1e-9})->x, 1e-8);
}

TEST(Interrupted, GapsAndOutlineFail) {
  // In the interruption between two southern lobes, and beyond the outline.
  engine::OperationSetup igh_owner = built("igh");
    const auto& igh = *igh_owner.operation;
  auto west = igh.fwd(Coord2{-20 * kDegToRad, -80 * kDegToRad});
  ASSERT_TRUE(west.has_value());
  // Lobes narrow towards the pole, so keeping x on the edge meridian while moving y further south
  // leaves the lobe.
  EXPECT_EQ(kind_of(igh.inv(Coord2{west->x, west->y - 0.01})), 9);
  EXPECT_EQ(kind_of(igh.inv(Coord2{0, 3})), 9);
  engine::OperationSetup imoll_owner = built("imoll");
    const auto& imoll = *imoll_owner.operation;
  // The Mollweide pole is at y = sqrt(2) on the unit sphere, so this point is only 2e-8 outside
  // the map.
  EXPECT_EQ(kind_of(imoll.inv(Coord2{0, 1.4142135623730951 + 2e-8})), 9);
  auto gap = imoll.fwd(Coord2{-20 * kDegToRad, -80 * kDegToRad});
  EXPECT_EQ(kind_of(imoll.inv(Coord2{gap->x, gap->y - 0.02})), 9);
  // Goode: the Mollweide part moved towards the equator to meet the sinusoidal where their parallels have
  // one length, 40 44' 11.98" (0.7109888814838444, and the shift -0.0528035273685408, at 40 digits).
  engine::OperationSetup goode_owner = built("goode");
  const auto& goode = *goode_owner.operation;
  engine::OperationSetup moll_owner = built("moll");
  const auto& moll = *moll_owner.operation;
  EXPECT_NEAR(goode.fwd(Coord2{0.3, 1.0})->y, moll.fwd(Coord2{0.3, 1.0})->y - 0.0528035273685408, 1e-15);
  EXPECT_NEAR(goode.fwd(Coord2{0.3, -1.0})->y, moll.fwd(Coord2{0.3, -1.0})->y + 0.0528035273685408, 1e-15);
  const double joint = 0.7109888814838444;
  // Relative offsets, about 7e-14 radian either side of the joint, so both formulas must give the
  // sinusoidal's x = lam cos(phi) and y = phi there.
  for (double side : {1 - 1e-13, 1 + 1e-13}) {
    for (double sign : {1.0, -1.0}) {
      auto xy = goode.fwd(Coord2{0.3, sign * joint * side});
      EXPECT_NEAR(xy->x, 0.3 * std::cos(joint), 1e-13);
      EXPECT_NEAR(xy->y, sign * joint, 1e-13);
    }
  }
  // Just below the joint the sinusoidal still applies, and its y is exactly the latitude.
  EXPECT_EQ(goode.fwd(Coord2{0.3, 0.7109})->y, 0.7109);
}

TEST(Interrupted, InternationalMapPolyconic) {
  const char* params = "+lat_1=30 +lat_2=34";
  for (const engine::Ellipsoid* el : {&unit_sphere(), &wgs84()}) {
    engine::OperationSetup s = built("imw_p", params, *el);
    std::vector<Coord2> pts;
    // The grid runs 2 degrees past each standard parallel, so points outside the band between them
    // are covered too.
    for (double lat = 28; lat <= 36; lat += 1)
      for (double lon = -6; lon <= 6; lon += 1.5) pts.push_back({lon, lat});
    expect_round_trips(*s.operation, pts, 1e-9 * kDegToRad);
    auto eq = s.operation->fwd(Coord2{0.2, 0});
    EXPECT_EQ(eq->x, 0.2);
    EXPECT_EQ(eq->y, 0);
  }
  EXPECT_NE(built("imw_p", "+lat_1=0 +lat_2=4").operation->fmt().find("mode: Phi1IsZero"), std::string::npos);
  EXPECT_NE(built("imw_p", "+lat_1=0 +lat_2=-4").operation->fmt().find("mode: Phi2IsZero"), std::string::npos);
  // The order of the parallels does not matter: both spellings give the same state, with -4 first
  // and 0 second, hence Phi2IsZero above.
  EXPECT_EQ(built("imw_p", "+lat_1=-4 +lat_2=0").operation->fmt(),
            built("imw_p", "+lat_1=0 +lat_2=-4").operation->fmt());
  struct LamCase {
    const char* params;
    double lam_1;
  };
  // Without +lon_1 the set-up picks lam_1 itself, and it widens as the parallels move towards the
  // pole.
  for (LamCase c : {LamCase{"+lat_1=48 +lat_2=52", 2 * kDegToRad}, LamCase{"+lat_1=68 +lat_2=72", 4 * kDegToRad},
                    LamCase{"+lat_1=78 +lat_2=82", 8 * kDegToRad}}) {
    std::string text = built("imw_p", c.params).operation->fmt();
    // Six characters keep four decimals: 2 degrees is 0.0349065..., which to_string rounds to
    // 0.034907, and only the cut "0.0349" is found in the longer printed value.
    EXPECT_NE(text.find("lam_1: " + std::to_string(c.lam_1).substr(0, 6)), std::string::npos) << text;
  }
  struct BuildError {
    const char* params;
    int kind;
  };
  // Kind 2 covers a missing parallel or a +lon_1 without a value, kind 3 parallels whose
  // difference or sum is zero, and kind 9, also seen above for points off the map, a +lon_1 that
  // is too wide.
  for (BuildError c : {BuildError{"+lat_1=30", 2}, BuildError{"+lat_2=30", 2},
                       BuildError{"+lat_1=30 +lat_2=34 +lon_1", 2}, BuildError{"+lat_1=30 +lat_2=30", 3},
                       BuildError{"+lat_1=-30 +lat_2=30", 3}, BuildError{"+lat_1=60 +lat_2=61 +lon_1=170", 9}}) {
    EXPECT_EQ(kind_of(make("imw_p", c.params)), c.kind) << c.params;
  }
}

}  // namespace
}  // namespace meridra::projections::testing

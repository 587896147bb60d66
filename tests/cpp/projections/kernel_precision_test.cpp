// The vector kernels of the exact transverse Mercator lose nothing that matters to their elementary
// functions: over a UTM zone (and 3 degrees beyond each edge) the forward agrees with the same Krüger
// series summed in long double to a few units in the last place of a ten-million-metre northing (a unit
// is 1.9 nm there), and the inverse brings every point back within 1e-10 degree.
#include <cmath>

#include <gtest/gtest.h>

#include "compiler/compile.hpp"
#include "engine/core/coord_block.hpp"
#include "projections/tmerc.hpp"

namespace meridra::projections {
namespace {

using engine::Coord4;

constexpr double kDeg = M_PI / 180;

// The same algorithm in long double: conformal latitude, the transverse sphere, the Krüger series.
struct Reference {
  const ExactTmerc& s;
  static long double sin_sum(long double zeta, const std::array<double, 6>& c) {
    long double sum = 0;
    for (int k = 0; k < 6; ++k) sum += c[static_cast<std::size_t>(k)] * std::sin(2.0L * (k + 1) * zeta);
    return sum;
  }
  // (easting, northing) on the unit ellipsoid before the frame: qn*Ce, qn*Cn + zb.
  std::pair<long double, long double> fwd(long double lam, long double phi) const {
    const long double chi = phi + sin_sum(phi, s.cbg);
    const long double cn = std::atan2(std::sin(chi), std::cos(chi) * std::cos(lam));
    const long double ce = std::atanh(std::sin(lam) * std::cos(chi));
    long double dn = 0, de = 0;
    for (int k = 0; k < 6; ++k) {
      const long double a = s.gtu[static_cast<std::size_t>(k)];
      const long double m = 2.0L * (k + 1);
      dn += a * std::sin(m * cn) * std::cosh(m * ce);
      de += a * std::cos(m * cn) * std::sinh(m * ce);
    }
    return {s.qn * (ce + de), s.qn * (cn + dn) + s.zb};
  }
};

TEST(TmercKernels, WithinAFewUnitsInTheLastPlaceOfALongDoubleSumOverTheZone) {
  auto tm = ExactTmerc::create(*engine::Ellipsoid::named("GRS80"), 0, 0.9996);
  ASSERT_TRUE(tm.ok());
  const Reference ref{*tm};
  const double a = 6378137.0;
  double worst_m = 0;
  for (double dlon = -6; dlon <= 6; dlon += 0.25) {
    for (double lat = -80; lat <= 84; lat += 0.5) {
      auto r = tm->fwd({dlon * kDeg, lat * kDeg});
      ASSERT_TRUE(r.ok());
      auto [e, n] = ref.fwd(dlon * kDeg, lat * kDeg);
      worst_m = std::fmax(worst_m, a * static_cast<double>(std::fabs(r->x - e)));
      worst_m = std::fmax(worst_m, a * static_cast<double>(std::fabs(r->y - n)));
    }
  }
  EXPECT_LT(worst_m, 5e-9);
}

TEST(TmercKernels, UtmRoundTripsOnBothRoadsWithin1e10Degree) {
  auto pj = engine::operation_from_proj_string("+proj=utm +zone=32 +ellps=GRS80");
  ASSERT_TRUE(pj.ok());
  std::vector<double> x, y, z, t;
  std::vector<Coord4> in;
  for (double lon = 3; lon <= 15; lon += 0.37) {
    for (double lat = -80; lat <= 84; lat += 0.83) in.push_back(Coord4{lon * kDeg, lat * kDeg, 0, 0});
  }
  for (const Coord4& c : in) {
    auto f = pj->apply_fwd(c);
    ASSERT_TRUE(f.ok());
    x.push_back(f->x), y.push_back(f->y), z.push_back(0), t.push_back(0);
  }
  std::vector<engine::PointState> state(in.size(), engine::PointState::Active);
  std::vector<std::pair<std::size_t, engine::OpError>> errors;
  engine::CoordBlock b{x.data(), y.data(), z.data(), t.data(), state.data(), in.size(), 0, &errors};
  pj->apply_inv_block(b);
  ASSERT_TRUE(errors.empty());
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_NEAR(x[i] / kDeg, in[i].x / kDeg, 1e-10);
    EXPECT_NEAR(y[i] / kDeg, in[i].y / kDeg, 1e-10);
  }
}

}  // namespace
}  // namespace meridra::projections

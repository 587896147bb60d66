/*
 * Answers the direct problem by building a geodesic line for one evaluation, and both forms of the
 * inverse by one raw solver whose azimuth pairs become degrees here. The length integrals depend
 * on their arguments alone and are relative to b, so a caller multiplies distance and reduced
 * length by it.
 */
#include "engine/geodesic/geodesic.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/debug_text.hpp"
#include "engine/geodesic/geodesic_line.hpp"
#include "engine/geodesic/math.hpp"
#include "engine/geodesic/series.hpp"

namespace meridra::engine {

using namespace geodesic;

GeodesicLine Geodesic::line(double lat1, double lon1, double azi1, unsigned caps) const {
  return GeodesicLine(*this, lat1, lon1, azi1, caps);
}

GeodesicDirect Geodesic::direct(double lat1, double lon1, double azi1, double s12) const {
  GeodesicLine l(*this, lat1, lon1, azi1, geodesic_caps::kDirect);
  // Flags of 0 make s12 a distance rather than an arc, and bring lon2 back normalised instead of
  // unrolled.
  GeodesicPosition p = l.gen_position(0, s12);
  return {p.lat2, p.lon2, p.azi2};
}

GeodesicGenInverse Geodesic::gen_inverse(double lat1, double lon1, double lat2, double lon2) const {
  GeodesicRawInverse r = raw_inverse(lat1, lon1, lat2, lon2);
  return {r.a12, r.s12, atan2d(r.salp1, r.calp1), atan2d(r.salp2, r.calp2), r.m12, r.M12, r.M21, r.S12};
}

GeodesicInverse Geodesic::inverse(double lat1, double lon1, double lat2, double lon2) const {
  // The same values as gen_inverse, without the area nobody reads here.
  GeodesicRawInverse r = raw_inverse(lat1, lon1, lat2, lon2, false);
  return {r.s12, atan2d(r.salp1, r.calp1), atan2d(r.salp2, r.calp2)};
}

std::string Geodesic::debug_text() const {
  return DebugText("Geodesic")
      .field("a", a)
      .field("f", f)
      .field("f1", f1)
      .field("e2", e2)
      .field("ep2", ep2)
      .field("n", n)
      .field("b", b)
      .field("c2", c2)
      .field("etol2", etol2)
      .field("a3x", a3x)
      .field("c3x", c3x)
      .field("c4x", c4x)
      .str();
}

namespace geodesic {

// Without the distance switch s12b stays 0, and without the scales switch M12 and M21 do; m0 and
// m12b are set in both cases.
Lengths geodesic_lengths(double eps, double sig12, double ssig1, double csig1, double dn1, double ssig2,
                         double csig2, double dn2, double cbet1, double cbet2, double ep2, bool distance,
                         bool scales) {
  Coeffs c1{}, c2{};
  double m1 = a1m1(eps);
  c1_coeffs(eps, c1);
  double m2 = a2m1(eps);
  c2_coeffs(eps, c2);
  Lengths out{0, 0, 0, 0, 0};
  // Equals A1 - A2, but never adds the ones, which would cost digits when both terms are small.
  out.m0 = m1 - m2;
  double A1 = 1 + m1, A2 = 1 + m2;
  double J12;
  if (distance) {
    double B1 = sin_series(ssig2, csig2, c1, kNC1) - sin_series(ssig1, csig1, c1, kNC1);
    out.s12b = A1 * (sig12 + B1);
    double B2 = sin_series(ssig2, csig2, c2, kNC2) - sin_series(ssig1, csig1, c2, kNC2);
    J12 = out.m0 * sig12 + (A1 * B1 - A2 * B2);
  } else {
    // Only J12 is wanted: fold the two series into one.
    Coeffs cb{};
    // Both series have the same sine terms, so they combine coefficient by coefficient, and two
    // series evaluations replace four.
    for (int l = 1; l <= kNC2; ++l) cb[l] = A1 * c1[l] - A2 * c2[l];
    J12 = out.m0 * sig12 + (sin_series(ssig2, csig2, cb, kNC2) - sin_series(ssig1, csig1, cb, kNC2));
  }
  // The bracketed products are formed first so that coincident points cancel exactly.
  out.m12b = dn2 * (csig1 * ssig2) - dn1 * (ssig1 * csig2) - csig1 * csig2 * J12;
  if (scales) {
    double csig12 = csig1 * csig2 + ssig1 * ssig2;
    // Equals dn2 - dn1, since dn^2 = 1 + ep2 sin^2(beta); the factored form avoids subtracting two
    // nearly equal roots.
    double t = ep2 * (cbet1 - cbet2) * (cbet1 + cbet2) / (dn1 + dn2);
    out.M12 = csig12 + (t * ssig2 - csig2 * J12) * ssig1 / dn1;
    out.M21 = csig12 - (t * ssig1 - csig1 * J12) * ssig2 / dn2;
  }
  return out;
}

}  // namespace geodesic
}  // namespace meridra::engine

/*
 * Follows one geodesic from a fixed start. The constructor places the start on the auxiliary
 * sphere and evaluates there the series its capabilities select. Each position turns a distance or
 * an arc into sig12, rotates the start by it, and takes series differences against the stored
 * start values. Positions leave the line unchanged, and an output whose capability is absent stays
 * 0.
 */
#include "engine/geodesic/geodesic_line.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "engine/geodesic/math.hpp"

namespace meridra::engine {

using namespace geodesic;
namespace caps_bits = geodesic_caps;

GeodesicLine::GeodesicLine(const GeodesicConstants& g, double lat1, double lon1, double azi1, unsigned caps)
    : a_(g.a), f_(g.f), b_(g.b), c2_(g.c2), f1_(g.f1) {
  azi1_ = ang_normalize(azi1);
  std::tie(salp1_, calp1_) = sincosd(ang_round(azi1_));
  // Zero selects the default set; any other set gains latitude and azimuth, so gen_position fills
  // lat2 and azi2 for it.
  caps_ =
      caps == 0 ? caps_bits::kDefault : (caps | caps_bits::kLatitude | caps_bits::kAzimuth | caps_bits::kLongUnroll);
  lat1_ = lat_fix(lat1);
  lon1_ = lon1;

  auto [sbet1, cbet1] = sincosd(ang_round(lat1_));
  sbet1 *= f1_;
  norm2(sbet1, cbet1);
  // At a pole the cosine is held at kTiny instead of 0, so somg1_ and comg1_ keep the direction of
  // the azimuth and the longitude beyond stays defined.
  cbet1 = std::max(kTiny, cbet1);
  dn1_ = std::sqrt(1 + g.ep2 * sq(sbet1));

  // The azimuth where the geodesic crosses the equator northwards.
  salp0_ = salp1_ * cbet1;
  // The same as sqrt(1 - salp0_^2), without its cancellation when salp0_ is near 1, and never
  // negative.
  calp0_ = std::hypot(calp1_, salp1_ * sbet1);
  // sigma1 is the arc from that crossing, omega1 its longitude on the auxiliary sphere; an eastward
  // line on the equator starts at 0.
  ssig1_ = sbet1;
  somg1_ = salp0_ * sbet1;
  // comg1_ takes the value before norm2 rescales csig1_. That is enough, because somg1_ and comg1_
  // are used only inside atan2, where a common factor drops out.
  csig1_ = comg1_ = (sbet1 != 0 || calp1_ != 0) ? cbet1 * calp1_ : 1;
  norm2(ssig1_, csig1_);

  k2_ = sq(calp0_) * g.ep2;
  double eps = eps_from_k2(k2_);

  if (caps_ & caps_bits::kC1) {
    a1m1_ = a1m1(eps);
    c1_coeffs(eps, c1a_);
    b11_ = sin_series(ssig1_, csig1_, c1a_, kNC1);
    // Forms the sine and cosine of tau1 = sigma1 + b11_ by the angle sums. Distance is
    // proportional to tau, so gen_position can add its tau12 to this.
    double s = std::sin(b11_), c = std::cos(b11_);
    stau1_ = ssig1_ * c + csig1_ * s;
    ctau1_ = csig1_ * c - ssig1_ * s;
  }
  if (caps_ & caps_bits::kC1p) c1p_coeffs(eps, c1pa_);
  if (caps_ & caps_bits::kC2) {
    a2m1_ = a2m1(eps);
    c2_coeffs(eps, c2a_);
    b21_ = sin_series(ssig1_, csig1_, c2a_, kNC2);
  }
  if (caps_ & caps_bits::kC3) {
    c3_coeffs(g.c3x, eps, c3a_);
    // The factor salp0_ makes the correction vanish on a meridian, and f_ makes it vanish on a
    // sphere.
    a3c_ = -f_ * salp0_ * a3_eval(g.a3x, eps);
    b31_ = sin_series(ssig1_, csig1_, c3a_, kNC3);
  }
  if (caps_ & caps_bits::kC4) {
    c4_coeffs(g.c4x, eps, c4a_);
    a4_ = sq(a_) * calp0_ * salp0_ * g.e2;
    b41_ = cos_series(ssig1_, csig1_, c4a_, kNC4);
  }
}

GeodesicPosition GeodesicLine::gen_position(unsigned flags, double s12_a12) const {
  const bool arcmode = (flags & geodesic_flags::kArcMode) != 0;
  GeodesicPosition out{0, 0, 0, 0, 0, 0, 0, 0, 0};
  // A distance can be inverted only if the line was built for it; otherwise every field is NaN,
  // a12 included.
  if (!(arcmode || (caps_ & caps_bits::kDistanceIn))) {
    double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan, nan, nan, nan, nan, nan, nan};
  }

  double sig12, ssig12, csig12, B12 = 0, AB1 = 0;
  if (arcmode) {
    sig12 = s12_a12 * kDegToRad;
    std::tie(ssig12, csig12) = sincosd(s12_a12);
  } else {
    // Distance to arc: invert the distance series through its reversion C1'.
    double tau12 = s12_a12 / (b_ * (1 + a1m1_));
    double s = std::sin(tau12), c = std::cos(tau12);
    // The series is taken at tau1 + tau12 and negated, which makes B12 the C1 series at the end
    // point, so AB1 below can reuse it.
    B12 = -sin_series(stau1_ * c + ctau1_ * s, ctau1_ * c - stau1_ * s, c1pa_, kNC1p);
    sig12 = tau12 - (B12 - b11_);
    ssig12 = std::sin(sig12);
    csig12 = std::cos(sig12);
    if (std::fabs(f_) > 0.01) {
      // The reverted series loses accuracy for large flattening: one Newton step on the distance.
      double ssig2 = ssig1_ * csig12 + csig1_ * ssig12;
      double csig2 = csig1_ * csig12 - ssig1_ * ssig12;
      B12 = sin_series(ssig2, csig2, c1a_, kNC1);
      // The error in s/b at the present arc; the derivative of s/b by sigma is sqrt(1 + k2_
      // sin^2(sigma2)), hence the divisor in the step.
      double serr = (1 + a1m1_) * (sig12 + (B12 - b11_)) - s12_a12 / b_;
      sig12 = sig12 - serr / std::sqrt(1 + k2_ * sq(ssig2));
      ssig12 = std::sin(sig12);
      csig12 = std::cos(sig12);
    }
  }

  double ssig2 = ssig1_ * csig12 + csig1_ * ssig12;
  double csig2 = csig1_ * csig12 - ssig1_ * ssig12;
  double dn2 = std::sqrt(1 + k2_ * sq(ssig2));
  if (caps_ & (caps_bits::kDistance | caps_bits::kReducedLength | caps_bits::kGeodesicScale)) {
    // B12 must belong to the final arc: in arc mode it has not been computed yet, and after the
    // Newton step it still belongs to the arc before it.
    if (arcmode || std::fabs(f_) > 0.01) B12 = sin_series(ssig2, csig2, c1a_, kNC1);
    AB1 = (1 + a1m1_) * (B12 - b11_);
  }
  double sbet2 = calp0_ * ssig2;
  double cbet2 = std::hypot(salp0_, calp0_ * csig2);
  if (cbet2 == 0) cbet2 = csig2 = kTiny;  // a meridian line through a pole
  double salp2 = salp0_, calp2 = calp0_ * csig2;

  if (caps_ & caps_bits::kDistance) out.s12 = arcmode ? b_ * ((1 + a1m1_) * sig12 + AB1) : s12_a12;

  if (caps_ & caps_bits::kLongitude) {
    // signbit also counts -0 as westward, so a line along a meridian keeps its sense when
    // unrolled.
    double E = std::signbit(salp0_) ? -1 : 1;
    double somg2 = salp0_ * ssig2, comg2 = csig2;
    bool unroll = (flags & geodesic_flags::kLongUnroll) != 0;
    // sig12 less the wrapped change of sigma leaves the whole turns, to which the wrapped change
    // of omega is added. Eastward on the equator from sigma1 = 0, an arc of 450 degrees gives 450
    // - 90 + 90 = 450; the other form gives 90.
    double omg12 = unroll ? E * (sig12 - (std::atan2(ssig2, csig2) - std::atan2(ssig1_, csig1_)) +
                                 (std::atan2(E * somg2, comg2) - std::atan2(E * somg1_, comg1_)))
                          : std::atan2(somg2 * comg1_ - comg2 * somg1_, comg2 * comg1_ + somg2 * somg1_);
    double lam12 = omg12 + a3c_ * (sig12 + (sin_series(ssig2, csig2, c3a_, kNC3) - b31_));
    double lon12 = lam12 / kDegToRad;
    out.lon2 = unroll ? lon1_ + lon12 : ang_normalize(ang_normalize(lon1_) + ang_normalize(lon12));
  }
  if (caps_ & caps_bits::kLatitude) out.lat2 = atan2d(sbet2, f1_ * cbet2);
  if (caps_ & caps_bits::kAzimuth) out.azi2 = atan2d(salp2, calp2);

  if (caps_ & (caps_bits::kReducedLength | caps_bits::kGeodesicScale)) {
    double B22 = sin_series(ssig2, csig2, c2a_, kNC2);
    double AB2 = (1 + a2m1_) * (B22 - b21_);
    // AB1 is already filled, since its condition above includes both capabilities that lead here.
    double J12 = (a1m1_ - a2m1_) * sig12 + (AB1 - AB2);
    if (caps_ & caps_bits::kReducedLength) {
      out.m12 = b_ * ((dn2 * (csig1_ * ssig2) - dn1_ * (ssig1_ * csig2)) - csig1_ * csig2 * J12);
    }
    if (caps_ & caps_bits::kGeodesicScale) {
      // Equals dn2 - dn1_, written as a product to avoid cancellation between nearby points.
      double t = k2_ * (ssig2 - ssig1_) * (ssig2 + ssig1_) / (dn1_ + dn2);
      out.M12 = csig12 + (t * ssig2 - csig2 * J12) * ssig1_ / dn1_;
      out.M21 = csig12 - (t * ssig1_ - csig1_ * J12) * ssig2 / dn2;
    }
  }

  if (caps_ & caps_bits::kArea) {
    double B42 = cos_series(ssig2, csig2, c4a_, kNC4);
    double salp12, calp12;
    // Only the ratio of salp12 to calp12 matters to atan2, so neither branch normalises them. In
    // the second branch, ssig12^2 / (1 + csig12) replaces 1 - csig12 for positive csig12, where
    // the subtraction would lose digits on short arcs.
    if (calp0_ == 0 || salp0_ == 0) {
      salp12 = salp2 * calp1_ - calp2 * salp1_;
      calp12 = calp2 * calp1_ + salp2 * salp1_;
    } else {
      // The azimuth difference written so that it stays accurate when alpha12 is near 0 or 180.
      salp12 = calp0_ * salp0_ *
               (csig12 <= 0 ? csig1_ * (1 - csig12) + ssig12 * ssig1_
                            : ssig12 * (csig1_ * ssig12 / (1 + csig12) + ssig1_));
      calp12 = sq(salp0_) + sq(calp0_) * csig1_ * csig2;
    }
    // The first term is the area on the authalic sphere; the second corrects it for the ellipsoid
    // and vanishes on the equator and on meridians, where a4_ is 0.
    out.S12 = c2_ * std::atan2(salp12, calp12) + a4_ * (B42 - b41_);
  }

  out.a12 = arcmode ? s12_a12 : sig12 / kDegToRad;
  return out;
}

}  // namespace meridra::engine

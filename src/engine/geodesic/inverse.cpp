// The inverse geodesic problem: the points are brought into a canonical position (lat1 <= 0,
// |lat1| >= |lat2|, lon12 >= 0), meridional, equatorial and very short lines are solved directly, and
// otherwise the start azimuth is found by Newton's method on the longitude error, kept inside a
// bracket that bisection can always fall back on.
#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "engine/geodesic/geodesic.hpp"
#include "engine/geodesic/math.hpp"
#include "engine/geodesic/series.hpp"

namespace meridra::engine {

using namespace geodesic;

namespace {

// Both points of an inverse problem on the auxiliary sphere.
struct Ends {
  double sbet1, cbet1, dn1, sbet2, cbet2, dn2;
};

// The positive root k of k^4 + 2 k^3 - (x^2 + y^2 - 1) k^2 - 2 y^2 k - y^2 = 0, which gives the start
// azimuth of a nearly antipodal line.
double astroid(double x, double y) {
  double p = sq(x), q = sq(y), r = (p + q - 1) / 6;
  if (q == 0 && r <= 0) return 0;
  double S = p * q / 4, r2 = sq(r), r3 = r * r2;
  double disc = S * (S + 2 * r3);  // the discriminant of the cubic in u
  double u = r;
  if (disc >= 0) {
    double T3 = S + r3;
    T3 += T3 < 0 ? -std::sqrt(disc) : std::sqrt(disc);  // avoid cancellation
    double T = std::cbrt(T3);
    u += T + (T != 0 ? r2 / T : 0);
  } else {
    double ang = std::atan2(std::sqrt(-disc), -(S + r3));
    u += 2 * r * std::cos(ang / 3);
  }
  double v = std::sqrt(sq(u) + q);
  double uv = u < 0 ? q / (v - u) : u + v;  // avoid cancellation
  double w = (uv - q) / (2 * v);
  return uv / (std::sqrt(uv + sq(w)) + w);
}

struct Start {
  double sig12;  // >= 0 only for a very short line, which is then solved
  double salp1, calp1, salp2, calp2, dnm;
};

Start inverse_start(const Geodesic& g, const Ends& e, double lam12, double slam12, double clam12) {
  Start st{-1, 0, 0, 0, 0, 0};
  const double sbet1 = e.sbet1, cbet1 = e.cbet1, sbet2 = e.sbet2, cbet2 = e.cbet2;
  double sbet12 = sbet2 * cbet1 - cbet2 * sbet1;
  double cbet12 = cbet2 * cbet1 + sbet2 * sbet1;
  double sbet12a = sbet2 * cbet1 + cbet2 * sbet1;
  bool shortline = cbet12 >= 0 && sbet12 < 0.5 && cbet2 * lam12 < 0.5;
  double somg12, comg12;
  if (shortline) {
    // A short line: the mean latitude fixes the scale of longitude on the auxiliary sphere.
    double sbetm2 = sq(sbet1 + sbet2);
    sbetm2 /= sbetm2 + sq(cbet1 + cbet2);
    st.dnm = std::sqrt(1 + g.ep2 * sbetm2);
    double omg12 = lam12 / (g.f1 * st.dnm);
    somg12 = std::sin(omg12);
    comg12 = std::cos(omg12);
  } else {
    somg12 = slam12;
    comg12 = clam12;
  }
  st.salp1 = cbet2 * somg12;
  st.calp1 = comg12 >= 0 ? sbet12 + cbet2 * sbet1 * sq(somg12) / (1 + comg12)
                         : sbet12a - cbet2 * sbet1 * sq(somg12) / (1 - comg12);
  double ssig12 = std::hypot(st.salp1, st.calp1);
  double csig12 = sbet1 * sbet2 + cbet1 * cbet2 * comg12;

  if (shortline && ssig12 < g.etol2) {
    st.salp2 = cbet1 * somg12;
    st.calp2 = sbet12 - cbet1 * sbet2 * (comg12 >= 0 ? sq(somg12) / (1 + comg12) : 1 - comg12);
    norm2(st.salp2, st.calp2);
    st.sig12 = std::atan2(ssig12, csig12);
  } else if (std::fabs(g.n) > 0.1 || csig12 >= 0 || ssig12 >= 6 * std::fabs(g.n) * kPi * sq(cbet1)) {
    // The spherical estimate is good enough.
  } else {
    // Nearly antipodal: scale the neighbourhood of the antipode and solve the astroid problem.
    double x, y, lamscale, betscale;
    double lam12x = std::atan2(-slam12, -clam12);
    if (g.f >= 0) {
      double k2 = sq(sbet1) * g.ep2;
      double eps = eps_from_k2(k2);
      lamscale = g.f * cbet1 * a3_eval(g.a3x, eps) * kPi;
      betscale = lamscale * cbet1;
      x = lam12x / lamscale;
      y = sbet12a / betscale;
    } else {
      double cbet12a = cbet2 * cbet1 - sbet2 * sbet1;
      double bet12a = std::atan2(sbet12a, cbet12a);
      Lengths L = geodesic_lengths(g.n, kPi + bet12a, sbet1, -cbet1, e.dn1, sbet2, cbet2, e.dn2, cbet1, cbet2,
                                   g.ep2, false, false);
      x = -1 + L.m12b / (cbet1 * cbet2 * L.m0 * kPi);
      betscale = x < -0.01 ? sbet12a / x : -g.f * sq(cbet1) * kPi;
      lamscale = betscale / cbet1;
      y = lam12x / lamscale;
    }
    if (y > -kTol1 && x > -1 - kXthresh) {
      // Strip near the cut: the astroid solution is singular there.
      if (g.f >= 0) {
        st.salp1 = std::min(1.0, -x);
        st.calp1 = -std::sqrt(1 - sq(st.salp1));
      } else {
        st.calp1 = std::max(x > -kTol1 ? 0.0 : -1.0, x);
        st.salp1 = std::sqrt(1 - sq(st.calp1));
      }
    } else {
      double k = astroid(x, y);
      double omg12a = lamscale * (g.f >= 0 ? -x * k / (1 + k) : -y * (1 + k) / k);
      somg12 = std::sin(omg12a);
      comg12 = -std::cos(omg12a);
      st.salp1 = cbet2 * somg12;
      st.calp1 = sbet12a - cbet2 * sbet1 * sq(somg12) / (1 - comg12);
    }
  }
  if (!(st.salp1 <= 0)) {
    norm2(st.salp1, st.calp1);
  } else {
    st.salp1 = 1;
    st.calp1 = 0;
  }
  return st;
}

// The longitude error of a trial start azimuth and what the caller keeps of its evaluation.
struct Lambda {
  double v, salp2, calp2, sig12, ssig1, csig1, ssig2, csig2, eps, domg12, dv;
};

Lambda lambda12(const Geodesic& g, const Ends& e, double salp1, double calp1, double slam120, double clam120,
                bool diffp) {
  const double sbet1 = e.sbet1, cbet1 = e.cbet1, sbet2 = e.sbet2, cbet2 = e.cbet2;
  Lambda r{};
  if (sbet1 == 0 && calp1 == 0) calp1 = -kTiny;  // break the degeneracy of an equatorial start
  double salp0 = salp1 * cbet1;
  double calp0 = std::hypot(calp1, salp1 * sbet1);
  r.ssig1 = sbet1;
  double somg1 = salp0 * sbet1;
  r.csig1 = calp1 * cbet1;
  double comg1 = r.csig1;
  norm2(r.ssig1, r.csig1);

  // The azimuth at point 2 from Clairaut's relation, computed so that it stays accurate near the
  // equator and at the symmetric position.
  r.salp2 = cbet2 != cbet1 ? salp0 / cbet2 : salp1;
  if (cbet2 != cbet1 || std::fabs(sbet2) != -sbet1) {
    double d = cbet1 < -sbet1 ? (cbet2 - cbet1) * (cbet1 + cbet2) : (sbet1 - sbet2) * (sbet1 + sbet2);
    r.calp2 = std::sqrt(sq(calp1 * cbet1) + d) / cbet2;
  } else {
    r.calp2 = std::fabs(calp1);
  }
  r.ssig2 = sbet2;
  double somg2 = salp0 * sbet2;
  r.csig2 = r.calp2 * cbet2;
  double comg2 = r.csig2;
  norm2(r.ssig2, r.csig2);

  r.sig12 = std::atan2(std::max(0.0, r.csig1 * r.ssig2 - r.ssig1 * r.csig2) + 0.0,
                       r.csig1 * r.csig2 + r.ssig1 * r.ssig2);
  double somg12 = std::max(0.0, comg1 * somg2 - somg1 * comg2) + 0.0;
  double comg12 = comg1 * comg2 + somg1 * somg2;
  double eta = std::atan2(somg12 * clam120 - comg12 * slam120, comg12 * clam120 + somg12 * slam120);

  double k2 = sq(calp0) * g.ep2;
  r.eps = eps_from_k2(k2);
  Coeffs c3{};
  c3_coeffs(g.c3x, r.eps, c3);
  double B312 = sin_series(r.ssig2, r.csig2, c3, kNC3) - sin_series(r.ssig1, r.csig1, c3, kNC3);
  r.domg12 = -g.f * a3_eval(g.a3x, r.eps) * salp0 * (r.sig12 + B312);
  r.v = eta + r.domg12;

  if (diffp) {
    if (r.calp2 == 0) {
      r.dv = -2 * g.f1 * e.dn1 / sbet1;
    } else {
      Lengths L = geodesic_lengths(r.eps, r.sig12, r.ssig1, r.csig1, e.dn1, r.ssig2, r.csig2, e.dn2, cbet1, cbet2,
                                   g.ep2, false, false);
      r.dv = L.m12b * g.f1 / (r.calp2 * cbet2);
    }
  }
  return r;
}

}  // namespace

GeodesicRawInverse Geodesic::raw_inverse(double lat1, double lon1, double lat2, double lon2, bool area) const {
  // Canonical position: lon12 >= 0 ...
  auto [lon12, lon12s] = ang_diff(lon1, lon2);
  double lonsign = std::signbit(lon12) ? -1 : 1;
  lon12 *= lonsign;
  lon12s *= lonsign;
  double lam12 = lon12 * kDegToRad;
  auto [slam12, clam12] = sincosde(lon12, lon12s);
  lon12s = (180 - lon12) - lon12s;  // the exact supplement of lon12

  // ... |lat1| >= |lat2| and lat1 <= 0.
  lat1 = ang_round(lat_fix(lat1));
  lat2 = ang_round(lat_fix(lat2));
  double swapp = std::fabs(lat1) < std::fabs(lat2) || std::isnan(lat2) ? -1 : 1;
  if (swapp < 0) std::swap(lat1, lat2);
  double latsign = std::signbit(lat1) ? 1 : -1;
  lat1 *= latsign;
  lat2 *= latsign;

  Ends e{};
  std::tie(e.sbet1, e.cbet1) = sincosd(lat1);
  e.sbet1 *= f1;
  norm2(e.sbet1, e.cbet1);
  e.cbet1 = std::max(kTiny, e.cbet1);
  std::tie(e.sbet2, e.cbet2) = sincosd(lat2);
  e.sbet2 *= f1;
  norm2(e.sbet2, e.cbet2);
  e.cbet2 = std::max(kTiny, e.cbet2);
  // Make the symmetric cases exactly symmetric: |bet1| - |bet2| must keep its sign after rounding.
  if (e.cbet1 < -e.sbet1) {
    if (e.cbet2 == e.cbet1) e.sbet2 = std::copysign(e.sbet1, e.sbet2);
  } else {
    if (std::fabs(e.sbet2) == -e.sbet1) e.cbet2 = e.cbet1;
  }
  e.dn1 = std::sqrt(1 + ep2 * sq(e.sbet1));
  e.dn2 = std::sqrt(1 + ep2 * sq(e.sbet2));

  double a12 = 0, sig12 = 0, s12x = 0, m12x = 0, M12 = 0, M21 = 0;
  double salp1 = 0, calp1 = 0, salp2 = 0, calp2 = 0;
  double somg12 = 2, comg12 = 0, omg12 = 0;  // somg12 = 2: not yet known
  bool have_omg12 = false;

  bool meridian = lat1 == -90 || slam12 == 0;
  if (meridian) {
    // Along a meridian (or from a pole): the azimuths are known.
    calp1 = clam12;
    salp1 = slam12;
    calp2 = 1;
    salp2 = 0;
    double ssig1 = e.sbet1, csig1 = calp1 * e.cbet1;
    double ssig2 = e.sbet2, csig2 = calp2 * e.cbet2;
    sig12 = std::atan2(std::max(0.0, csig1 * ssig2 - ssig1 * csig2) + 0.0, csig1 * csig2 + ssig1 * ssig2);
    Lengths L = geodesic_lengths(n, sig12, ssig1, csig1, e.dn1, ssig2, csig2, e.dn2, e.cbet1, e.cbet2, ep2, true,
                                 true);
    s12x = L.s12b;
    m12x = L.m12b;
    M12 = L.M12;
    M21 = L.M21;
    // A meridian is the shortest path unless the ellipsoid is prolate and the points nearly antipodal
    // (then m12 < 0 before the antipode).
    if (sig12 < kTol2 || m12x >= 0) {
      if (sig12 < 3 * kTiny || (sig12 < kTol0 && (s12x < 0 || m12x < 0))) sig12 = m12x = s12x = 0;
      m12x *= b;
      s12x *= b;
      a12 = sig12 / kDegToRad;
    } else {
      meridian = false;
    }
  }

  if (!meridian && e.sbet1 == 0 && (f <= 0 || lon12s >= f * 180)) {
    // Along the equator, which is a shortest path up to f1 * 180 degrees of longitude.
    calp1 = calp2 = 0;
    salp1 = salp2 = 1;
    s12x = a * lam12;
    sig12 = omg12 = lam12 / f1;
    have_omg12 = true;
    m12x = b * std::sin(sig12);
    M12 = M21 = std::cos(sig12);
    a12 = lon12 / f1;
  } else if (!meridian) {
    Start st = inverse_start(*this, e, lam12, slam12, clam12);
    salp1 = st.salp1;
    calp1 = st.calp1;
    sig12 = st.sig12;
    if (sig12 >= 0) {
      // A very short line, solved by the start guess itself.
      salp2 = st.salp2;
      calp2 = st.calp2;
      s12x = sig12 * b * st.dnm;
      m12x = sq(st.dnm) * b * std::sin(sig12 / st.dnm);
      M12 = M21 = std::cos(sig12 / st.dnm);
      a12 = sig12 / kDegToRad;
      omg12 = lam12 / (f1 * st.dnm);
      have_omg12 = true;
    } else {
      // Newton's method on alp1, inside the bracket (salp1a, calp1a) .. (salp1b, calp1b) of azimuths with
      // a negative and a positive longitude error.
      double salp1a = kTiny, calp1a = 1, salp1b = kTiny, calp1b = -1;
      bool tripn = false, tripb = false;
      Lambda lm{};
      for (int numit = 0;; ++numit) {
        lm = lambda12(*this, e, salp1, calp1, slam12, clam12, numit < kMaxit1);
        double v = lm.v;
        // The negated test also stops on NaN.
        if (tripb || !(std::fabs(v) >= (tripn ? 8 : 1) * kTol0) || numit == kMaxit2) break;
        if (v > 0 && (numit > kMaxit1 || calp1 / salp1 > calp1b / salp1b)) {
          salp1b = salp1;
          calp1b = calp1;
        } else if (v < 0 && (numit > kMaxit1 || calp1 / salp1 < calp1a / salp1a)) {
          salp1a = salp1;
          calp1a = calp1;
        }
        if (numit < kMaxit1 && lm.dv > 0) {
          double dalp1 = -v / lm.dv;
          if (std::fabs(dalp1) < kPi) {
            double sdalp1 = std::sin(dalp1), cdalp1 = std::cos(dalp1);
            double nsalp1 = salp1 * cdalp1 + calp1 * sdalp1;
            if (nsalp1 > 0) {
              calp1 = calp1 * cdalp1 - salp1 * sdalp1;
              salp1 = nsalp1;
              norm2(salp1, calp1);
              // Close to the root, the next test tolerates the round-off of the longitude error.
              tripn = std::fabs(v) <= 16 * kTol0;
              continue;
            }
          }
        }
        // Newton failed or left the bracket: bisect.
        salp1 = (salp1a + salp1b) / 2;
        calp1 = (calp1a + calp1b) / 2;
        norm2(salp1, calp1);
        tripn = false;
        tripb = (std::fabs(salp1a - salp1) + (calp1a - calp1) < kTolb ||
                 std::fabs(salp1 - salp1b) + (calp1 - calp1b) < kTolb);
      }
      salp2 = lm.salp2;
      calp2 = lm.calp2;
      sig12 = lm.sig12;
      Lengths L = geodesic_lengths(lm.eps, sig12, lm.ssig1, lm.csig1, e.dn1, lm.ssig2, lm.csig2, e.dn2, e.cbet1,
                                   e.cbet2, ep2, true, true);
      s12x = L.s12b * b;
      m12x = L.m12b * b;
      M12 = L.M12;
      M21 = L.M21;
      a12 = sig12 / kDegToRad;
      double sdomg12 = std::sin(lm.domg12), cdomg12 = std::cos(lm.domg12);
      somg12 = slam12 * cdomg12 - clam12 * sdomg12;
      comg12 = clam12 * cdomg12 + slam12 * sdomg12;
    }
  }

  double s12 = 0.0 + s12x;  // -0 becomes +0
  double m12 = 0.0 + m12x;

  // Area between the geodesic and the equator.
  double S12 = 0;
  if (area) {
    double salp0 = salp1 * e.cbet1;
    double calp0 = std::hypot(calp1, salp1 * e.sbet1);
    if (calp0 != 0 && salp0 != 0) {
      double ssig1 = e.sbet1, csig1 = calp1 * e.cbet1;
      double ssig2 = e.sbet2, csig2 = calp2 * e.cbet2;
      double k2 = sq(calp0) * ep2;
      double eps = eps_from_k2(k2);
      double A4 = sq(a) * calp0 * salp0 * e2;
      norm2(ssig1, csig1);
      norm2(ssig2, csig2);
      Coeffs c4{};
      c4_coeffs(c4x, eps, c4);
      S12 = A4 * (cos_series(ssig2, csig2, c4, kNC4) - cos_series(ssig1, csig1, c4, kNC4));
    } else {
      S12 = 0;  // the geodesic lies on the equator or on a meridian
    }
    if (have_omg12) {
      somg12 = std::sin(omg12);
      comg12 = std::cos(omg12);
    }
    double alp12;
    if (!meridian && comg12 > -0.7071 && e.sbet2 - e.sbet1 < 1.75) {
      // The azimuth difference from the spherical excess of the quadrilateral, accurate when small.
      double domg12 = 1 + comg12, dbet1 = 1 + e.cbet1, dbet2 = 1 + e.cbet2;
      alp12 = 2 * std::atan2(somg12 * (e.sbet1 * dbet2 + e.sbet2 * dbet1),
                             domg12 * (e.sbet1 * e.sbet2 + dbet1 * dbet2));
    } else {
      double salp12 = salp2 * calp1 - calp2 * salp1;
      double calp12 = calp2 * calp1 + salp2 * salp1;
      if (salp12 == 0 && calp12 < 0) {
        salp12 = kTiny * calp1;
        calp12 = -1;
      }
      alp12 = std::atan2(salp12, calp12);
    }
    S12 = lonsign * latsign * (S12 + c2 * alp12) + 0.0;
  }

  // Undo the canonical position.
  if (swapp < 0) {
    std::swap(salp1, salp2);
    std::swap(calp1, calp2);
    std::swap(M12, M21);
  }
  salp1 *= lonsign;
  calp1 *= swapp * latsign;
  salp2 *= lonsign;
  calp2 *= swapp * latsign;
  return {a12, s12, salp1, calp1, salp2, calp2, m12, M12, M21, S12};
}

}  // namespace meridra::engine

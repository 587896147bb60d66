/*
 * Maps equal-area by replacing the geodetic latitude with the authalic one, applying the spherical
 * azimuthal formulas to it and scaling the result for the ellipsoid. Laea::make picks the aspect
 * from phi0, derives the constants and copies them into the kernel struct. Single points and
 * blocks run through the kernels when uses_kernels is set, which make does for a sphere and for an
 * ellipsoid with a valid authalic series; otherwise they use fwd_point and inv_point. fwd_dual
 * always takes the laea_forward template, which it shares with fwd_point, to carry derivatives
 * along.
 */
#include "projections/laea.hpp"

#include <algorithm>
#include <cmath>

namespace meridra::projections {
namespace {

// Serves as a bound on the denominators, on the angle from the opposite pole in radians, and on
// the radius treated as the centre.
constexpr double kEps = 1e-10;
constexpr double kMaxPhi0 = 1.5707963268948966;  // pi/2 + 1e-10

// The forward over doubles or Duals. The ellipsoidal authalic latitude beta comes from the caller: the
// plain forward uses the series, the dual forward the closed form through qsfn.
template <class T>
engine::OpResult<std::pair<T, T>> laea_forward(const Laea& s, T lam, T phi, T beta) {
  using std::cos;
  using std::sin;
  using std::sqrt;
  const T sinlam = sin(lam);
  const T coslam = cos(lam);
  const double pv = value_of(phi);
  if (s.spherical) {
    const T sinphi = sin(phi);
    const T cosphi = cos(phi);
    switch (s.mode) {
      case AzimuthalMode::Equit:
      case AzimuthalMode::Obliq: {
        const T a = s.mode == AzimuthalMode::Equit ? 1.0 + cosphi * coslam
                                                   : 1.0 + s.sinb1 * sinphi + s.cosb1 * cosphi * coslam;
        // Here a is 1 plus the cosine of the angular distance from the centre. It reaches 0 at the
        // antipode, which maps to a whole circle and has no single image.
        if (value_of(a) <= kEps) return outside_domain();
        const T k = sqrt(2.0 / a);
        const T y = s.mode == AzimuthalMode::Equit ? k * sinphi : k * (s.cosb1 * sinphi - s.sinb1 * cosphi * coslam);
        return std::pair<T, T>{k * cosphi * sinlam, y};
      }
      case AzimuthalMode::NPole:
      case AzimuthalMode::SPole: {
        // The sum vanishes at the pole opposite the centre, whose image is likewise a circle.
        if (std::fabs(pv + s.phi0) < kEps) return outside_domain();
        if (s.mode == AzimuthalMode::NPole) {
          // The radius is 0 at the north pole and 2 sin 45 = 1.4142 at the equator; the southern
          // form below mirrors it with a cosine.
          const T t = 2.0 * sin(kQuarterPi - phi * 0.5);
          return std::pair<T, T>{t * sinlam, -(t * coslam)};
        }
        const T t = 2.0 * cos(kQuarterPi - phi * 0.5);
        return std::pair<T, T>{t * sinlam, t * coslam};
      }
    }
  }
  const T sb = sin(beta);
  const T cb = cos(beta);
  switch (s.mode) {
    case AzimuthalMode::NPole:
    case AzimuthalMode::SPole: {
      if (std::fabs(pv + s.phi0) < kEps) return outside_domain();
      // q is the squared map radius: 0 at the central pole, qp at the equator and 2 qp toward the
      // opposite pole.
      const T q = s.mode == AzimuthalMode::NPole ? s.qp - s.qp * sb : s.qp + s.qp * sb;
      // Rounding can leave q slightly negative at the pole, and the slope of sqrt is unbounded at
      // 0, so a tiny q becomes a plain zero for doubles and Duals alike.
      const T b = value_of(q) < 1e-15 ? T(0.0) : sqrt(q);
      if (s.mode == AzimuthalMode::NPole) return std::pair<T, T>{b * sinlam, -(b * coslam)};
      return std::pair<T, T>{b * sinlam, b * coslam};
    }
    case AzimuthalMode::Equit:
    case AzimuthalMode::Obliq: {
      const T d = s.mode == AzimuthalMode::Equit ? 1.0 + cb * coslam : 1.0 + s.sinb1 * sb + s.cosb1 * cb * coslam;
      if (std::fabs(value_of(d)) < kEps) return outside_domain();
      const T k = sqrt(2.0 / d);
      // In both aspects xmf * ymf equals rq squared, or qp / 2, so stretching x against y leaves
      // areas unchanged.
      const T y = s.mode == AzimuthalMode::Equit ? s.ymf * k * sb : s.ymf * k * (s.cosb1 * sb - s.sinb1 * cb * coslam);
      return std::pair<T, T>{s.xmf * k * cb * sinlam, y};
    }
  }
  return outside_domain();
}

LaeaAspect kernel_aspect(AzimuthalMode mode) {
  switch (mode) {
    case AzimuthalMode::NPole: return LaeaAspect::NPole;
    case AzimuthalMode::SPole: return LaeaAspect::SPole;
    case AzimuthalMode::Equit: return LaeaAspect::Equit;
    case AzimuthalMode::Obliq: return LaeaAspect::Obliq;
  }
  return LaeaAspect::Obliq;
}

// The state as the kernels read it.
LaeaCoeffs kernel_coeffs(const Laea& l) {
  // Filled by position, so the order must match the fields of LaeaCoeffs. The two series at the
  // end stay empty for a sphere, which has no apa.
  LaeaCoeffs k{kernel_aspect(l.mode), l.spherical, l.phi0, l.sinb1, l.cosb1, l.xmf, l.ymf, l.qp, l.dd, l.rq, {}, {}};
  if (l.apa) {
    k.to_authalic = l.apa->fwd;
    k.from_authalic = l.apa->inv;
  }
  return k;
}

}  // namespace

std::string Laea::fmt() const {
  engine::DebugText t("Laea");
  t.raw("mode", azimuthal_mode_name(mode)).field("spherical", spherical).field("phi0", phi0);
  t.field("sinb1", sinb1).field("cosb1", cosb1).field("xmf", xmf).field("ymf", ymf).field("qp", qp);
  t.field("dd", dd).field("rq", rq).raw("apa", apa ? "Some(" + apa->fmt() + ")" : std::string("None"));
  return t.str();
}

engine::OpResult<Xy> Laea::fwd(Xy lp) const { return uses_kernels ? point_by_block(*this, lp, false) : fwd_point(lp); }

engine::OpResult<Xy> Laea::inv(Xy xy) const { return uses_kernels ? point_by_block(*this, xy, true) : inv_point(xy); }

void Laea::fwd_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const {
  if (uses_kernels) return kLaeaLevels.for_block(n).fwd(kernel, x, y, state, n, failed);
  points_one_by_one([this](Xy p) { return fwd_point(p); }, x, y, state, n, failed);
}

void Laea::inv_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const {
  if (uses_kernels) return kLaeaLevels.for_block(n).inv(kernel, x, y, state, n, failed);
  points_one_by_one([this](Xy p) { return inv_point(p); }, x, y, state, n, failed);
}

// Every failure of the kernels and of the point formulas is a point outside the domain.
engine::OpError Laea::block_error() { return engine::OpError(engine::OpErrorKind::OutsideProjectionDomain); }

// Needs apa, which only an ellipsoidal state holds; a sphere from make always has uses_kernels
// set, so fwd and fwd_block do not bring it here.
engine::OpResult<Xy> Laea::fwd_point(Xy lp) const {
  const double beta = engine::authalic_lat(lp.y, std::sin(lp.y), std::cos(lp.y), *apa, qp);
  MERIDRA_TRY(auto r, laea_forward<double>(*this, lp.x, lp.y, beta));
  return Xy{r.first, r.second};
}

engine::OpResult<DualXy> Laea::fwd_dual(Dual lam, Dual phi) const {
  Dual beta(0.0);
  if (!spherical) {
    const Dual r = qsfn_dual(sin(phi), apa->e, apa->one_es) / qp;
    // Near a pole rounding can carry the sine of the authalic latitude just past 1, where asin
    // would give NaN. On a sphere beta stays 0 and is never read.
    beta = r.v > 1 ? Dual(1.0) : r.v < -1 ? Dual(-1.0) : r;
    beta = asin(beta);
  }
  MERIDRA_TRY(auto r, laea_forward<Dual>(*this, lam, phi, beta));
  return DualXy{r.first, r.second};
}

engine::OpResult<DualXy> Laea::inv_dual(Dual, Dual) const { return not_supported(); }

engine::OpResult<Xy> Laea::inv_point(Xy xy) const {
  double x = xy.x;
  double y = xy.y;
  double ab = 0;
  double lam = 0;
  if (mode == AzimuthalMode::Equit || mode == AzimuthalMode::Obliq) {
    // Undoes the xmf and ymf stretch, leaving coordinates on the authalic sphere of radius rq.
    x /= dd;
    y *= dd;
    const double rho = std::hypot(x, y);
    // Returns the centre directly, as the formulas below divide by rho.
    if (rho < kEps) return Xy{0.0, phi0};
    const double sv = rho / (2 * rq);
    // The whole sphere fits in a circle of radius 2 rq; beyond it there is no point to return.
    if (sv > 1) return outside_domain();
    const double c = 2 * std::asin(sv);
    const double sc = std::sin(c);
    const double cc = std::cos(c);
    double yy = 0;
    if (mode == AzimuthalMode::Obliq) {
      // ab is the sine of the authalic latitude in every branch; it becomes a geodetic latitude
      // only at the end.
      ab = cc * sinb1 + y * sc * cosb1 / rho;
      yy = rho * cosb1 * cc - y * sinb1 * sc;
    } else {
      ab = y * sc / rho;
      yy = rho * cc;
    }
    lam = std::atan2(x * sc, yy);
  } else {
    if (mode == AzimuthalMode::NPole) y = -y;
    const double q = x * x + y * y;
    if (q == 0) return Xy{0.0, phi0};
    // Inverts the polar forward's q = qp (1 - sin beta): q = 0 gives 1 at the central pole and q =
    // 2 qp gives -1 at the opposite one. The south aspect then flips the sign.
    ab = 1 - q / qp;
    // Beyond the image of the opposite pole there is no latitude (asin would give NaN).
    if (std::fabs(ab) > 1) return outside_domain();
    if (mode == AzimuthalMode::SPole) ab = -ab;
    lam = std::atan2(x, y);
  }
  return Xy{lam, engine::authalic_lat_inverse(std::asin(ab), *apa, qp)};
}

engine::OpResult<Laea> Laea::make(const engine::Ellipsoid& ell, double phi0) {
  if (std::fabs(phi0) > kMaxPhi0) return illegal_value();
  Laea l;
  l.phi0 = phi0;
  l.mode = azimuthal_mode(phi0);
  if (ell.es == 0) {
    l.spherical = true;
    // The polar and equatorial formulas never read sinb1 and cosb1.
    if (l.mode == AzimuthalMode::Obliq) {
      l.sinb1 = std::sin(phi0);
      l.cosb1 = std::cos(phi0);
    }
    l.uses_kernels = true;
    l.kernel = kernel_coeffs(l);
    // The sphere is its own authalic sphere at unit scale.
    l.kernel.xmf = l.kernel.ymf = 1;
    return l;
  }
  l.spherical = false;
  l.qp = engine::qsfn(1.0, ell.e, ell.one_es);
  MERIDRA_TRY(engine::Apa apa, engine::authalic_coeffs(ell.n, ell.e, ell.es, ell.one_es));
  switch (l.mode) {
    case AzimuthalMode::NPole:
    case AzimuthalMode::SPole:
      l.dd = 1;
      break;
    case AzimuthalMode::Equit:
      // These are the oblique constants at phi0 = 0: dd becomes 1 / rq, so xmf = rq * dd = 1 and
      // ymf = rq / dd = qp / 2.
      l.rq = std::sqrt(0.5 * l.qp);
      l.dd = 1 / l.rq;
      l.xmf = 1;
      l.ymf = 0.5 * l.qp;
      break;
    case AzimuthalMode::Obliq: {
      const double s = std::sin(phi0);
      const double beta1 = engine::authalic_lat(phi0, s, std::cos(phi0), apa, l.qp);
      l.sinb1 = std::sin(beta1);
      l.cosb1 = std::cos(beta1);
      l.rq = std::sqrt(0.5 * l.qp);
      // Ratio of the ellipsoid's parallel radius at phi0, for a unit semi-major axis, to the
      // authalic sphere's at beta1. It makes the scale true in every direction at the centre.
      l.dd = std::cos(phi0) / (std::sqrt(1 - ell.es * s * s) * l.rq * l.cosb1);
      l.xmf = l.rq * l.dd;
      l.ymf = l.rq / l.dd;
      break;
    }
  }
  l.apa = apa;
  l.uses_kernels = apa.series_valid;
  // Has to follow the assignment of apa and all the constants, because the kernels work on this
  // copy and would not see later changes.
  l.kernel = kernel_coeffs(l);
  return l;
}

// Reads only the ellipsoid and phi0 from the context; a failure in make is passed on unchanged.
engine::OpResult<engine::OperationSetup> laea_new(const engine::ProjectionContext& ctx) {
  MERIDRA_TRY(Laea l, Laea::make(ctx.ellipsoid, ctx.phi0));
  return from_state(std::move(l));
}

}  // namespace meridra::projections

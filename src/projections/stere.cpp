/*
 * Maps longitude and latitude to the stereographic plane and back, about a pole, an oblique origin
 * or a point on the equator. Stere::make classifies the origin, derives the scale constant akm1
 * and copies what the batch kernels read into `kernel`. Single points and blocks then branch alike
 * on uses_kernels: the kernels take the sphere and the ellipsoids their series serve, and the
 * point formulas take the rest, so those handle the ellipsoid alone. fwd_dual stands apart, with
 * its own formulas for both sphere and ellipsoid. stere_new and ups_new build the state from a
 * step's parameters.
 */
#include "projections/stere.hpp"

#include "engine/core/series/auxlat.hpp"

#include <algorithm>
#include <cmath>

namespace meridra::projections {
namespace {

// An angle in radians where make classifies phi0 and lat_ts, but in fwd_dual a bound on 1 +
// cos(c), c being the angular distance from the origin.
constexpr double kEps10 = 1e-10;
constexpr double kSpherePoleTol = 1e-8;
// Doubles near pi/2 lie about 2.2e-16 apart, so this catches only a handful of latitudes next to
// the pole.
constexpr double kEllipsoidPoleTol = 1e-15;

constexpr double kUpsK0 = 0.994;
constexpr double kUpsFalseOrigin = 2000000;

// Conformal latitude of phi on the ellipsoid.
double conformal_lat(double phi, double sinphi, double e) {
  const double s = e * sinphi;
  // With e = 0 the power is 1 and the expression collapses to phi, so the ellipsoidal correction
  // sits entirely in the second factor.
  return 2 * std::atan(std::tan(0.5 * (kHalfPi + phi)) * std::pow((1 - s) / (1 + s), 0.5 * e)) - kHalfPi;
}

}  // namespace

Stere Stere::make(const engine::Ellipsoid& ellipsoid, double phi0, engine::ContextValue k0, double lat_ts) {
  Stere st;
  const double e = ellipsoid.e;
  st.spherical = ellipsoid.es == 0;
  st.e = e;
  st.conformal = engine::ConformalInverse(e);
  st.phi0 = phi0;
  // An origin within 1e-10 of a pole counts as that pole, and one as close to the equator as
  // equatorial: phi0 = 1e-11 gives Equit, whose spherical formulas then treat the origin's
  // latitude as exactly 0.
  if (std::fabs(std::fabs(phi0) - kHalfPi) < kEps10) {
    st.mode = phi0 < 0 ? AzimuthalMode::SPole : AzimuthalMode::NPole;
  } else {
    st.mode = std::fabs(phi0) > kEps10 ? AzimuthalMode::Obliq : AzimuthalMode::Equit;
  }
  const bool polar = st.mode == AzimuthalMode::NPole || st.mode == AzimuthalMode::SPole;
  if (polar) {
    // The sign is dropped because phi0 has already chosen the pole: 70 and -70 degrees give the
    // same scale.
    const double ts = std::fabs(lat_ts);
    const bool ts_at_pole = std::fabs(ts - kHalfPi) < kEps10;
    if (!st.spherical) {
      if (ts_at_pole) {
        // At the pole both the cosine and tsfn of the other branch tend to 0, so their quotient is
        // replaced by its limit. With e = 0 this is 2 * k0, the spherical value.
        st.akm1 = 2 * k0 / std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e));
      } else {
        const double s = std::sin(ts);
        // Chosen so that akm1 * tsfn(ts) equals the radius of the parallel ts on the unit
        // ellipsoid, which makes the scale there 1; k0 plays no part.
        st.akm1 = std::cos(ts) / engine::tsfn(ts, s, e) / std::sqrt(1 - (e * s) * (e * s));
      }
    } else {
      // The same condition on the sphere: for ts = 30 degrees, cos(ts) = 0.866 over tan(30
      // degrees) = 0.577 gives 1.5, against 2 at the pole with k0 = 1.
      st.akm1 = ts_at_pole ? 2 * k0 : std::cos(ts) / std::tan(kQuarterPi - 0.5 * ts);
    }
  } else if (st.spherical) {
    st.akm1 = 2 * k0;
    // The equatorial formulas on the sphere do not read sinx1 and cosx1, so both stay 0. The
    // ellipsoid sets them for either aspect, because its shared inverse reads cosx1 even when
    // equatorial.
    if (st.mode == AzimuthalMode::Obliq) {
      st.sinx1 = std::sin(phi0);
      st.cosx1 = std::cos(phi0);
    }
  } else {
    const double s = e * std::sin(phi0);
    const double x = conformal_lat(phi0, std::sin(phi0), e);
    st.sinx1 = std::sin(x);
    st.cosx1 = std::cos(x);
    // The oblique forward divides by cosx1 as well, so at the origin a * cosx comes out as k0
    // times the radius of the parallel phi0, that is, scale k0.
    st.akm1 = 2 * k0 * std::cos(phi0) / std::sqrt(1 - s * s);
  }
  st.uses_kernels = st.spherical || st.conformal.uses_series();
  StereCoeffs& k = st.kernel;
  // The values are positional (akm1, e, pole, cgb) and the assignment replaces the whole struct,
  // so the named fields must be filled after it.
  k = StereCoeffs{st.akm1, e, st.mode == AzimuthalMode::SPole ? -1.0 : 1.0, st.conformal.coeffs()};
  k.aspect = polar ? StereAspect::Polar : st.mode == AzimuthalMode::Obliq ? StereAspect::Obliq : StereAspect::Equit;
  k.spherical = st.spherical;
  k.sinx1 = st.sinx1;
  k.cosx1 = st.cosx1;
  k.phi0 = phi0;
  // Only the oblique and equatorial forward kernels on the ellipsoid read cbg; in the other cases
  // it stays zero.
  if (!polar && !st.spherical && st.uses_kernels) {
    (void)engine::auxlat_coeffs(ellipsoid.n, engine::AuxLatitude::Geographic, engine::AuxLatitude::Conformal, k.cbg, 6);
  }
  return st;
}

engine::OpResult<Xy> Stere::fwd(Xy lp) const {
  return uses_kernels ? point_by_block(*this, lp, false) : fwd_point(lp);
}

engine::OpResult<Xy> Stere::inv(Xy xy) const {
  return uses_kernels ? point_by_block(*this, xy, true) : inv_point(xy);
}

void Stere::fwd_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const {
  if (uses_kernels) return kStereLevels.for_block(n).fwd(kernel, x, y, state, n, failed);
  points_one_by_one([this](Xy p) { return fwd_point(p); }, x, y, state, n, failed);
}

void Stere::inv_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const {
  if (uses_kernels) return kStereLevels.for_block(n).inv(kernel, x, y, state, n, failed);
  points_one_by_one([this](Xy p) { return inv_point(p); }, x, y, state, n, failed);
}

// Every failure of the point formulas is a point outside the domain.
engine::OpError Stere::block_error() { return engine::OpError(engine::OpErrorKind::OutsideProjectionDomain); }

// Reached only when uses_kernels is false. The polar cases get the radius from tsfn directly; the
// others go to the conformal sphere first and project that.
engine::OpResult<Xy> Stere::fwd_point(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  const double sinlam = std::sin(lam);
  const double coslam = std::cos(lam);
  switch (mode) {
    case AzimuthalMode::NPole: {
      const double rho = std::fabs(phi - kHalfPi) < kEllipsoidPoleTol ? 0 : akm1 * engine::tsfn(phi, std::sin(phi), e);
      return Xy{rho * sinlam, -rho * coslam};
    }
    case AzimuthalMode::SPole: {
      // The south is the north mirrored: latitude and sine change sign and the radius formula
      // stays. The meridian lam = 0 runs towards +y here and towards -y about the north pole.
      const double rho =
          std::fabs(phi + kHalfPi) < kEllipsoidPoleTol ? 0 : akm1 * engine::tsfn(-phi, -std::sin(phi), e);
      return Xy{rho * sinlam, rho * coslam};
    }
    case AzimuthalMode::Obliq:
    case AzimuthalMode::Equit: {
      const double x = conformal_lat(phi, std::sin(phi), e);
      const double sinx = std::sin(x);
      const double cosx = std::cos(x);
      if (mode == AzimuthalMode::Obliq) {
        // The bracket is 1 + cos(c) for the distance c on the conformal sphere, and it vanishes at
        // the antipode. cosx1 itself cannot be 0, since an origin that near a pole is classed as
        // polar.
        const double d = cosx1 * (1 + sinx1 * sinx + cosx1 * cosx * coslam);
        if (d == 0) return outside_domain();
        const double a = akm1 / d;
        return Xy{a * cosx * sinlam, a * (cosx1 * sinx - sinx1 * cosx * coslam)};
      }
      // The antipode of the origin has no image; fail as the sphere does instead of returning an
      // infinite northing.
      const double d = 1 + cosx * coslam;
      if (d == 0) return outside_domain();
      const double a = akm1 / d;
      return Xy{a * cosx * sinlam, a * sinx};
    }
  }
  return outside_domain();
}

engine::OpResult<Xy> Stere::inv_point(Xy xy) const {
  const double x = xy.x;
  const double y = xy.y;
  const double rho = std::hypot(x, y);
  // The ellipsoid maps through the conformal sphere: first the conformal latitude chi of the point,
  // then the geographic latitude of chi.
  if (mode == AzimuthalMode::Obliq || mode == AzimuthalMode::Equit) {
    // Angular distance from the origin on the conformal sphere: rho = akm1 / cosx1 gives atan2 =
    // pi/4 and so a distance of 90 degrees.
    const double tp = 2 * std::atan2(rho * cosx1, akm1);
    const double cp = std::cos(tp);
    const double sp = std::sin(tp);
    // At the origin y / rho would be 0 / 0, so the term is left out and sinx1 remains. The clamp
    // keeps a sine rounded just past 1 from turning asin into NaN.
    const double sin_chi = std::clamp(rho == 0 ? cp * sinx1 : cp * sinx1 + y * sp * cosx1 / rho, -1.0, 1.0);
    const double phi = conformal.from_conformal(std::asin(sin_chi), sin_chi, std::sqrt((1 - sin_chi) * (1 + sin_chi)));
    const double xp = x * sp;
    const double yp = rho * cosx1 * cp - y * sinx1 * sp;
    const double lam = (xp == 0 && yp == 0) ? 0 : std::atan2(xp, yp);
    return Xy{lam, phi};
  }
  // The polar aspects: rho / akm1 is ts = tan(pi/4 - chi/2) of the pole's hemisphere.
  const double yp = mode == AzimuthalMode::NPole ? -y : y;
  // The latitude comes back counted towards the origin's pole: rho = 0 gives pi/2 and rho = akm1
  // gives 0, the equator. That is why the south negates it afterwards.
  double phi = conformal.from_ts(rho / akm1);
  if (mode == AzimuthalMode::SPole) phi = -phi;
  // About the north pole y = 0 becomes yp = -0, and atan2(0, -0) is pi; the test makes the
  // longitude 0 instead.
  const double lam = (x == 0 && yp == 0) ? 0 : std::atan2(x, yp);
  return Xy{lam, phi};
}

// Dual numbers carry the derivatives through the formulas, while branches look only at the value.
// Neither the kernels nor fwd_point are used, so a change to their formulas must be repeated here.
engine::OpResult<DualXy> Stere::fwd_dual(Dual lam, Dual phi) const {
  const Dual sinlam = sin(lam);
  const Dual coslam = cos(lam);
  const double pv = phi.v;
  if (spherical) {
    const Dual sinphi = sin(phi);
    const Dual cosphi = cos(phi);
    switch (mode) {
      case AzimuthalMode::SPole: {
        // About the south pole the opposite pole is north, where the tangent's argument reaches
        // pi/2 and the radius has no bound.
        if (std::fabs(pv - kHalfPi) < kSpherePoleTol) return outside_domain();
        const Dual t = tan(phi * 0.5 + kQuarterPi) * akm1;
        return DualXy{t * sinlam, t * coslam};
      }
      case AzimuthalMode::NPole: {
        if (std::fabs(pv + kHalfPi) < kSpherePoleTol) return outside_domain();
        const Dual t = tan(kQuarterPi - phi * 0.5) * akm1;
        return DualXy{t * sinlam, -(t * coslam)};
      }
      case AzimuthalMode::Obliq: {
        const Dual a = 1.0 + sinx1 * sinphi + cosx1 * cosphi * coslam;
        // 1 + cos(c) <= 1e-10 rejects points within about 1.4e-5 radians of the antipode, the same
        // limit as the spherical kernels.
        if (a.v <= kEps10) return outside_domain();
        const Dual k = akm1 / a;
        return DualXy{k * cosphi * sinlam, k * (cosx1 * sinphi - sinx1 * cosphi * coslam)};
      }
      case AzimuthalMode::Equit: {
        const Dual a = 1.0 + cosphi * coslam;
        if (a.v <= kEps10) return outside_domain();
        const Dual k = akm1 / a;
        return DualXy{k * cosphi * sinlam, k * sinphi};
      }
    }
  }
  switch (mode) {
    case AzimuthalMode::NPole: {
      const Dual rho =
          std::fabs(pv - kHalfPi) < kEllipsoidPoleTol ? Dual(0.0) : tsfn_dual(phi, sin(phi), e) * akm1;
      return DualXy{rho * sinlam, -(rho * coslam)};
    }
    case AzimuthalMode::SPole: {
      const Dual rho = std::fabs(pv + kHalfPi) < kEllipsoidPoleTol
                           ? Dual(0.0)
                           : tsfn_dual(-phi, -sin(phi), e) * akm1;
      return DualXy{rho * sinlam, rho * coslam};
    }
    case AzimuthalMode::Obliq:
    case AzimuthalMode::Equit: {
      const Dual es_phi = sin(phi) * e;
      // conformal_lat written out again in dual numbers, since the helper takes plain doubles and
      // would lose the derivatives.
      const Dual x = atan(tan((phi + kHalfPi) * 0.5) * pow((1.0 - es_phi) / (1.0 + es_phi), 0.5 * e)) * 2.0 - kHalfPi;
      const Dual sinx = sin(x);
      const Dual cosx = cos(x);
      if (mode == AzimuthalMode::Obliq) {
        const Dual d = (1.0 + sinx1 * sinx + cosx1 * cosx * coslam) * cosx1;
        if (d.v == 0) return outside_domain();
        const Dual a = akm1 / d;
        return DualXy{a * cosx * sinlam, a * (cosx1 * sinx - sinx1 * cosx * coslam)};
      }
      const Dual d = 1.0 + cosx * coslam;
      if (d.v == 0) return outside_domain();
      const Dual a = akm1 / d;
      return DualXy{a * cosx * sinlam, a * sinx};
    }
  }
  return outside_domain();
}

engine::OpResult<DualXy> Stere::inv_dual(Dual, Dual) const { return not_supported(); }

std::string Stere::fmt() const {
  engine::DebugText t("Stere");
  t.raw("mode", azimuthal_mode_name(mode)).field("spherical", spherical).field("e", e).field("akm1", akm1);
  t.field("sinx1", sinx1).field("cosx1", cosx1).field("phi0", phi0);
  return t.str();
}

engine::OpResult<engine::OperationSetup> stere_new(const engine::ProjectionContext& ctx) {
  // The default puts true scale at the pole, which makes a polar aspect take its scale from k0.
  // Oblique and equatorial origins ignore lat_ts.
  double lat_ts = kHalfPi;
  if (ctx.params.has("lat_ts")) {
    if (auto v = ctx.params.get_angle("lat_ts")) lat_ts = *v;
  }
  return from_state(Stere::make(ctx.ellipsoid, ctx.phi0, ctx.k0, lat_ts));
}

engine::OpResult<engine::OperationSetup> ups_new(const engine::ProjectionContext& ctx) {
  if (ctx.ellipsoid.es == 0) return illegal_value();
  const double phi0 = ctx.params.get_bool("south") ? -kHalfPi : kHalfPi;
  engine::OperationSetup setup = boxed(Stere::make(ctx.ellipsoid, phi0, kUpsK0, kHalfPi));
  // Written after boxed has returned the setup, so that these fixed values are the ones that
  // stand.
  setup.lam0 = 0.0;
  setup.k0 = kUpsK0;
  setup.x0 = kUpsFalseOrigin;
  setup.y0 = kUpsFalseOrigin;
  setup.phi0 = phi0;
  return setup;
}

}  // namespace meridra::projections

/*
 * Wraps another projection in a rotation of the sphere. The setup function builds the inner
 * projection by name, finds the new pole from one of three parameter forms, and picks the general
 * rotation or a shorter one for a pole on the equator. Going forward, the point is rotated first
 * and then handed to the inner projection; going back, the inner inverse runs first and the
 * rotation is undone. Errors from the inner projection pass straight through.
 */
#include "projections/ob_tran.hpp"

#include <cmath>
#include <optional>

#include "engine/core/pj.hpp"
#include "projections/projection_support.hpp"
#include "projections/registry.hpp"

namespace meridra::projections {

using engine::aasin;
using engine::aatan2;
using engine::Coord2;
using engine::OpResult;

namespace {
// Tolerance in radians for degenerate pole definitions and for a pole on the equator.
constexpr double kEps = 1e-10;

common::Err<engine::OpError> missing() { return op_error(engine::OpErrorKind::MissingParam); }
}  // namespace

std::string ObTranOblique::fmt() const {
  return engine::DebugText("ObTranOblique")
      .raw("inner", inner_->fmt())
      .field("lamp", lamp_)
      .field("cphip", cphip_)
      .field("sphip", sphip_)
      .str();
}

OpResult<Coord2> ObTranOblique::fwd(Coord2 lp) const {
  double coslam = std::cos(lp.x), sinphi = std::sin(lp.y), cosphi = std::cos(lp.y);
  // Adding lamp_ can carry the angle past pi, so the sum is wrapped before the inner projection
  // sees it: 170 + 30 degrees becomes -160. With the new pole at latitude 90 degrees the rotation
  // reduces to this shift in longitude.
  double lam = engine::wrap_longitude(
      aatan2(cosphi * std::sin(lp.x), sphip_ * cosphi * coslam + cphip_ * sinphi) + lamp_);
  double phi = aasin(sphip_ * sinphi - cphip_ * cosphi * coslam);
  return inner_->fwd(Coord2{lam, phi});
}

OpResult<Coord2> ObTranOblique::inv(Coord2 xy) const {
  MERIDRA_TRY(Coord2 lp, inner_->inv(xy));
  // The shift by lamp_ was the last part of the forward rotation, so it is removed first. The
  // cphip_ terms below then have the opposite sign to those in fwd, as the inverse rotation
  // requires.
  double d = lp.x - lamp_;
  double cosd = std::cos(d), cosphi = std::cos(lp.y), sinphi = std::sin(lp.y);
  double phi = aasin(sphip_ * sinphi + cphip_ * cosphi * cosd);
  double lam = aatan2(cosphi * std::sin(d), sphip_ * cosphi * cosd - cphip_ * sinphi);
  return Coord2{lam, phi};
}

std::string ObTranTransverse::fmt() const {
  return engine::DebugText("ObTranTransverse").raw("inner", inner_->fmt()).field("lamp", lamp_).str();
}

OpResult<Coord2> ObTranTransverse::fwd(Coord2 lp) const {
  double cosphi = std::cos(lp.y), coslam = std::cos(lp.x);
  // The general rotation with sphip = 0 and cphip = 1. The old north pole lands on the new equator
  // at longitude lamp_.
  double lam = engine::wrap_longitude(aatan2(cosphi * std::sin(lp.x), std::sin(lp.y)) + lamp_);
  double phi = aasin(-cosphi * coslam);
  return inner_->fwd(Coord2{lam, phi});
}

OpResult<Coord2> ObTranTransverse::inv(Coord2 xy) const {
  MERIDRA_TRY(Coord2 lp, inner_->inv(xy));
  double cosphi = std::cos(lp.y), t = lp.x - lamp_;
  return Coord2{aatan2(cosphi * std::sin(t), -std::sin(lp.y)), aasin(cosphi * std::cos(t))};
}

OpResult<engine::OperationSetup> ob_tran_setup(const engine::ProjectionContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  auto name = p.get_str("o_proj");
  if (!name) return missing();
  if (*name == "ob_tran") return op_error(engine::OpErrorKind::InvalidOp);  // no rotation of a rotation
  // The inner projection first: its own errors win over missing pole parameters.
  MERIDRA_TRY(engine::OperationSetup inner, projection_by_name(*name, ctx));

  double lamp, phip;
  // The forms are tried in a fixed order: o_alpha wins over o_lat_p, and the two points are read
  // when neither is present.
  if (p.has("o_alpha")) {
    // The pole 90 degrees from the centre (o_lon_c, o_lat_c) across the line of azimuth o_alpha.
    auto lamc = p.get_angle("o_lon_c");
    if (!lamc) return missing();
    auto phic = p.get_angle("o_lat_c");
    if (!phic) return missing();
    auto alpha = p.get_angle("o_alpha");
    if (!alpha) return missing();
    // At a geographic pole an azimuth gives no definite direction.
    if (std::fabs(std::fabs(*phic) - kHalfPi) <= kEps) return illegal_value();
    lamp = *lamc + std::atan2(-std::cos(*alpha), -std::sin(*alpha) * std::sin(*phic));
    // A centre on the equator with azimuth 90 degrees gives phip = 90 degrees; azimuth 0 gives 0
    // and so the transverse case.
    phip = aasin(std::cos(*phic) * std::sin(*alpha));
  } else if (p.has("o_lat_p")) {
    // The pole's longitude is optional and defaults to 0, unlike its latitude.
    lamp = p.get_angle("o_lon_p").value_or(0.0);
    auto lat_p = p.get_angle("o_lat_p");
    if (!lat_p) return missing();
    phip = *lat_p;
  } else {
    // The pole of the great circle through two points.
    std::optional<double> v[4];
    const char* keys[4] = {"o_lon_1", "o_lat_1", "o_lon_2", "o_lat_2"};
    for (int i = 0; i < 4; ++i) {
      v[i] = p.get_angle(keys[i]);
      if (!v[i]) return missing();
    }
    double lam1 = *v[0], phi1 = *v[1], lam2 = *v[2], phi2 = *v[3];
    // Refuses a point at a geographic pole, two points on the same latitude, and a first point on
    // the equator, where the division by tan(phi1) below would break down.
    if (std::fabs(std::fabs(phi1) - kHalfPi) <= kEps || std::fabs(std::fabs(phi2) - kHalfPi) <= kEps ||
        std::fabs(phi1 - phi2) < kEps || std::fabs(phi1) < kEps) {
      return illegal_value();
    }
    lamp =
        std::atan2(std::cos(phi1) * std::sin(phi2) * std::cos(lam1) - std::sin(phi1) * std::cos(phi2) * std::cos(lam2),
                   std::sin(phi1) * std::cos(phi2) * std::sin(lam2) - std::cos(phi1) * std::sin(phi2) * std::sin(lam1));
    // The first point must lie 90 degrees from the pole, which means tan(phip) * tan(phi1) =
    // -cos(lamp - lam1).
    phip = std::atan(-std::cos(lamp - lam1) / std::tan(phi1));
  }

  engine::OperationSetup setup;
  // Southern poles take the general branch too; the absolute value singles out those within kEps
  // of the equator.
  if (std::fabs(phip) > kEps) {
    // The inner operation moves into the wrapper here, so afterwards inner serves just to supply
    // its output unit.
    setup.operation = std::make_unique<ObTranOblique>(std::move(inner.operation), lamp, std::cos(phip), std::sin(phip));
  } else {
    setup.operation = std::make_unique<ObTranTransverse>(std::move(inner.operation), lamp);
  }
  // Only the inner operation and its output kind are kept; an inner "latlong" passes angles through.
  setup.right = inner.right == engine::IoUnits::Radians ? engine::IoUnits::Whatever : engine::IoUnits::Classic;
  return setup;
}

}  // namespace meridra::projections

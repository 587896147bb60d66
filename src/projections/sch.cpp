/*
 * Converts geodetic longitude, latitude and height to positions along and across a track on a
 * local sphere, and back. sch_setup fits the sphere at the peg point and stores its radius, centre
 * offset and rotation; fwd3d and inv3d then run the same chain in opposite directions, through
 * geocentric coordinates. Lengths inside the chain are in units of the semi-major axis, so only
 * heights are scaled by a, on entry and exit. The 2-D forms call the 3-D ones and drop the
 * resulting height.
 */
#include "projections/sch.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::Coord3;
using engine::OpResult;

std::string Sch::fmt() const {
  return engine::DebugText("Sch")
      .field("a", s_.a)
      .field("rcurv", s_.rcurv)
      .field("trans_mat", s_.trans_mat)
      .field("xyzoff", s_.xyzoff)
      .field("es", s_.es)
      .field("one_es", s_.one_es)
      .str();
}

OpResult<Coord2> Sch::fwd(Coord2 lp) const {
  MERIDRA_TRY(Coord3 r, fwd3d(Coord3{lp.x, lp.y, 0}));
  return Coord2{r.x, r.y};
}

OpResult<Coord2> Sch::inv(Coord2 xy) const {
  // Height 0 here means on the local sphere, whereas in fwd it means on the ellipsoid.
  MERIDRA_TRY(Coord3 r, inv3d(Coord3{xy.x, xy.y, 0}));
  return Coord2{r.x, r.y};
}

OpResult<Coord3> Sch::fwd3d(Coord3 c) const {
  const auto& m = s_.trans_mat;
  double sphi = std::sin(c.y);
  double w = std::sqrt(1 - s_.es * sphi * sphi);
  if (w < 1e-15) return op_error(engine::OpErrorKind::InvalidCoord);
  double h = c.z / s_.a;
  // Geocentric, relative to the centre of the local sphere, in units of a.
  double r = (1 / w + h) * std::cos(c.y);
  double X = r * std::cos(c.x) - s_.xyzoff[0];
  double Y = r * std::sin(c.x) - s_.xyzoff[1];
  double Z = sphi * (s_.one_es / w + h) - s_.xyzoff[2];
  // The matrix takes local to geocentric, so its transpose, read down the columns, goes the other
  // way; this relies on it being a pure rotation.
  double sx = m[0] * X + m[3] * Y + m[6] * Z;
  double sy = m[1] * X + m[4] * Y + m[7] * Z;
  double sz = m[2] * X + m[5] * Y + m[8] * Z;
  double len = std::sqrt(sx * sx + sy * sy + sz * sz);
  // The centre of the sphere has no direction, so no track position exists for it.
  if (len < 1e-15) return op_error(engine::OpErrorKind::InvalidCoord);
  // The clamp keeps a quotient rounded just past 1 from turning asin into NaN. The peg point at
  // height h_0 comes out as (0, 0, 0).
  return Coord3{s_.rcurv * std::atan2(sy, sx), s_.rcurv * std::asin(std::clamp(sz / len, -1.0, 1.0)),
                s_.a * (len - s_.rcurv)};
}

OpResult<Coord3> Sch::inv3d(Coord3 c) const {
  const auto& m = s_.trans_mat;
  double lon = c.x / s_.rcurv, lat = c.y / s_.rcurv, r = c.z / s_.a + s_.rcurv;
  double sx = r * std::cos(lat) * std::cos(lon), sy = r * std::cos(lat) * std::sin(lon), sz = r * std::sin(lat);
  double X = m[0] * sx + m[1] * sy + m[2] * sz + s_.xyzoff[0];
  double Y = m[3] * sx + m[4] * sy + m[5] * sz + s_.xyzoff[1];
  double Z = m[6] * sx + m[7] * sy + m[8] * sz + s_.xyzoff[2];
  double lam = std::atan2(Y, X);
  double p = std::hypot(X, Y);
  double phi, height;
  // On the polar axis the division by p below is impossible; latitude is a pole and height is
  // measured from the polar radius.
  if (p < 1e-15) {
    phi = Z >= 0 ? kHalfPi : -kHalfPi;
    double s = std::sin(phi);
    height = std::fabs(Z) - s_.one_es / std::sqrt(1 - s_.es * s * s);
  } else {
    // Geocentric to geodetic by a fixed number of fixed-point steps.
    phi = std::atan(Z / (p * s_.one_es));
    for (int i = 0; i < 10; ++i) {
      double s = std::sin(phi);
      double n = 1 / std::sqrt(1 - s_.es * s * s);
      phi = std::atan((Z + s_.es * n * s) / p);
    }
    double s = std::sin(phi);
    double n = 1 / std::sqrt(1 - s_.es * s * s);
    double cp = std::cos(phi);
    // Near a pole p / cp divides two tiny numbers, so the height is taken from Z instead.
    height = std::fabs(cp) > 1e-10 ? p / cp - n : std::fabs(Z / s) - s_.one_es * n;
  }
  return Coord3{lam, phi, s_.a * height};
}

OpResult<engine::OperationSetup> sch_setup(const engine::ProjectionContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  auto plat = p.get_angle("plat_0");
  if (!plat) return op_error(engine::OpErrorKind::MissingParam);
  auto plon = p.get_angle("plon_0");
  if (!plon) return op_error(engine::OpErrorKind::MissingParam);
  auto phdg = p.get_angle("phdg_0");
  if (!phdg) return op_error(engine::OpErrorKind::MissingParam);
  double h0 = p.get_f64("h_0").value_or(0.0);

  const engine::Ellipsoid& el = ctx.ellipsoid;
  SchState s;
  s.a = el.a;
  s.es = el.es;
  s.one_es = el.one_es;
  double slt = std::sin(*plat);
  double w = std::sqrt(1 - el.es * slt * slt);
  if (w < 1e-15) return illegal_value();
  double clt = std::cos(*plat), clo = std::cos(*plon), slo = std::sin(*plon);
  double chdg = std::cos(*phdg), shdg = std::sin(*phdg);
  // Both radii are over a: reast across the meridian, rnorth along it. Heading 0 makes rcurv equal
  // rnorth + g, heading 90 degrees reast + g.
  double reast = 1 / w, rnorth = el.one_es / (w * w * w);
  double g = h0 / el.a;
  // The radius of curvature in the heading's direction, raised by the peg height.
  s.rcurv = reast * rnorth / (reast * chdg * chdg + rnorth * shdg * shdg) + g;
  // The columns are the local axes at the peg: up, along the heading (clockwise from north), and
  // to the left of it, so cross-track is positive on the left.
  s.trans_mat = {clt * clo, -shdg * slo - slt * clo * chdg, chdg * slo - slt * clo * shdg,
                 clt * slo, shdg * clo - slt * slo * chdg,  -clo * chdg - slt * slo * shdg,
                 slt,       clt * chdg,                     clt * shdg};
  // The peg point at its height, moved down the vertical by rcurv, which makes the sphere pass
  // through that point.
  s.xyzoff = {(g + reast) * clt * clo - s.rcurv * clt * clo, (g + reast) * clt * slo - s.rcurv * clt * slo,
              (el.one_es * reast + g) * slt - s.rcurv * slt};
  engine::OperationSetup setup;
  setup.operation = std::make_unique<Sch>(s);
  return setup;
}

}  // namespace meridra::projections

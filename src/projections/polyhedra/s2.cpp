/*
 * Maps directions on the globe to the s, t square of one cube face and back. s2_setup chooses the
 * face and transfer function; fwd forms the unit vector, divides by the coordinate along the
 * face's axis and applies to_st. inv runs to_uv, rebuilds the unit vector and converts it to
 * longitude and geodetic latitude. The two switches over the face must stay exact inverses of each
 * other.
 */
#include "projections/polyhedra/s2.hpp"

#include <algorithm>
#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {

// Quadratic sends -1, 0 and 1 to 0, 0.5 and 1; 0.5 gives 0.5 * sqrt(2.5) = 0.7906. NoConversion
// leaves the range at [-1, 1].
double to_st(S2Transfer f, double w) {
  switch (f) {
    case S2Transfer::Linear: return 0.5 * (w + 1);
    case S2Transfer::Quadratic: return w >= 0 ? 0.5 * std::sqrt(1 + 3 * w) : 1 - 0.5 * std::sqrt(1 - 3 * w);
    case S2Transfer::Tangent: return (std::atan(w) + kQuarterPi) * 0.6366197723675814;
    case S2Transfer::NoConversion: return w;
  }
  return w;
}

double to_uv(S2Transfer f, double w) {
  switch (f) {
    case S2Transfer::Linear: return 2 * w - 1;
    case S2Transfer::Quadratic: return w >= 0.5 ? (4 * w * w - 1) / 3 : (1 - 4 * (1 - w) * (1 - w)) / 3;
    case S2Transfer::Tangent: return std::tan(w * kHalfPi - kQuarterPi);
    case S2Transfer::NoConversion: return w;
  }
  return w;
}

// S2Face puts Top third, so sides are matched by name and not cast by number.
S2Face s2_face(CubeSide side) {
  switch (side) {
    case CubeSide::Front: return S2Face::Front;
    case CubeSide::Right: return S2Face::Right;
    case CubeSide::Back: return S2Face::Back;
    case CubeSide::Left: return S2Face::Left;
    case CubeSide::Top: return S2Face::Top;
    case CubeSide::Bottom: return S2Face::Bottom;
  }
  return S2Face::Front;
}

}  // namespace

std::string S2::fmt() const {
  static const char* const kFaces[] = {"Front", "Right", "Top", "Back", "Left", "Bottom"};
  static const char* const kTransfers[] = {"Linear", "Quadratic", "Tangent", "NoConversion"};
  engine::DebugText t("S2");
  t.raw("face", kFaces[static_cast<int>(face)]).raw("uv_to_st", kTransfers[static_cast<int>(uv_to_st)]);
  shape.fields(t);
  return t.str();
}

OpResult<Coord2> S2::fwd(Coord2 lp) const {
  double phi = shape.geocentric(lp.y);
  double x = std::cos(phi) * std::cos(lp.x), y = std::cos(phi) * std::sin(lp.x), z = std::sin(phi);
  double u, v;
  // A direction and its opposite give the same quotients, so the result is meaningful only for
  // points on the chosen face's side of the globe.
  switch (face) {
    case S2Face::Front: u = y / x, v = z / x; break;
    case S2Face::Right: u = -x / y, v = z / y; break;
    case S2Face::Top: u = -x / z, v = -y / z; break;
    case S2Face::Back: u = z / x, v = y / x; break;
    case S2Face::Left: u = z / y, v = -x / y; break;
    default: u = -y / z, v = -x / z; break;
  }
  return Coord2{to_st(uv_to_st, u), to_st(uv_to_st, v)};
}

OpResult<Coord2> S2::inv(Coord2 st) const {
  double u = to_uv(uv_to_st, st.x), v = to_uv(uv_to_st, st.y);
  // k is the unit vector's component along the face's axis, since the other two are u and v times
  // it.
  double k = 1 / std::sqrt(v * v + (u * u + 1));
  double uu = u * k, vv = v * k;
  double x, y, z;
  switch (face) {
    case S2Face::Front: x = k, y = uu, z = vv; break;
    case S2Face::Right: x = -uu, y = k, z = vv; break;
    case S2Face::Top: x = -uu, y = -vv, z = k; break;
    case S2Face::Back: x = -k, y = -vv, z = -uu; break;
    case S2Face::Left: x = vv, y = -k, z = -uu; break;
    default: x = vv, y = uu, z = -k; break;
  }
  double phi = std::asin(z);
  // On the axis longitude is taken as 0. A negative zero in y is replaced because atan2(-0.0, -1)
  // is -pi: the centre of Back thus comes out at +pi.
  double lam = x == 0 && y == 0 ? 0.0 : std::atan2(y == 0 ? 0.0 : y, x);
  if (shape.has_ellipsoid) {
    double tp = std::tan(phi);
    double xa = shape.b / std::sqrt(tp * tp + shape.one_minus_f_squared);
    // On the equator xa equals a, and rounding could leave h slightly below zero.
    double h = shape.a_squared - xa * xa;
    double g = std::atan(std::sqrt(std::max(h, 0.0)) / (xa * shape.one_minus_f));
    phi = phi < 0 ? -g : g;
  }
  return Coord2{lam, phi};
}

OpResult<engine::OperationSetup> s2_setup(const engine::ProjectionContext& ctx) {
  double lam0 = ctx.params.get_angle("lon_0").value_or(0.0);
  S2Transfer transfer = S2Transfer::Quadratic;
  if (auto text = ctx.params.get_str("UVtoST"); text && !text->empty()) {
    if (*text == "linear") transfer = S2Transfer::Linear;
    else if (*text == "quadratic") transfer = S2Transfer::Quadratic;
    else if (*text == "tangent") transfer = S2Transfer::Tangent;
    else if (*text == "none") transfer = S2Transfer::NoConversion;
    else return illegal_value();
  }
  engine::OperationSetup setup =
      boxed(S2{s2_face(cube_side(ctx.phi0, lam0)), transfer, CubeShape::of(ctx.ellipsoid)});
  // lon_0 serves only to pick the face; fwd and inv work with longitudes on the globe itself, so
  // no central meridian may be taken off.
  setup.lam0 = 0;
  setup.right = engine::IoUnits::Projected;
  return setup;
}

}  // namespace meridra::projections

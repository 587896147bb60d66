#include "engine/core/pj.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/angles.hpp"

namespace meridra::engine {

namespace {
constexpr double kInf = HUGE_VAL;

Coord4 all_infinite() { return Coord4{kInf, kInf, kInf, kInf}; }

bool has_plus_infinity(const Coord4& c) { return c.x == kInf || c.y == kInf || c.z == kInf; }

double wrap_about(double center, double x) { return center + wrap_longitude(x - center); }

// The frames finish the operation's own result object in place: a result holds an error with its texts,
// so building a second one per step costs more than the frame's arithmetic.
OpResult<Coord4> framed_fwd(const Pj& pj, const Coord4& in) {
  if (has_plus_infinity(in)) return all_infinite();
  Coord4 c = in;
  if (pj.left == IoUnits::Radians) {
    if (std::fabs(c.y) - kHalfPi > 1e-12 || std::fabs(c.x) > 10) {
      return common::Err{OpError(OpErrorKind::InvalidCoord)};
    }
    c.y = std::clamp(c.y, -kHalfPi, kHalfPi);
    if (pj.geoc && pj.ellipsoid.es != 0 && std::fabs(c.y) < 1.5707963257948965) {
      c.y = std::atan(std::tan(c.y) * pj.ellipsoid.rone_es);
    }
    if (pj.over) {
      c.x = c.x - pj.from_greenwich - pj.lam0;
    } else {
      c.x = wrap_longitude(wrap_longitude(c.x) - pj.from_greenwich - pj.lam0);
    }
  }
  OpResult<Coord4> res = pj.operation->fwd4d(c);
  if (!res.ok()) return res;
  Coord4& r = *res;
  switch (pj.right) {
    case IoUnits::Classic:
      r.x = pj.fr_meter * (pj.x0 + pj.ellipsoid.a * r.x);
      r.y = pj.fr_meter * (pj.y0 + pj.ellipsoid.a * r.y);
      r.z = (pj.z0 + r.z) * pj.vfr_meter;
      break;
    case IoUnits::Projected:
      r.x = pj.fr_meter * (pj.x0 + r.x);
      r.y = pj.fr_meter * (pj.y0 + r.y);
      r.z = (pj.z0 + r.z) * pj.vfr_meter;
      break;
    case IoUnits::Cartesian:
      r.x *= pj.fr_meter;
      r.y *= pj.fr_meter;
      r.z *= pj.fr_meter;
      break;
    case IoUnits::Radians:
      r.z = (pj.z0 + r.z) * pj.vfr_meter;
      if (pj.lon_wrap_center) {
        r.x = wrap_about(*pj.lon_wrap_center, r.x);
      } else if (!pj.over) {
        r.x = wrap_longitude(r.x);
      }
      break;
    case IoUnits::Whatever:
    case IoUnits::Degrees:
      break;
  }
  return res;
}

OpResult<Coord4> framed_inv(const Pj& pj, const Coord4& in) {
  if (has_plus_infinity(in)) return all_infinite();
  Coord4 c = in;
  switch (pj.right) {
    case IoUnits::Classic:
      c.x = (c.x * pj.to_meter - pj.x0) * pj.ellipsoid.ra;
      c.y = (c.y * pj.to_meter - pj.y0) * pj.ellipsoid.ra;
      c.z = c.z * pj.vto_meter - pj.z0;
      break;
    case IoUnits::Projected:
      c.x = c.x * pj.to_meter - pj.x0;
      c.y = c.y * pj.to_meter - pj.y0;
      c.z = c.z * pj.vto_meter - pj.z0;
      break;
    case IoUnits::Cartesian:
      c.x *= pj.to_meter;
      c.y *= pj.to_meter;
      c.z *= pj.to_meter;
      break;
    case IoUnits::Radians:
      c.z = c.z * pj.vto_meter - pj.z0;
      break;
    case IoUnits::Whatever:
    case IoUnits::Degrees:
      break;
  }
  OpResult<Coord4> res = pj.operation->inv4d(c);
  if (!res.ok()) return res;
  Coord4& r = *res;
  if (pj.left == IoUnits::Radians) {
    r.x = r.x + pj.from_greenwich + pj.lam0;
    if (!pj.over) r.x = wrap_longitude(r.x);
    if (pj.geoc && pj.ellipsoid.es != 0 && std::fabs(r.y) < 1.5707963257948965) {
      r.y = std::atan(std::tan(r.y) * pj.ellipsoid.one_es);
    }
  }
  return res;
}

// The operation's forward with the bypass path's longitude wrap.
OpResult<Coord4> bypass_fwd(const Pj& pj, const Coord4& c) {
  OpResult<Coord4> res = pj.operation->fwd4d(c);
  if (res.ok() && pj.lon_wrap_center && pj.right == IoUnits::Radians && std::isfinite(res->x)) {
    res->x = wrap_about(*pj.lon_wrap_center, res->x);
  }
  return res;
}

}  // namespace

OpResult<Coord4> Pj::apply_fwd(const Coord4& c) const {
  if (bypass_prepare_finalize) return inverted ? operation->inv4d(c) : bypass_fwd(*this, c);
  return inverted ? framed_inv(*this, c) : framed_fwd(*this, c);
}

OpResult<Coord4> Pj::apply_inv(const Coord4& c) const {
  if (bypass_prepare_finalize) return inverted ? bypass_fwd(*this, c) : operation->inv4d(c);
  return inverted ? framed_fwd(*this, c) : framed_inv(*this, c);
}

OpResult<Coord4> apply_operation(const Pj& pj, Direction direction, const Coord4& c) {
  switch (direction) {
    case Direction::Identity: return c;
    case Direction::Inverse: return pj.apply_inv(c);
    case Direction::Forward: break;
  }
  return pj.apply_fwd(c);
}

}  // namespace meridra::engine

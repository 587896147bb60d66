#include "engine/core/pj.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/angles.hpp"

namespace meridra::engine {

namespace {
constexpr double kInf = HUGE_VAL;

Coord4 all_infinite() { return Coord4{kInf, kInf, kInf, kInf}; }


double wrap_about(double center, double x) { return center + wrap_longitude(x - center); }

// The frames run over the whole block: a loop that prepares the points for the operation, the
// operation's own loop, and a loop that finishes its results. A point given with a +inf coordinate
// comes out all infinite, as "no result", and takes no further part.
[[gnu::always_inline]] inline bool finish_infinite(CoordBlock& b, std::size_t i) {
  if (!(b.x[i] == kInf || b.y[i] == kInf || b.z[i] == kInf)) return false;
  b.set(i, all_infinite());
  b.state[i] = PointState::Finished;
  return true;
}

void framed_fwd(const Pj& pj, CoordBlock& b) {
  for (std::size_t i = 0; i < b.n; ++i) {
    if (!b.active(i) || finish_infinite(b, i)) continue;
    if (pj.left != IoUnits::Radians) continue;
    double x = b.x[i], y = b.y[i];
    if (std::fabs(y) - kHalfPi > 1e-12 || std::fabs(x) > 10) {
      b.fail(i, OpError(OpErrorKind::InvalidCoord));
      continue;
    }
    y = std::clamp(y, -kHalfPi, kHalfPi);
    if (pj.geoc && pj.ellipsoid.es != 0 && std::fabs(y) < 1.5707963257948965) {
      y = std::atan(std::tan(y) * pj.ellipsoid.rone_es);
    }
    if (pj.over) {
      x = x - pj.from_greenwich - pj.lam0;
    } else {
      x = wrap_longitude(wrap_longitude(x) - pj.from_greenwich - pj.lam0);
    }
    b.x[i] = x;
    b.y[i] = y;
  }
  pj.operation->fwd_block(b);
  const double a = pj.ellipsoid.a;
  const std::size_t n = b.n;
  switch (pj.right) {
    case IoUnits::Classic:
      for (std::size_t i = 0; i < n; ++i) {
        if (!b.active(i)) continue;
        b.x[i] = pj.fr_meter * (pj.x0 + a * b.x[i]);
        b.y[i] = pj.fr_meter * (pj.y0 + a * b.y[i]);
        b.z[i] = (pj.z0 + b.z[i]) * pj.vfr_meter;
      }
      break;
    case IoUnits::Projected:
      for (std::size_t i = 0; i < n; ++i) {
        if (!b.active(i)) continue;
        b.x[i] = pj.fr_meter * (pj.x0 + b.x[i]);
        b.y[i] = pj.fr_meter * (pj.y0 + b.y[i]);
        b.z[i] = (pj.z0 + b.z[i]) * pj.vfr_meter;
      }
      break;
    case IoUnits::Cartesian:
      // Metres stay metres: a product by exactly 1 changes no value, so it is left out.
      if (pj.fr_meter == 1.0) break;
      for (std::size_t i = 0; i < n; ++i) {
        if (!b.active(i)) continue;
        b.x[i] *= pj.fr_meter;
        b.y[i] *= pj.fr_meter;
        b.z[i] *= pj.fr_meter;
      }
      break;
    case IoUnits::Radians:
      for (std::size_t i = 0; i < n; ++i) {
        if (!b.active(i)) continue;
        b.z[i] = (pj.z0 + b.z[i]) * pj.vfr_meter;
        if (pj.lon_wrap_center) {
          b.x[i] = wrap_about(*pj.lon_wrap_center, b.x[i]);
        } else if (!pj.over) {
          b.x[i] = wrap_longitude(b.x[i]);
        }
      }
      break;
    case IoUnits::Whatever:
    case IoUnits::Degrees:
      break;
  }
}

void framed_inv(const Pj& pj, CoordBlock& b) {
  const double ra = pj.ellipsoid.ra;
  for (std::size_t i = 0; i < b.n; ++i) {
    if (!b.active(i) || finish_infinite(b, i)) continue;
    switch (pj.right) {
      case IoUnits::Classic:
        b.x[i] = (b.x[i] * pj.to_meter - pj.x0) * ra;
        b.y[i] = (b.y[i] * pj.to_meter - pj.y0) * ra;
        b.z[i] = b.z[i] * pj.vto_meter - pj.z0;
        break;
      case IoUnits::Projected:
        b.x[i] = b.x[i] * pj.to_meter - pj.x0;
        b.y[i] = b.y[i] * pj.to_meter - pj.y0;
        b.z[i] = b.z[i] * pj.vto_meter - pj.z0;
        break;
      case IoUnits::Cartesian:
        if (pj.to_meter == 1.0) break;
        b.x[i] *= pj.to_meter;
        b.y[i] *= pj.to_meter;
        b.z[i] *= pj.to_meter;
        break;
      case IoUnits::Radians:
        b.z[i] = b.z[i] * pj.vto_meter - pj.z0;
        break;
      case IoUnits::Whatever:
      case IoUnits::Degrees:
        break;
    }
  }
  pj.operation->inv_block(b);
  if (pj.left != IoUnits::Radians) return;
  for (std::size_t i = 0; i < b.n; ++i) {
    if (!b.active(i)) continue;
    double x = b.x[i] + pj.from_greenwich + pj.lam0;
    if (!pj.over) x = wrap_longitude(x);
    b.x[i] = x;
    if (pj.geoc && pj.ellipsoid.es != 0 && std::fabs(b.y[i]) < 1.5707963257948965) {
      b.y[i] = std::atan(std::tan(b.y[i]) * pj.ellipsoid.one_es);
    }
  }
}

// The operation's forward with the bypass path's longitude wrap.
void bypass_fwd(const Pj& pj, CoordBlock& b) {
  pj.operation->fwd_block(b);
  if (!pj.lon_wrap_center || pj.right != IoUnits::Radians) return;
  for (std::size_t i = 0; i < b.n; ++i) {
    if (b.active(i) && std::isfinite(b.x[i])) b.x[i] = wrap_about(*pj.lon_wrap_center, b.x[i]);
  }
}

}  // namespace

void Pj::apply_fwd_block(CoordBlock& b) const {
  if (bypass_prepare_finalize) return inverted ? operation->inv_block(b) : bypass_fwd(*this, b);
  return inverted ? framed_inv(*this, b) : framed_fwd(*this, b);
}

void Pj::apply_inv_block(CoordBlock& b) const {
  if (bypass_prepare_finalize) return inverted ? bypass_fwd(*this, b) : operation->inv_block(b);
  return inverted ? framed_fwd(*this, b) : framed_inv(*this, b);
}

OpResult<Coord4> Pj::apply_fwd(const Coord4& c) const {
  SinglePoint p(c);
  apply_fwd_block(p.block());
  return std::move(p).result();
}

OpResult<Coord4> Pj::apply_inv(const Coord4& c) const {
  SinglePoint p(c);
  apply_inv_block(p.block());
  return std::move(p).result();
}

OpResult<Coord4> apply_operation(const Pj& pj, Direction direction, const Coord4& c) {
  switch (direction) {
    case Direction::Identity: return c;
    case Direction::Inverse: return pj.apply_inv(c);
    case Direction::Forward: break;
  }
  return pj.apply_fwd(c);
}

void apply_operation_block(const Pj& pj, Direction direction, CoordBlock& b) {
  switch (direction) {
    case Direction::Identity: return;
    case Direction::Inverse: return pj.apply_inv_block(b);
    case Direction::Forward: break;
  }
  pj.apply_fwd_block(b);
}

}  // namespace meridra::engine

#include "engine/core/pj.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/angles.hpp"

namespace meridra::engine {

namespace {
constexpr double kInf = HUGE_VAL;

double wrap_about(double center, double x) { return center + wrap_longitude(x - center); }

// The step frames, one point at a time: what the block road runs in its loops and the point road runs
// once, so both give the same bits. A point given with a +inf coordinate comes out all infinite, as "no
// result", and takes no further part.
enum class Entry { Run, Finished, Failed };

[[gnu::always_inline]] inline bool finish_infinite(double& x, double& y, double& z, double& t) {
  if (!(x == kInf || y == kInf || z == kInf)) return false;
  x = y = z = t = kInf;
  return true;
}

// Geographic input: the latitude checked and clamped, the longitude taken about the central meridian.
[[gnu::always_inline]] inline Entry enter_fwd(const Pj& pj, double& x, double& y, double& z, double& t) {
  if (finish_infinite(x, y, z, t)) return Entry::Finished;
  if (pj.left != IoUnits::Radians) return Entry::Run;
  if (std::fabs(y) - kHalfPi > 1e-12 || std::fabs(x) > 10) return Entry::Failed;
  y = std::clamp(y, -kHalfPi, kHalfPi);
  if (pj.geoc && pj.ellipsoid.es != 0 && std::fabs(y) < 1.5707963257948965) {
    y = std::atan(std::tan(y) * pj.ellipsoid.rone_es);
  }
  if (pj.over) {
    x = x - pj.from_greenwich - pj.lam0;
  } else {
    x = wrap_longitude(wrap_longitude(x) - pj.from_greenwich - pj.lam0);
  }
  return Entry::Run;
}

template <IoUnits R>
[[gnu::always_inline]] inline void leave_fwd(const Pj& pj, double& x, double& y, double& z) {
  if constexpr (R == IoUnits::Classic) {
    const double a = pj.ellipsoid.a;
    x = pj.fr_meter * (pj.x0 + a * x);
    y = pj.fr_meter * (pj.y0 + a * y);
    z = (pj.z0 + z) * pj.vfr_meter;
  } else if constexpr (R == IoUnits::Projected) {
    x = pj.fr_meter * (pj.x0 + x);
    y = pj.fr_meter * (pj.y0 + y);
    z = (pj.z0 + z) * pj.vfr_meter;
  } else if constexpr (R == IoUnits::Cartesian) {
    x *= pj.fr_meter;
    y *= pj.fr_meter;
    z *= pj.fr_meter;
  } else if constexpr (R == IoUnits::Radians) {
    z = (pj.z0 + z) * pj.vfr_meter;
    if (pj.lon_wrap_center) {
      x = wrap_about(*pj.lon_wrap_center, x);
    } else if (!pj.over) {
      x = wrap_longitude(x);
    }
  }
}

template <IoUnits R>
[[gnu::always_inline]] inline Entry enter_inv(const Pj& pj, double& x, double& y, double& z, double& t) {
  if (finish_infinite(x, y, z, t)) return Entry::Finished;
  if constexpr (R == IoUnits::Classic) {
    const double ra = pj.ellipsoid.ra;
    x = (x * pj.to_meter - pj.x0) * ra;
    y = (y * pj.to_meter - pj.y0) * ra;
    z = z * pj.vto_meter - pj.z0;
  } else if constexpr (R == IoUnits::Projected) {
    x = x * pj.to_meter - pj.x0;
    y = y * pj.to_meter - pj.y0;
    z = z * pj.vto_meter - pj.z0;
  } else if constexpr (R == IoUnits::Cartesian) {
    x *= pj.to_meter;
    y *= pj.to_meter;
    z *= pj.to_meter;
  } else if constexpr (R == IoUnits::Radians) {
    z = z * pj.vto_meter - pj.z0;
  }
  return Entry::Run;
}

[[gnu::always_inline]] inline void leave_inv(const Pj& pj, double& x, double& y) {
  x = x + pj.from_greenwich + pj.lam0;
  if (!pj.over) x = wrap_longitude(x);
  if (pj.geoc && pj.ellipsoid.es != 0 && std::fabs(y) < 1.5707963257948965) {
    y = std::atan(std::tan(y) * pj.ellipsoid.one_es);
  }
}

// Runs f.template operator()<R>() for the unit kind u, so that the loops are compiled once per kind.
template <class F>
[[gnu::always_inline]] inline void on_units(IoUnits u, F&& f) {
  switch (u) {
    case IoUnits::Classic: return f.template operator()<IoUnits::Classic>();
    case IoUnits::Projected: return f.template operator()<IoUnits::Projected>();
    case IoUnits::Cartesian: return f.template operator()<IoUnits::Cartesian>();
    case IoUnits::Radians: return f.template operator()<IoUnits::Radians>();
    case IoUnits::Whatever:
    case IoUnits::Degrees: return f.template operator()<IoUnits::Whatever>();
  }
}

OpError invalid_coord() { return OpError(OpErrorKind::InvalidCoord); }

// The frames over the whole block: a loop that prepares the points for the operation, the operation's
// own loop, and a loop that finishes its results.
void framed_fwd(const Pj& pj, CoordBlock& b) {
  for (std::size_t i = 0; i < b.n; ++i) {
    if (!b.active(i)) continue;
    switch (enter_fwd(pj, b.x[i], b.y[i], b.z[i], b.t[i])) {
      case Entry::Run: break;
      case Entry::Finished: b.state[i] = PointState::Finished; break;
      case Entry::Failed: b.fail(i, invalid_coord()); break;
    }
  }
  pj.operation->fwd_block(b);
  // Metres stay metres: a product by exactly 1 changes no value, so that loop is left out.
  if (pj.right == IoUnits::Cartesian && pj.fr_meter == 1.0) return;
  on_units(pj.right, [&]<IoUnits R>() {
    if constexpr (R != IoUnits::Whatever) {
      for (std::size_t i = 0; i < b.n; ++i) {
        if (b.active(i)) leave_fwd<R>(pj, b.x[i], b.y[i], b.z[i]);
      }
    }
  });
}

void framed_inv(const Pj& pj, CoordBlock& b) {
  on_units(pj.right, [&]<IoUnits R>() {
    for (std::size_t i = 0; i < b.n; ++i) {
      if (b.active(i) && enter_inv<R>(pj, b.x[i], b.y[i], b.z[i], b.t[i]) == Entry::Finished) {
        b.state[i] = PointState::Finished;
      }
    }
  });
  pj.operation->inv_block(b);
  if (pj.left != IoUnits::Radians) return;
  for (std::size_t i = 0; i < b.n; ++i) {
    if (b.active(i)) leave_inv(pj, b.x[i], b.y[i]);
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

// The same three roads for one point. A framed step never holds a pipeline (pipelines are bypassed), so
// its operation finishes no point of its own: what it returns goes on through the frame, as in the loop.
OpResult<Coord4> framed_fwd_point(const Pj& pj, Coord4 c) {
  switch (enter_fwd(pj, c.x, c.y, c.z, c.t)) {
    case Entry::Run: break;
    case Entry::Finished: return c;
    case Entry::Failed: return common::Err{invalid_coord()};
  }
  MERIDRA_TRY(c, pj.operation->fwd4d(c));
  on_units(pj.right, [&]<IoUnits R>() {
    if constexpr (R != IoUnits::Whatever) leave_fwd<R>(pj, c.x, c.y, c.z);
  });
  return c;
}

OpResult<Coord4> framed_inv_point(const Pj& pj, Coord4 c) {
  Entry entry = Entry::Run;
  on_units(pj.right, [&]<IoUnits R>() { entry = enter_inv<R>(pj, c.x, c.y, c.z, c.t); });
  if (entry == Entry::Finished) return c;
  MERIDRA_TRY(c, pj.operation->inv4d(c));
  if (pj.left == IoUnits::Radians) leave_inv(pj, c.x, c.y);
  return c;
}

OpResult<Coord4> bypass_fwd_point(const Pj& pj, const Coord4& in) {
  MERIDRA_TRY(Coord4 c, pj.operation->fwd4d(in));
  if (pj.lon_wrap_center && pj.right == IoUnits::Radians && std::isfinite(c.x)) {
    c.x = wrap_about(*pj.lon_wrap_center, c.x);
  }
  return c;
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
  if (bypass_prepare_finalize) return inverted ? operation->inv4d(c) : bypass_fwd_point(*this, c);
  return inverted ? framed_inv_point(*this, c) : framed_fwd_point(*this, c);
}

OpResult<Coord4> Pj::apply_inv(const Coord4& c) const {
  if (bypass_prepare_finalize) return inverted ? bypass_fwd_point(*this, c) : operation->inv4d(c);
  return inverted ? framed_fwd_point(*this, c) : framed_inv_point(*this, c);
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

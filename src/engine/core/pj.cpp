#include "engine/core/pj.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/angles.hpp"

namespace meridra::engine {

namespace {
constexpr double kInf = HUGE_VAL;

double wrap_about(double center, double x) { return center + wrap_longitude(x - center); }

// The numbers of a step's frames, copied out of the Pj: the loops store doubles, which the compiler must
// otherwise assume may change the Pj's own, and would read them again for every point.
struct Frame {
  double a, ra, x0, y0, z0;
  double fr_meter, to_meter, vfr_meter, vto_meter;
  double from_greenwich, lam0;
  double es, one_es, rone_es;
  double wrap_center;
  bool has_wrap_center, over, geoc;
  IoUnits left, right;

  explicit Frame(const Pj& pj)
      : a(pj.ellipsoid.a), ra(pj.ellipsoid.ra), x0(pj.x0), y0(pj.y0), z0(pj.z0), fr_meter(pj.fr_meter),
        to_meter(pj.to_meter), vfr_meter(pj.vfr_meter), vto_meter(pj.vto_meter), from_greenwich(pj.from_greenwich),
        lam0(pj.lam0), es(pj.ellipsoid.es), one_es(pj.ellipsoid.one_es), rone_es(pj.ellipsoid.rone_es),
        wrap_center(pj.lon_wrap_center.value_or(0.0)), has_wrap_center(pj.lon_wrap_center.has_value()),
        over(pj.over), geoc(pj.geoc), left(pj.left), right(pj.right) {}
};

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
[[gnu::always_inline]] inline Entry enter_fwd(const Frame& f, double& x, double& y, double& z, double& t) {
  if (finish_infinite(x, y, z, t)) return Entry::Finished;
  if (f.left != IoUnits::Radians) return Entry::Run;
  if (std::fabs(y) - kHalfPi > 1e-12 || std::fabs(x) > 10) return Entry::Failed;
  y = std::clamp(y, -kHalfPi, kHalfPi);
  if (f.geoc && f.es != 0 && std::fabs(y) < 1.5707963257948965) y = std::atan(std::tan(y) * f.rone_es);
  if (f.over) {
    x = x - f.from_greenwich - f.lam0;
  } else {
    x = wrap_longitude(wrap_longitude(x) - f.from_greenwich - f.lam0);
  }
  return Entry::Run;
}

template <IoUnits R>
[[gnu::always_inline]] inline void leave_fwd(const Frame& f, double& x, double& y, double& z) {
  if constexpr (R == IoUnits::Classic) {
    x = f.fr_meter * (f.x0 + f.a * x);
    y = f.fr_meter * (f.y0 + f.a * y);
    z = (f.z0 + z) * f.vfr_meter;
  } else if constexpr (R == IoUnits::Projected) {
    x = f.fr_meter * (f.x0 + x);
    y = f.fr_meter * (f.y0 + y);
    z = (f.z0 + z) * f.vfr_meter;
  } else if constexpr (R == IoUnits::Cartesian) {
    x *= f.fr_meter;
    y *= f.fr_meter;
    z *= f.fr_meter;
  } else if constexpr (R == IoUnits::Radians) {
    z = (f.z0 + z) * f.vfr_meter;
    if (f.has_wrap_center) {
      x = wrap_about(f.wrap_center, x);
    } else if (!f.over) {
      x = wrap_longitude(x);
    }
  }
}

template <IoUnits R>
[[gnu::always_inline]] inline Entry enter_inv(const Frame& f, double& x, double& y, double& z, double& t) {
  if (finish_infinite(x, y, z, t)) return Entry::Finished;
  if constexpr (R == IoUnits::Classic) {
    x = (x * f.to_meter - f.x0) * f.ra;
    y = (y * f.to_meter - f.y0) * f.ra;
    z = z * f.vto_meter - f.z0;
  } else if constexpr (R == IoUnits::Projected) {
    x = x * f.to_meter - f.x0;
    y = y * f.to_meter - f.y0;
    z = z * f.vto_meter - f.z0;
  } else if constexpr (R == IoUnits::Cartesian) {
    x *= f.to_meter;
    y *= f.to_meter;
    z *= f.to_meter;
  } else if constexpr (R == IoUnits::Radians) {
    z = z * f.vto_meter - f.z0;
  }
  return Entry::Run;
}

[[gnu::always_inline]] inline void leave_inv(const Frame& f, double& x, double& y) {
  x = x + f.from_greenwich + f.lam0;
  if (!f.over) x = wrap_longitude(x);
  if (f.geoc && f.es != 0 && std::fabs(y) < 1.5707963257948965) y = std::atan(std::tan(y) * f.one_es);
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

// A block's arrays as local pointers, which the stores of the loops cannot change (through the block
// they would be read again after every store of a point state).
struct Arrays {
  double* x;
  double* y;
  double* z;
  double* t;
  PointState* state;
  std::size_t n;
  explicit Arrays(const CoordBlock& b) : x(b.x), y(b.y), z(b.z), t(b.t), state(b.state), n(b.n) {}
  bool active(std::size_t i) const { return state[i] == PointState::Active; }
};

OpError invalid_coord() { return OpError(OpErrorKind::InvalidCoord); }

// The frames over the whole block: a loop that prepares the points for the operation, the operation's
// own loop, and a loop that finishes its results.
void framed_fwd(const Pj& pj, CoordBlock& b) {
  const Frame f(pj);
  {
    const Arrays a(b);
    for (std::size_t i = 0; i < a.n; ++i) {
      if (!a.active(i)) continue;
      switch (enter_fwd(f, a.x[i], a.y[i], a.z[i], a.t[i])) {
        case Entry::Run: break;
        case Entry::Finished: a.state[i] = PointState::Finished; break;
        case Entry::Failed: b.fail(i, invalid_coord()); break;
      }
    }
  }
  pj.operation->fwd_block(b);
  // Metres stay metres: a product by exactly 1 changes no value, so that loop is left out.
  if (f.right == IoUnits::Cartesian && f.fr_meter == 1.0) return;
  const Arrays a(b);
  on_units(f.right, [&]<IoUnits R>() {
    if constexpr (R != IoUnits::Whatever) {
      for (std::size_t i = 0; i < a.n; ++i) {
        if (a.active(i)) leave_fwd<R>(f, a.x[i], a.y[i], a.z[i]);
      }
    }
  });
}

void framed_inv(const Pj& pj, CoordBlock& b) {
  const Frame f(pj);
  const Arrays a(b);
  on_units(f.right, [&]<IoUnits R>() {
    for (std::size_t i = 0; i < a.n; ++i) {
      if (a.active(i) && enter_inv<R>(f, a.x[i], a.y[i], a.z[i], a.t[i]) == Entry::Finished) {
        a.state[i] = PointState::Finished;
      }
    }
  });
  pj.operation->inv_block(b);
  if (f.left != IoUnits::Radians) return;
  for (std::size_t i = 0; i < a.n; ++i) {
    if (a.active(i)) leave_inv(f, a.x[i], a.y[i]);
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
  const Frame f(pj);
  switch (enter_fwd(f, c.x, c.y, c.z, c.t)) {
    case Entry::Run: break;
    case Entry::Finished: return c;
    case Entry::Failed: return common::Err{invalid_coord()};
  }
  MERIDRA_TRY(c, pj.operation->fwd4d(c));
  on_units(f.right, [&]<IoUnits R>() {
    if constexpr (R != IoUnits::Whatever) leave_fwd<R>(f, c.x, c.y, c.z);
  });
  return c;
}

OpResult<Coord4> framed_inv_point(const Pj& pj, Coord4 c) {
  const Frame f(pj);
  Entry entry = Entry::Run;
  on_units(f.right, [&]<IoUnits R>() { entry = enter_inv<R>(f, c.x, c.y, c.z, c.t); });
  if (entry == Entry::Finished) return c;
  MERIDRA_TRY(c, pj.operation->inv4d(c));
  if (f.left == IoUnits::Radians) leave_inv(f, c.x, c.y);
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

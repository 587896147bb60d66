/*
 * Turns longitude and latitude into two angles and two signs, sends them through square_args and
 * the elliptic integral to get x and y, then rotates, folds or scrolls the result as the mode and
 * shape ask. adams_setup validates the parameters and fixes them in an immutable Adams. The
 * inverse has no formula of its own: it picks a starting point from the position in the plane and
 * lets Newton iterate on fwd, so a change to fwd changes inv as well and may call for other
 * starting points.
 */
#include "projections/adams.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/debug_text.hpp"
#include "engine/core/series/aatrig.hpp"
#include "projections/projection_support.hpp"
#include "projections/square_map.hpp"

namespace meridra::projections {

using engine::aacos;
using engine::aasin;
using engine::Coord2;
using engine::OpResult;

namespace {

constexpr double kR = 0.7071067811865476;  // 1/sqrt 2
constexpr double kS = 1.8540746773013719;  // K(1/2)
constexpr double kTwoS = 3.7081493546027438;
constexpr double kFourS = 7.4162987092054875;
// Slack in radians at hemisphere edges and poles, so that rounding does not push a point on the
// edge out of the domain.
constexpr double kT = 1e-9;

const char* shape_name(PeirceShape s) {
  switch (s) {
    case PeirceShape::Diamond: return "Diamond";
    case PeirceShape::Square: return "Square";
    case PeirceShape::NHemisphere: return "NHemisphere";
    case PeirceShape::SHemisphere: return "SHemisphere";
    case PeirceShape::Horizontal: return "Horizontal";
    case PeirceShape::Vertical: return "Vertical";
  }
  return "Diamond";
}

// Turns counterclockwise by 45 degrees: the corner (S, S) goes to about (0, 2.6221).
Coord2 rotate45(double x, double y) { return Coord2{(x - y) * kR, (x + y) * kR}; }

// Folds x into [-2S, 2S) after a scroll of `scroll` times the full width 4S.
double scroll_wrap(double x, double scroll) {
  // Without a scroll nothing is folded, so a point at exactly 2S stays on the right edge instead
  // of jumping to the left one.
  if (scroll == 0) return x;
  x += scroll * kFourS;
  // One fold is enough because adams_setup keeps the scroll within one full width. For x = S and
  // scroll 0.5, S + 2S = 3S folds to -S.
  if (x >= kTwoS) x -= kFourS;
  if (x < -kTwoS) x += kFourS;
  return x;
}

}  // namespace

std::string Adams::fmt() const {
  std::string mode;
  switch (mode_) {
    case AdamsMode::Guyou: mode = "Guyou"; break;
    case AdamsMode::PeirceQ:
      mode = engine::DebugText("PeirceQ")
                 .raw("shape", shape_name(shape_))
                 .field("scrollx", scrollx_)
                 .field("scrolly", scrolly_)
                 .str();
      break;
    case AdamsMode::AdamsHemi: mode = "AdamsHemi"; break;
    case AdamsMode::AdamsWs1: mode = "AdamsWs1"; break;
    case AdamsMode::AdamsWs2: mode = "AdamsWs2"; break;
  }
  return engine::DebugText("Adams").raw("mode", mode).str();
}

bool Adams::has_inverse() const {
  return mode_ == AdamsMode::AdamsWs2 ||
         (mode_ == AdamsMode::PeirceQ && (shape_ == PeirceShape::Diamond || shape_ == PeirceShape::Square));
}

OpResult<Coord2> Adams::fwd(Coord2 lp) const {
  const double lam = lp.x, phi = lp.y;
  double a = 0, b = 0;
  // Signs of x and y before any rotation or folding. They are applied to the arguments of the
  // elliptic integral, which is an odd function, so negating the argument negates the coordinate.
  bool sm = false, sn = false;
  switch (mode_) {
    case AdamsMode::Guyou:
      if (std::fabs(lam) - kT > kHalfPi) return outside_domain();
      // Longitude has no meaning at a pole, so each pole is one fixed point on the central
      // meridian.
      if (std::fabs(std::fabs(phi) - kHalfPi) < kT) return Coord2{0, phi < 0 ? -1.85407 : 1.85407};
      a = aacos((std::cos(phi) * std::sin(lam) - std::sin(phi)) * kR);
      b = aacos((std::cos(phi) * std::sin(lam) + std::sin(phi)) * kR);
      sm = lam < 0;
      sn = phi < 0;
      break;
    case AdamsMode::PeirceQ:
      // The equator belongs to the northern shape: phi = 0 passes there and is refused by the
      // southern one.
      if ((shape_ == PeirceShape::NHemisphere && phi < -kT) || (shape_ == PeirceShape::SHemisphere && phi > -kT)) {
        return outside_domain();
      }
      // Since sin lam + cos lam = sqrt 2 * sin(lam + pi/4), the factor kR leaves cos phi * sin(lam
      // + pi/4), within +-1; b has lam - pi/4 likewise. Latitude enters only through its cosine,
      // so a southern point gets the values of its northern mirror image and has to be folded out
      // afterwards.
      a = aacos(std::cos(phi) * (std::sin(lam) + std::cos(lam)) * kR);
      b = aacos(std::cos(phi) * (std::sin(lam) - std::cos(lam)) * kR);
      sm = std::sin(lam) < 0;
      sn = std::cos(lam) > 0;
      break;
    case AdamsMode::AdamsHemi: {
      if (std::fabs(lam) - kT > kHalfPi) return outside_domain();
      double s = std::sin(phi), w = std::cos(phi) * std::sin(lam);
      // The signs are taken across the diagonals s = -w and s = w rather than the axes, to suit
      // the 45 degree turn at the end.
      sm = s + w < 0;
      sn = s - w < 0;
      a = aacos(w);
      b = kHalfPi - phi;
      break;
    }
    case AdamsMode::AdamsWs1: {
      // Squeezes the whole world into a hemisphere: lam is halved and tan(phi/2), which runs from
      // -1 to 1, serves as the sine of a new latitude. Latitude 60 gives 0.577, a new latitude of
      // about 35.3 degrees. The Guyou formulas then apply unchanged.
      double s = std::tan(0.5 * phi), w = std::cos(aasin(s)) * std::sin(0.5 * lam);
      a = aacos((w - s) * kR);
      b = aacos((w + s) * kR);
      sm = lam < 0;
      sn = phi < 0;
      break;
    }
    case AdamsMode::AdamsWs2: {
      // The same squeeze as for AdamsWs1, followed by the formulas of AdamsHemi, whose b is
      // likewise the arc cosine of the sine of latitude.
      double s = std::tan(0.5 * phi), w = std::cos(aasin(s)) * std::sin(0.5 * lam);
      sm = s + w < 0;
      sn = s - w < 0;
      a = aacos(w);
      b = aacos(s);
      break;
    }
  }
  SquareArgs mn = square_args(a, b);
  double x = ellint_f_half(sm ? -mn.m : mn.m);
  double y = ellint_f_half(sn ? -mn.n : mn.n);

  switch (mode_) {
    case AdamsMode::AdamsHemi:
    case AdamsMode::AdamsWs2: return rotate45(x, y);
    case AdamsMode::PeirceQ:
      if (shape_ == PeirceShape::Diamond || shape_ == PeirceShape::Square) {
        // Each case mirrors the point across the side of the northern square, at +-S, that its
        // longitudes face. Around lam = 0, y = -1.2 becomes -3.7081 + 1.2 = -2.5081. The quarter
        // around 180 degrees is split by the range of lam and so takes both the first and the last
        // case.
        if (phi < 0) {
          // The southern hemisphere folds into the triangle of its longitude.
          if (lam < -0.75 * kPi) y = kTwoS - y;
          else if (lam < -0.25 * kPi) x = -kTwoS - x;
          else if (lam < 0.25 * kPi) y = -kTwoS - y;
          else if (lam < 0.75 * kPi) x = kTwoS - x;
          else y = kTwoS - y;
        }
        if (shape_ == PeirceShape::Square) return rotate45(x, y);
      } else if (shape_ == PeirceShape::Horizontal) {
        // The south is mirrored across x = S, then the pair is centred: x = 0 ends at -S for the
        // north and at S for the south.
        if (phi < 0) x = kTwoS - x;
        x = scroll_wrap(x - kS, scrollx_);
      } else if (shape_ == PeirceShape::Vertical) {
        if (phi < 0) y = kTwoS - y;
        y = scroll_wrap(y - kS, scrolly_);
      }
      return Coord2{x, y};
    default: return Coord2{x, y};
  }
}

OpResult<Coord2> Adams::inv(Coord2 xy) const {
  // Past this test only AdamsWs2 and the diamond and square shapes remain, which the final else
  // below relies on.
  if (!has_inverse()) return op_error(engine::OpErrorKind::NoInverseOp);
  const double x = xy.x, y = xy.y;
  double lam = 0, phi = 0;
  if (mode_ == AdamsMode::AdamsWs2) {
    // The guess takes y as proportional to phi and x as proportional to lam * cos phi. The clamps
    // keep a point beyond the map's edge within valid angles, and at a pole lam is set to 0
    // instead of dividing by a vanishing cosine.
    phi = std::clamp(y / 2.62181347, -1.0, 1.0) * kHalfPi;
    lam = std::fabs(phi) < kHalfPi ? std::clamp(x / 2.6220576 / std::cos(phi), -1.0, 1.0) * kPi : 0.0;
  } else if (shape_ == PeirceShape::Diamond) {
    const double big = 1.855074677301372;
    // big lies just above S, so a point beyond the northern square starts at 45 degrees south and
    // any other on the equator. The branches then choose the longitude by quadrant, with points on
    // the axes treated separately.
    double p = (std::fabs(x) > big || std::fabs(y) > big) ? -0.25 * kPi : 0.0;
    if (x < 0) {
      lam = y >= 0 ? -0.75 * kPi : -0.25 * kPi;
      phi = p;
    } else if (y > 0) {
      lam = 0.75 * kPi;
      phi = p;
    } else if (x > 0 && y == 0) {
      lam = kHalfPi;
    } else if (x > 0 && y < 0) {
      lam = 0.25 * kPi;
      phi = p;
    } else if (x == 0 && y < 0) {
      phi = 0.25 * kPi;
    } else if (x == 0 && y == 0) {
      phi = kHalfPi;
    }
  } else {  // Square
    if (x == 0 && y < 0) {
      lam = -0.25 * kPi;
      // On this half axis the northern square ends at sqrt 2 * S, about 2.622; nearer points start
      // at 45 degrees north, farther ones on the equator.
      phi = std::fabs(y) < 2.622057580396 ? 0.25 * kPi : 0.0;
    } else if (x > 0 && std::fabs(y) < 1e-7) {
      lam = 0.25 * kPi;
    } else if (x < 0 && std::fabs(y) < 1e-7) {
      lam = -0.75 * kPi;
      // A straight line in x: 90 degrees at x = 0, the equator at x = -2.62206, and southern
      // latitudes beyond that.
      phi = 0.5990701128138938 * x + kHalfPi;
    } else if (std::fabs(x) < 1e-7 && y > 0) {
      lam = 0.75 * kPi;
    } else if (x < 0) {
      // In the upper left the guess is 0.9 pi or -0.9 pi, on the side of the antimeridian that the
      // diagonal |x| = |y| decides; phi stays 0.
      lam = y < 0 ? -kHalfPi : (std::fabs(y) > std::fabs(x) ? 2.827433388230814 : -2.827433388230814);
    } else if (y > 0) {
      lam = kHalfPi;
    } else {
      lam = 0;
      if (x == 0 && y == 0) phi = kHalfPi;
    }
  }
  return newton_inverse_2d([this](Coord2 c) { return fwd(c); }, xy, Coord2{lam, phi}, 15);
}

OpResult<engine::OperationSetup> adams_setup(const engine::ProjectionContext& ctx, AdamsMode mode) {
  PeirceShape shape = PeirceShape::Diamond;
  double scrollx = 0, scrolly = 0;
  if (mode == AdamsMode::PeirceQ) {
    std::string text = ctx.params.get_str("shape").value_or("diamond");
    if (text == "diamond") {
      shape = PeirceShape::Diamond;
    } else if (text == "square") {
      shape = PeirceShape::Square;
    } else if (text == "nhemisphere") {
      shape = PeirceShape::NHemisphere;
    } else if (text == "shemisphere") {
      shape = PeirceShape::SHemisphere;
    } else if (text == "horizontal") {
      shape = PeirceShape::Horizontal;
      // Each scroll is read only for its own shape; given with another shape it has no effect.
      scrollx = ctx.params.get_f64("scrollx").value_or(0.0);
      if (std::fabs(scrollx) > 1) return illegal_value();
    } else if (text == "vertical") {
      shape = PeirceShape::Vertical;
      scrolly = ctx.params.get_f64("scrolly").value_or(0.0);
      if (std::fabs(scrolly) > 1) return illegal_value();
    } else {
      return op_error(engine::OpErrorKind::InvalidOp);
    }
  }
  engine::OperationSetup setup;
  setup.operation = std::make_unique<Adams>(mode, shape, scrollx, scrolly);
  return setup;
}

}  // namespace meridra::projections

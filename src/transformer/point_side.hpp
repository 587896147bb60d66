// How points come and go at one side of a facade. A PointSide is worked out once when the facade is built;
// a SideCall fixes, for one call, what that side does to every point of it: the exchange of the first two
// values (a side given north value first, unless the facade takes every point east first), the values
// turned into the sense and size the operations count in (a longitude counted west, X, Y, Z in kilometres),
// and the scaling of angles between the call's unit and the radians the operations take. Everything is
// inline: it runs on every point.
#pragma once

#include <utility>

#include "engine/core/angles.hpp"

namespace meridra::transformer {

// What every point asks of a side's CRS: whether its first two values are angles (a geographic CRS, or a
// compound led by one), whether they come north value first, and the size of their unit (the degree, or the
// grad of a CRS such as EPSG:4807); and what turns its values into those the operations count (east, north,
// X, Y, Z in metres): -1 for a geographic axis counted west or south, the size in metres of a geocentric
// CRS's unit, 1 otherwise, for the east (or X), north (or Y) and third value in that order.
struct PointSide {
  bool angular = false;
  bool swaps_xy = false;
  double to_radians = engine::kDegToRad;
  double from_radians = engine::kRadToDeg;
  double to_degrees = 1.0;
  double sense[3] = {1.0, 1.0, 1.0};
};

class SideCall {
 public:
  // `always_xy`: the facade takes every point east value first; `radians`: the call gives and takes angles
  // in radians rather than in the side's unit.
  SideCall(const PointSide& side, bool always_xy, bool radians) noexcept
      : exchanges_(!always_xy && side.swaps_xy),
        scales_(side.angular && !radians),
        senses_(side.sense[0] != 1.0 || side.sense[1] != 1.0 || side.sense[2] != 1.0),
        to_radians_(side.to_radians),
        from_radians_(side.from_radians),
        to_degrees_(!side.angular ? 1.0 : radians ? engine::kRadToDeg : side.to_degrees),
        sense_{side.sense[0], side.sense[1], side.sense[2]} {}

  // Exchanges the first two values (or the arrays that hold them) where the call's axis order is not the
  // operations' east-first one; the same exchange serves on the way in and on the way out.
  template <class T>
  void exchange(T& x, T& y) const noexcept {
    if (exchanges_) std::swap(x, y);
  }

  // Values in the east-first order made to count as the operations count them (east, north, up; metres for
  // X, Y, Z), still in the call's angle unit.
  void to_sense(double& x, double& y, double& z) const noexcept {
    if (!senses_) return;
    x *= sense_[0];
    y *= sense_[1];
    z *= sense_[2];
  }

  // The factor from the call's first two values to degrees: 1 where they are not angles.
  double to_degrees() const noexcept { return to_degrees_; }

  // The call's angles in the radians the operations take; values that are not angles stay as they are.
  void to_operation(double& x, double& y) const noexcept {
    if (!scales_) return;
    x *= to_radians_;
    y *= to_radians_;
  }

  // An operation's result back in the call's unit, sense and axis order.
  void from_operation(double& x, double& y, double& z) const noexcept {
    if (scales_) {
      x *= from_radians_;
      y *= from_radians_;
    }
    // Divided, not multiplied by the inverse, so that a value in kilometres comes back as the one given.
    if (senses_) {
      x /= sense_[0];
      y /= sense_[1];
      z /= sense_[2];
    }
    exchange(x, y);
  }

 private:
  bool exchanges_;
  bool scales_;
  bool senses_;
  double to_radians_;
  double from_radians_;
  double to_degrees_;
  double sense_[3];
};

}  // namespace meridra::transformer

// The angle constants and the longitude wrap that every layer shares: pi and its fractions, the
// degree/radian factors, and the reduction of a longitude into [-pi, pi). Constants only and pure
// functions; safe from any thread.
#pragma once

#include <cmath>

namespace meridra::engine {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kQuarterPi = 0.7853981633974483;
// One degree in radians (pi/180) and one radian in degrees (180/pi): the factors every reader and
// writer of degrees uses, so a value in degrees goes to radians and back the same way everywhere.
inline constexpr double kDegToRad = 0.017453292519943295;
inline constexpr double kRadToDeg = 57.29577951308232;
// One arc-minute (pi/10800) and one arc-second (pi/648000) in radians: the units of DMS texts, of Helmert
// rotations, geographic offsets and of the shifts in grid files.
inline constexpr double kArcMinToRad = 0.0002908882086657216;
inline constexpr double kArcSecToRad = 4.84813681109536e-06;

// Longitude normalisation into [-pi, pi): values within pi + 1e-12 are returned unchanged. The common
// in-range case is inline (it runs several times per point); the reduction is out of line.
double reduce_longitude(double v) noexcept;
inline double wrap_longitude(double v) noexcept {
  return std::fabs(v) < 3.141592653590793 ? v : reduce_longitude(v);
}

}  // namespace meridra::engine

// The unit kind of one side of an operation: tells the step frame what to convert around it.
#pragma once

#include <cstdint>

namespace meridra::engine {

enum class IoUnits : std::uint32_t {
  Whatever = 0,   // no conversion; compatible with anything
  Classic = 1,    // planar values in units of the semi-major axis (frame scales by a, adds false origin)
  Projected = 2,  // planar metres (frame adds false origin)
  Cartesian = 3,  // geocentric metres (frame scales by the linear unit)
  Radians = 4,    // geodetic longitude and latitude in radians
  Degrees = 5,    // no conversion by the frame
};

// Where two unit kinds are compared, planar values in units of a count as metres.
constexpr IoUnits comparable_units(IoUnits u) noexcept {
  return u == IoUnits::Classic ? IoUnits::Projected : u;
}

}  // namespace meridra::engine

// The range of the angles a CRS text may state: below 1e15 degrees in magnitude, where a double still tells
// whole degrees apart. An angle beyond it is no angle: written out in full it is too long for the angle
// reader and comes back as another number. The PROJ-string reader and the WKT reader refuse one alike.
// Pure functions.
#pragma once

#include <optional>
#include <string>

#include "crs/crs.hpp"

namespace meridra::crs {

// What a refusal says of such an angle, after its name.
inline constexpr const char* kBeyondAngles = "is no angle: it is 1e15 degrees or more";

// The angle, in radians, is 1e15 degrees or more in magnitude (a NaN is not).
bool beyond_angles(double radians) noexcept;

// The first angle of the CRS beyond that range, named as a WKT text names it ("PRIMEM[\"Paris\"]",
// "PARAMETER[\"Longitude of natural origin\"]"): a prime meridian, an angle among a conversion's parameters,
// in the CRS and every CRS it holds (a base, a component, a bound CRS's source and target). None when every
// angle is within it.
std::optional<std::string> angle_beyond_range(const Crs& crs);

}  // namespace meridra::crs

// The parameters each EPSG conversion method has, by the names the EPSG dataset gives them (its usage of
// parameters by methods), so that a CRS states every value under its own method's parameter: a Hotine
// oblique Mercator (variant B)'s false origin is its "Easting at projection centre", a Lambert 2SP's its
// "Easting at false origin", not the "False easting" of the methods with a natural origin, which other
// readers do not look for under those methods. A constant table; thread-safe.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace meridra::crs {

// The method's parameter names in the dataset's order; empty for a method the table does not hold (a
// method PROJ alone knows, code 0).
std::span<const std::string_view> epsg_method_parameters(std::uint32_t method_code);

}  // namespace meridra::crs

// The engine's built-in ellipsoids as a datum's figure: the keyword ("+ellps=" name) a datum is given for
// its figure, by one rule for every route a CRS is made by (the database's CRS of a code, a WKT text, an
// ESRI .prj), so that a CRS and its text read back name their figure alike. A keyword stands for its
// figure wherever it is written, so a datum is only given the keyword of the figure it is on. Pure
// functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/ellipsoid.hpp"

namespace meridra::crs {

// The engine keyword of a well-known ellipsoid name ("WGS 84" -> "WGS84"), compared lower-cased.
std::optional<std::string> ellipsoid_alias(std::string_view name);

// Whether the figure is the built-in one of that keyword, within the rounding a text gives its numbers:
// the semi-major axes within 0.1 mm and the eccentricities squared within 1e-11. False for a name that is
// no keyword.
bool is_builtin_figure(const engine::Ellipsoid& figure, std::string_view keyword);

// The keyword of the built-in figure the datum's ellipsoid is, given the ellipsoid's name as the datum
// records it: the keyword the name is, or is the alias of, where that is the figure (of the two keywords of
// one figure, "NWL9D" and "WGS66", a name keeps its own); else, for a figure with a name other than
// "unknown", the first keyword of the table whose figure it is, whatever the name ("Clarke 1866",
// "Krassowsky 1940", ESRI's "Clarke_1866"); else none ("Clarke 1880 (RGS)", whose 293.465 is not the
// 293.4663 of "clrk80").
std::optional<std::string> builtin_ellipsoid_keyword(std::string_view name, const engine::Ellipsoid& figure);

}  // namespace meridra::crs

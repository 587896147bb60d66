// An authority identifier ("EPSG", "4326") and the area of use of a CRS. Plain values, absent until a
// reader or the database layer stamps them.
#pragma once

#include <optional>
#include <string>

namespace meridra::crs {

struct Identifier {
  std::string authority;
  std::string code;
  bool operator==(const Identifier&) const = default;
};

// The code of an EPSG identifier; none without one, for another authority and for an empty code.
inline std::optional<std::string> epsg_code_of(const std::optional<Identifier>& id) {
  if (!id.has_value() || id->authority != "EPSG" || id->code.empty()) return std::nullopt;
  return id->code;
}

struct Usage {
  std::optional<std::string> area;
  std::optional<std::string> scope;
  // Bounding box in degrees; east < west crosses the antimeridian.
  double west = 0;
  double south = 0;
  double east = 0;
  double north = 0;
  bool operator==(const Usage&) const = default;
};

}  // namespace meridra::crs

/*
 * Converts between extent boxes and CRS usage records, and reads a CRS's code if its authority is
 * EPSG; another authority's identifier counts as none.
 */
#include "transformer/candidate.hpp"

namespace meridra::transformer {

Box box_of(const crs::Usage& u) noexcept { return Box{u.west, u.south, u.east, u.north}; }

crs::Usage usage_of(const Box& b) {
  crs::Usage u;
  u.west = b.west;
  u.south = b.south;
  u.east = b.east;
  u.north = b.north;
  return u;
}

std::optional<std::string> epsg_code(const crs::Crs& crs) {
  const auto& id = crs.identifier();
  if (id.has_value() && id->authority == "EPSG") return id->code;
  return std::nullopt;
}

}  // namespace meridra::transformer

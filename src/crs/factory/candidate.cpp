/*
 * Reads a CRS's EPSG code, giving none without an identifier or under another authority.
 */
#include "crs/factory/candidate.hpp"

namespace meridra::crs {

std::optional<std::string> epsg_code(const crs::Crs& crs) {
  const auto& id = crs.identifier();
  if (id.has_value() && id->authority == "EPSG") return id->code;
  return std::nullopt;
}

}  // namespace meridra::crs

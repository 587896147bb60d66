#include "crs/database_lookup.hpp"

namespace meridra::crs {

engine::OpResult<Crs> DatabaseLookup::epsg_crs(std::uint32_t code) {
  std::optional<Crs> found = crs_by_code(std::to_string(code));
  if (!found) return common::Err{engine::OpError(engine::OpErrorKind::FileNotFoundOrInvalid)};
  return std::move(*found);
}

engine::OpResult<std::optional<GeoBox>> DatabaseLookup::extent_box(std::string_view /*authority*/,
                                                                 std::string_view /*code*/) {
  return common::Err{engine::OpError(engine::OpErrorKind::Other)};
}

}  // namespace meridra::crs

#include "python/crs_database.hpp"

#include <string>

namespace meridra::python {

engine::OpResult<std::unique_ptr<db::DatabaseLookup>> open_crs_database() {
  return common::Err{engine::OpError(engine::OpErrorKind::Other)};
}

engine::OpResult<crs::Crs> crs_by_epsg_code(std::uint32_t code) {
  MERIDRA_TRY(std::unique_ptr<db::DatabaseLookup> database, open_crs_database());
  std::optional<crs::Crs> found = database->crs_by_code(std::to_string(code));
  if (!found) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
  return std::move(*found);
}

}  // namespace meridra::python

/*
 * Opens a database through the transformer layer's access and resolves EPSG codes in it; a missing
 * opener and an unknown code both fail with kind Other, so a caller cannot tell them apart.
 */
#include "python/crs_database.hpp"

#include <string>

#include "transformer/database_access.hpp"

namespace meridra::python {

engine::OpResult<std::unique_ptr<db::DatabaseLookup>> open_crs_database() {
  const transformer::DatabaseAccess access = transformer::database_access();
  if (!access.open) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
  return access.open();
}

engine::OpResult<crs::Crs> crs_by_epsg_code(std::uint32_t code) {
  MERIDRA_TRY(std::unique_ptr<db::DatabaseLookup> database, open_crs_database());
  std::optional<crs::Crs> found = database->crs_by_code(std::to_string(code));
  if (!found) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
  return std::move(*found);
}

}  // namespace meridra::python

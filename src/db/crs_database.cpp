#include "db/crs_database.hpp"

#include <mutex>
#include <shared_mutex>
#include <string>

namespace meridra::db {
namespace {

std::shared_mutex& access_lock() {
  static std::shared_mutex lock;
  return lock;
}

DatabaseAccess& access_slot() {
  static DatabaseAccess slot;
  return slot;
}

common::Err<engine::OpError> not_available() { return common::Err{engine::OpError(engine::OpErrorKind::Other)}; }

}  // namespace

void set_database_access(DatabaseAccess access) {
  std::unique_lock lock(access_lock());
  access_slot() = std::move(access);
}

DatabaseAccess database_access() {
  std::shared_lock lock(access_lock());
  return access_slot();
}

engine::OpResult<std::unique_ptr<crs::DatabaseLookup>> open_crs_database() {
  const DatabaseAccess access = database_access();
  if (!access.open) return not_available();
  return access.open();
}

engine::OpResult<crs::Crs> crs_from_epsg(std::uint32_t code) {
  MERIDRA_TRY(std::unique_ptr<crs::DatabaseLookup> database, open_crs_database());
  std::optional<crs::Crs> found = database->crs_by_code(std::to_string(code));
  if (!found) return not_available();
  return std::move(*found);
}

engine::OpResult<std::optional<crs::GeoBox>> area_of_use(std::string_view authority, std::string_view code) {
  const DatabaseAccess access = database_access();
  if (!access.area_of_use) return not_available();
  return access.area_of_use(authority, code);
}

}  // namespace meridra::db

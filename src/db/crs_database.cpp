#include "db/crs_database.hpp"

#include <mutex>
#include <shared_mutex>
#include <string>

#include "db/crs_by_code.hpp"
#include "db/crs_database_handle.hpp"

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
  const DatabaseAccess access = database_access();
  if (access.crs_from_epsg) return access.crs_from_epsg(code);
  // An opener alone answers through the lookup interface.
  MERIDRA_TRY(std::unique_ptr<crs::DatabaseLookup> database, open_crs_database());
  std::optional<crs::Crs> found = database->crs_by_code(std::to_string(code));
  if (!found) return common::Err{engine::OpError(engine::OpErrorKind::FileNotFoundOrInvalid)};
  return std::move(*found);
}

engine::OpResult<std::optional<crs::GeoBox>> area_of_use(std::string_view authority, std::string_view code) {
  const DatabaseAccess access = database_access();
  if (!access.area_of_use) return not_available();
  return access.area_of_use(authority, code);
}

DatabaseAccess embedded_database_access() {
  DatabaseAccess access;
  access.open = []() -> engine::OpResult<std::unique_ptr<crs::DatabaseLookup>> {
    MERIDRA_TRY(std::unique_ptr<CrsDatabase> database, CrsDatabase::open());
    return std::unique_ptr<crs::DatabaseLookup>(std::move(database));
  };
  access.crs_from_epsg = [](std::uint32_t code) -> engine::OpResult<crs::Crs> {
    MERIDRA_TRY(std::unique_ptr<CrsDatabase> database, CrsDatabase::open());
    return crs_by_epsg_code(*database, code);
  };
  access.area_of_use = [](std::string_view authority,
                          std::string_view code) -> engine::OpResult<std::optional<crs::GeoBox>> {
    MERIDRA_TRY(std::unique_ptr<CrsDatabase> database, CrsDatabase::open());
    MERIDRA_TRY(std::optional<AreaOfUse> area, database->area_of_use(authority, code));
    if (!area) return std::optional<crs::GeoBox>{};
    return std::optional<crs::GeoBox>(crs::GeoBox{area->west, area->south, area->east, area->north});
  };
  return access;
}

}  // namespace meridra::db

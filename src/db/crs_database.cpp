#include "db/crs_database.hpp"

#include <mutex>
#include <shared_mutex>
#include <string>

#include "db/crs_database_handle.hpp"

namespace meridra::db {
namespace {

std::shared_mutex& opener_lock() {
  static std::shared_mutex lock;
  return lock;
}

DatabaseOpener& opener_slot() {
  static DatabaseOpener slot;
  return slot;
}

}  // namespace

void set_database_opener(DatabaseOpener opener) {
  std::unique_lock lock(opener_lock());
  opener_slot() = std::move(opener);
}

engine::OpResult<std::unique_ptr<crs::DatabaseLookup>> open_crs_database() {
  DatabaseOpener opener;
  {
    std::shared_lock lock(opener_lock());
    opener = opener_slot();
  }
  if (!opener) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
  return opener();
}

engine::OpResult<crs::Crs> crs_from_epsg(std::uint32_t code) {
  MERIDRA_TRY(std::unique_ptr<crs::DatabaseLookup> database, open_crs_database());
  return database->epsg_crs(code);
}

engine::OpResult<std::vector<crs::CrsCandidate>> compound_crss_of(std::uint32_t horizontal, std::uint32_t vertical) {
  MERIDRA_TRY(std::unique_ptr<crs::DatabaseLookup> database, open_crs_database());
  return database->compound_crss_of(std::to_string(horizontal), std::to_string(vertical));
}

engine::OpResult<std::optional<crs::GeoBox>> area_of_use(std::string_view authority, std::string_view code) {
  MERIDRA_TRY(std::unique_ptr<crs::DatabaseLookup> database, open_crs_database());
  return database->extent_box(authority, code);
}

DatabaseOpener embedded_database_opener() {
  return []() -> engine::OpResult<std::unique_ptr<crs::DatabaseLookup>> {
    MERIDRA_TRY(std::unique_ptr<CrsDatabase> database, CrsDatabase::open());
    return std::unique_ptr<crs::DatabaseLookup>(std::move(database));
  };
}

}  // namespace meridra::db

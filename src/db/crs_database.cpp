#include "db/crs_database.hpp"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "db/crs_database_handle.hpp"

namespace meridra::db {
namespace {

std::shared_mutex& opener_lock() {
  static std::shared_mutex lock;
  return lock;
}

struct Installed {
  DatabaseOpener opener;
  DatabaseContents contents = DatabaseContents::MayChange;
  // The installation's number, counted from 1: a handle kept for one installation never serves another.
  std::uint64_t number = 0;
};

Installed& installed_slot() {
  static Installed slot;
  return slot;
}

Installed installed() {
  std::shared_lock lock(opener_lock());
  return installed_slot();
}

// The handles kept for the installed database that no call holds. A handful serves the threads that ask at
// once; more are dropped when given back. Never destroyed: a call may give a handle back while the process
// exits.
class KeptHandles {
 public:
  // A free handle of the installation; null when there is none.
  std::unique_ptr<crs::DatabaseLookup> take(std::uint64_t installation) {
    std::lock_guard lock(mutex_);
    if (installation != installation_ || free_.empty()) return nullptr;
    std::unique_ptr<crs::DatabaseLookup> handle = std::move(free_.back());
    free_.pop_back();
    return handle;
  }

  // Keeps a handle given back, unless it was kept for another installation than the current one or enough
  // are free: the parameter drops it then, once the lock is released.
  void give_back(std::unique_ptr<crs::DatabaseLookup> handle, std::uint64_t installation) {
    std::lock_guard lock(mutex_);
    if (installation == installation_ && free_.size() < kMostFree) free_.push_back(std::move(handle));
  }

  // Drops the free handles: from now on only those of `installation` are kept.
  void start(std::uint64_t installation) {
    std::vector<std::unique_ptr<crs::DatabaseLookup>> dropped;
    std::lock_guard lock(mutex_);
    installation_ = installation;
    dropped.swap(free_);
  }

 private:
  static constexpr std::size_t kMostFree = 8;
  std::mutex mutex_;
  std::uint64_t installation_ = 0;
  std::vector<std::unique_ptr<crs::DatabaseLookup>> free_;
};

KeptHandles& kept_handles() {
  static KeptHandles* const kept = new KeptHandles;
  return *kept;
}

}  // namespace

void set_database_opener(DatabaseOpener opener, DatabaseContents contents) {
  std::unique_lock lock(opener_lock());
  Installed& slot = installed_slot();
  slot.opener = std::move(opener);
  slot.contents = contents;
  ++slot.number;
  kept_handles().start(slot.number);
}

engine::OpResult<std::unique_ptr<crs::DatabaseLookup>> open_crs_database() {
  const DatabaseOpener opener = installed().opener;
  if (!opener) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
  return opener();
}

LentDatabase::~LentDatabase() {
  if (lookup_ != nullptr && kept_for_ != 0) kept_handles().give_back(std::move(lookup_), kept_for_);
}

engine::OpResult<LentDatabase> lend_crs_database() {
  Installed now = installed();
  if (!now.opener) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
  if (now.contents != DatabaseContents::Constant) {
    MERIDRA_TRY(std::unique_ptr<crs::DatabaseLookup> opened, now.opener());
    return LentDatabase(std::move(opened), 0);
  }
  if (std::unique_ptr<crs::DatabaseLookup> kept = kept_handles().take(now.number)) {
    return LentDatabase(std::move(kept), now.number);
  }
  MERIDRA_TRY(std::unique_ptr<crs::DatabaseLookup> opened, now.opener());
  return LentDatabase(std::move(opened), now.number);
}

engine::OpResult<crs::Crs> crs_from_epsg(std::uint32_t code) {
  MERIDRA_TRY(LentDatabase database, lend_crs_database());
  return (*database).epsg_crs(code);
}

engine::OpResult<std::vector<crs::CrsCandidate>> compound_crss_of(std::uint32_t horizontal, std::uint32_t vertical) {
  MERIDRA_TRY(LentDatabase database, lend_crs_database());
  return (*database).compound_crss_of(std::to_string(horizontal), std::to_string(vertical));
}

engine::OpResult<std::optional<crs::GeoBox>> area_of_use(std::string_view authority, std::string_view code) {
  MERIDRA_TRY(LentDatabase database, lend_crs_database());
  return (*database).extent_box(authority, code);
}

engine::OpResult<bool> stamp_holds(const crs::Crs& crs) {
  MERIDRA_TRY(LentDatabase database, lend_crs_database());
  return crs::stamp_holds(crs, *database);
}

engine::OpResult<std::vector<crs::IdentifyCandidate>> identify_crs(const crs::Crs& crs) {
  MERIDRA_TRY(LentDatabase database, lend_crs_database());
  return crs::identify_crs(crs, *database);
}

DatabaseOpener embedded_database_opener() {
  return []() -> engine::OpResult<std::unique_ptr<crs::DatabaseLookup>> {
    MERIDRA_TRY(std::unique_ptr<CrsDatabase> database, CrsDatabase::open());
    return std::unique_ptr<crs::DatabaseLookup>(std::move(database));
  };
}

}  // namespace meridra::db

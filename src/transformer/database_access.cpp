/*
 * Holds one process-wide set of hooks, replaced under an exclusive lock and copied out under a
 * shared one, so callers run their copy without the lock.
 */
#include "transformer/database_access.hpp"

#include <mutex>
#include <shared_mutex>

namespace meridra::transformer {
namespace {

std::shared_mutex& access_lock() {
  static std::shared_mutex lock;
  return lock;
}

DatabaseAccess& access_slot() {
  static DatabaseAccess slot;
  return slot;
}

}  // namespace

void set_database_access(DatabaseAccess access) {
  std::unique_lock lock(access_lock());
  access_slot() = std::move(access);
}

DatabaseAccess database_access() {
  std::shared_lock lock(access_lock());
  return access_slot();
}

}  // namespace meridra::transformer

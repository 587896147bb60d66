#include "crs/factory/kept_database_codes.hpp"

#include "crs/factory/database_code.hpp"

namespace meridra::crs {

std::shared_ptr<const std::optional<Crs>> KeptDatabaseCodes::of(const Crs& crs, DatabaseLookup& lookup) {
  {
    const std::lock_guard lock(mutex_);
    if (found_) return found_;
  }
  // Searched without the lock, which a search of the database would hold for its whole length.
  std::shared_ptr<const std::optional<Crs>> found = shared_database_codes(crs, lookup);
  const std::lock_guard lock(mutex_);
  if (!found_) found_ = std::move(found);
  return found_;
}

}  // namespace meridra::crs

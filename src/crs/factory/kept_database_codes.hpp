// What with_database_codes finds for one CRS object, kept with the object: a CRS object never changes, so
// the identification its first transformer made holds for every later one, which then searches nothing.
// Thread-safe: several threads may build transformers from one CRS object at once. Each that finds
// nothing kept searches itself, and the first answer stored is kept; every answer is the same, the CRS and
// the database being the same.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"

namespace meridra::crs {

class KeptDatabaseCodes {
 public:
  KeptDatabaseCodes() = default;
  KeptDatabaseCodes(const KeptDatabaseCodes&) = delete;
  KeptDatabaseCodes& operator=(const KeptDatabaseCodes&) = delete;

  // with_database_codes(crs, lookup): searched at the first call, given back from then on.
  // requires: the same CRS, and lookups of the same database, at every call.
  std::shared_ptr<const std::optional<Crs>> of(const Crs& crs, DatabaseLookup& lookup);

 private:
  std::mutex mutex_;
  std::shared_ptr<const std::optional<Crs>> found_;
};

}  // namespace meridra::crs

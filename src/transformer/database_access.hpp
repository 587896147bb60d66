// How the transformer reaches the CRS database without depending on its implementation: the database
// layer (or an embedder, or a test) installs an opener here. Every facade build opens the database anew
// and drops it before returning; nothing is cached. Thread-safe: the hooks are read under a shared lock.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "db/database_lookup.hpp"
#include "engine/core/op_error.hpp"
#include "transformer/candidate.hpp"

namespace meridra::transformer {

struct DatabaseAccess {
  // Opens a private connection; an error means "no database".
  std::function<engine::OpResult<std::unique_ptr<db::DatabaseLookup>>()> open;
  // The extent box of an object of the database (opening it for the call); none when it has no usage.
  std::function<engine::OpResult<std::optional<Box>>(std::string_view authority, std::string_view code)>
      area_of_use;
};

// Installs (or, with empty functions, removes) the process-wide hooks.
void set_database_access(DatabaseAccess access);
DatabaseAccess database_access();

}  // namespace meridra::transformer

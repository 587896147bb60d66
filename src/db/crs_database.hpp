// The one process-wide door to the CRS database. The database itself is opened through an opener that
// its implementation (or an embedder, or a test) installs here; the facade, the module's EPSG lookups and
// identification all come through this door. Every call opens the database anew and drops it before
// returning; nothing is cached. Without an installed opener the database is "not available": opening
// fails with kind Other, exactly as a failed open does, so every caller takes its failure path.
// Thread-safe: the hooks are read under a shared lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/geo_box.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::db {

struct DatabaseAccess {
  // Opens a private connection; an error means "no database".
  std::function<engine::OpResult<std::unique_ptr<crs::DatabaseLookup>>()> open;
  // The EPSG CRS of a code (opening the database for the call).
  std::function<engine::OpResult<crs::Crs>(std::uint32_t code)> crs_from_epsg;
  // The extent box of an object of the database (opening it for the call); none when it has no usage.
  std::function<engine::OpResult<std::optional<crs::GeoBox>>(std::string_view authority, std::string_view code)>
      area_of_use;
};

// Installs (or, with empty functions, removes) the process-wide hooks.
void set_database_access(DatabaseAccess access);
DatabaseAccess database_access();
// The access to the database image the module embeds; the module installs it when it starts.
DatabaseAccess embedded_database_access();

// A freshly opened database as the lookup interface; kind Other when none is available.
engine::OpResult<std::unique_ptr<crs::DatabaseLookup>> open_crs_database();

// Opens the database, resolves ("EPSG", code) and releases the database. Kind Other when the database is
// not available; kind FileNotFoundOrInvalid when it holds no CRS of that code.
engine::OpResult<crs::Crs> crs_from_epsg(std::uint32_t code);

// The database's extent box of an object; kind Other when the database is not available.
engine::OpResult<std::optional<crs::GeoBox>> area_of_use(std::string_view authority, std::string_view code);

}  // namespace meridra::db

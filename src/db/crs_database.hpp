// The one process-wide door to the CRS database. The database itself is opened through the one opener
// that its implementation (or an embedder, or a test) installs here; the facade, the module's EPSG lookups
// and identification all come through this door. Every call opens the database anew and drops it before
// returning; nothing is cached. Without an installed opener the database is "not available": opening
// fails with kind Other, exactly as a failed open does, so every caller takes its failure path.
// Thread-safe: the opener is read under a shared lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/geo_box.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::db {

// Opens a private connection; an error means "no database".
using DatabaseOpener = std::function<engine::OpResult<std::unique_ptr<crs::DatabaseLookup>>()>;

// Installs (or, with an empty function, removes) the process-wide opener.
void set_database_opener(DatabaseOpener opener);
// The opener of the database image the module embeds; the module installs it when it starts.
DatabaseOpener embedded_database_opener();

// A freshly opened database as the lookup interface; kind Other when none is available.
engine::OpResult<std::unique_ptr<crs::DatabaseLookup>> open_crs_database();

// Opens the database, resolves ("EPSG", code) and releases the database. Kind Other when the database is
// not available; kind FileNotFoundOrInvalid (or the database's own explanation) when it holds no CRS of
// that code.
engine::OpResult<crs::Crs> crs_from_epsg(std::uint32_t code);

// The current compound CRSs of the EPSG CRSs `horizontal` and `vertical` (codes and names, in code order);
// kind Other when the database is not available.
engine::OpResult<std::vector<crs::CrsCandidate>> compound_crss_of(std::uint32_t horizontal, std::uint32_t vertical);

// The database's extent box of an object; kind Other when the database is not available.
engine::OpResult<std::optional<crs::GeoBox>> area_of_use(std::string_view authority, std::string_view code);

}  // namespace meridra::db

// The module's door to the CRS database: each call opens it afresh, through the opener that the database
// layer installs for the transformer facade too, and releases it before returning; nothing is cached
// between calls. With no opener installed, opening fails with kind 19 ("other error"), exactly as a
// failed open does, so every caller takes its failure path (EPSG lookups raise, to_epsg gives None).
#pragma once

#include <cstdint>
#include <memory>

#include "crs/crs.hpp"
#include "db/database_lookup.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::python {

// A freshly opened database as the lookup interface of identification.
engine::OpResult<std::unique_ptr<db::DatabaseLookup>> open_crs_database();

// Opens the database, resolves ("EPSG", code) and releases the database.
engine::OpResult<crs::Crs> crs_by_epsg_code(std::uint32_t code);

}  // namespace meridra::python

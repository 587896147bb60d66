// A CRS of the database by its authority and code: the rows of the CRS and its parts become a PROJ CRS
// text (geographic, geocentric and projected CRSs) that the PROJ-string reader turns into the CRS value,
// which is then stamped with what the text cannot carry (names, identifiers, the datum's database
// ellipsoid and ensemble, projected axes in the CRS's unit, the area of use). Vertical and compound CRSs
// are built directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "crs/crs.hpp"
#include "db/components.hpp"

namespace meridra::db {

// The EPSG CRS of that code on a handle: kind FileNotFoundOrInvalid when no CRS table holds the code,
// NotSupported for a CRS of a kind the tables do not hold, other kinds as the parts' look-ups and the
// PROJ-string reader report them; each with a message that says why (explain_crs_failure).
engine::OpResult<crs::Crs> crs_by_epsg_code(const CrsDatabase& db, std::uint32_t code);
// The same for any authority, the code as text; the CRS carries (authority, code) and its area of use.
engine::OpResult<crs::Crs> crs_record_by_code(const CrsDatabase& db, std::string_view authority,
                                              std::string_view code);
// The CRS without its area of use. `depth` counts the compound CRSs above this one; a chain deeper than a
// compound CRS can sensibly be (a component that is itself compound, or a cycle) is refused.
engine::OpResult<crs::Crs> crs_definition_from_rows(const CrsDatabase& db, std::string_view authority,
                                                    std::string_view code, int depth = 0);

std::optional<std::string> scope_by_code(const CrsDatabase& db, std::string_view authority, std::string_view code);
// The extent as a usage (area name and bounding box, no scope).
std::optional<crs::Usage> extent_by_code(const CrsDatabase& db, std::string_view authority, std::string_view code);

// The datum ensemble record as the CRS model keeps it.
crs::DatumEnsemble datum_record_from_ensemble(DatumEnsembleRecord e);

}  // namespace meridra::db

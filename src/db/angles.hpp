// Angles and lengths of database values in the units the PROJ texts want. EPSG stores many angles in
// two packed sexagesimal pseudo-units that no conversion factor describes: 9110 (DDD.MMSSsss, "46.3" is
// 46 degrees 30 minutes) and 9121 (DDDMMSS.sss, "463000" is the same angle); both are decoded digit by
// digit. None of these conversions fails: a unit that cannot be looked up leaves the value as it is.
#pragma once

#include <optional>
#include <string_view>

#include "db/crs_database_handle.hpp"

namespace meridra::db {

// DDDMMSS.sss (EPSG unit 9121) to decimal degrees; the sign applies to the whole angle.
double dms_seconds_packed_to_degrees(double value);

// A value in an EPSG angle unit to degrees: packed sexagesimal decoded, degree units unchanged, other
// angle units by the ratio of their factor to the degree's; a unit of another kind or an unknown one
// leaves the value unchanged.
double angle_to_degrees(const CrsDatabase& db, double value, std::string_view unit_code);
// A value in an EPSG angle unit (none: already arc-seconds) to arc-seconds.
double angle_to_arcseconds(const CrsDatabase& db, double value, const std::optional<std::string>& unit_code);
// A value in an EPSG length unit (none: already metres) to metres.
double length_to_metres(const CrsDatabase& db, double value, const std::optional<std::string>& unit_code);

}  // namespace meridra::db

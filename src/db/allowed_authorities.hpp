// The authorities whose operations a list between CRSs may hold, as the authority_to_authority_preference
// table of the database names them. Every list between CRSs and the index of their ends filter by it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/crs_database_handle.hpp"

namespace meridra::db {

// The authorities allowed for operations between CRSs of these two authorities: the first non-empty list
// of the preference table for (s, t), (s, any), (any, t), (any, any); else [s] or [s, t].
std::vector<std::string> query_allowed_authorities(const CrsDatabase& db, std::string_view source_authority,
                                                   std::string_view target_authority);
// " AND auth_name IN ('PROJ','EPSG',...)" for EPSG to EPSG, or empty when any authority is allowed.
std::string authority_filter_clause(const CrsDatabase& db);
// The pieces of a comma-separated list, trimmed, empty ones dropped.
std::vector<std::string> split_authority_list(std::string_view text);

}  // namespace meridra::db

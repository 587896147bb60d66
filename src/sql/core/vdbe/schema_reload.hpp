// Rebuilding the main database's in-memory schema from its sqlite_schema rows (and its statistics from
// sqlite_stat1): what ParseSchema does for a whole database, and what a rollback needs when it undid a
// schema change, so that the connection never keeps describing tables, indexes or triggers that the file
// no longer holds.
#pragma once

#include <cstdint>

#include "sql/core/error.hpp"

namespace quorl::core {
class Pager;
}

namespace quorl::core::vdbe {

class ConnectionState;

EngineStatus reload_main_schema(ConnectionState& connection);

// The schema cookie in the header `pager` holds now (of main, or of an attached database).
std::uint32_t header_schema_cookie(Pager& pager);

// After a rollback: reloads the schema when the rollback moved the schema cookie away from
// `cookie_before`. A failed reload leaves the schema as it was.
void reload_schema_after_rollback(ConnectionState& connection, Pager& pager, std::uint32_t cookie_before) noexcept;

}  // namespace quorl::core::vdbe

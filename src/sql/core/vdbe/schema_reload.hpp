// Rebuilding the main database's in-memory schema from its sqlite_schema rows (and its statistics from
// sqlite_stat1): what ParseSchema does for a whole database, and what a rollback needs when it undid a
// schema change, so that the connection never keeps describing tables, indexes or triggers that the file
// no longer holds.
#pragma once

#include <cstdint>
#include <vector>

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
// `cookie_before`, or `always` (the rolled-back work may have changed the schema in memory before it
// changed the cookie). A failed reload leaves the schema as it was.
void reload_schema_after_rollback(ConnectionState& connection, Pager& pager, std::uint32_t cookie_before,
                                  bool always = false) noexcept;

// The schema cookies of the connection's databases as their headers hold them now, main's (`main`) first,
// 0 for an empty slot. A rollback (whole, or to a savepoint) after which they differ took back a schema
// change.
std::vector<std::uint32_t> schema_cookies(ConnectionState& connection, Pager& main);
// After a rollback (`before`: schema_cookies before it): whether it took back a schema change, which it
// then counts (ConnectionState::schema_undos). The schema versions then count up again from an earlier
// one, so the next change may bring back the version a statement was prepared for, with other tables at
// its roots: every statement prepared before is refused as one of another schema. The caller ends the
// runs begun inside the transaction as well (ConnectionState::rollbacks): they may read a tree the
// rollback took away, whose pages another tree may take, or one whose root it moved back.
bool note_schema_undone(ConnectionState& connection, Pager& main, const std::vector<std::uint32_t>& before);

}  // namespace quorl::core::vdbe

// One entry of a connection's database list beyond main: the temporary database (index 1) or a database
// added with ATTACH (index 2 and up). Each is a complete database with a connection of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sql/core/api/shared_schema.hpp"
#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/vdbe/connection_state.hpp"

namespace quorl {

class Connection;
class Database;

struct AttachedDatabase {
  std::string alias;  // "temp", or the ATTACH alias unquoted and lower-cased
  std::string declared_alias;  // "temp", or the ATTACH alias unquoted, in the case written (for listings)
  std::shared_ptr<Database> database;
  std::shared_ptr<Connection> connection;
  std::shared_ptr<core::Pager> pager;
  // This entry's own copy of the database's schema, every B-tree table stamped with the entry's index.
  std::shared_ptr<SharedSchema> schema;
  bool attached = false;  // false for the temporary database
  // The main database's own file under another name: the entry then uses main's pager and schema, and
  // its transactions are main's (two pagers writing one file in one transaction would each miss the
  // other's pages, and the one write lock of the file keeps the second from writing at all).
  bool same_as_main = false;
  core::vdbe::TransactionState transaction_state = core::vdbe::TransactionState::None;
  // The schema version of the database that `schema` describes; none until it is read in a snapshot.
  std::optional<std::uint32_t> schema_cookie;
  // Which opening of a database this entry is (ConnectionState::database_identity): never 0, and never
  // the same for two entries of one connection, even where they open the same file.
  std::uint64_t identity = 0;
};

}  // namespace quorl

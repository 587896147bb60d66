// The last stage of every database open: the stored schema and the optimiser statistics read through a
// temporary connection into the new database's schema.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sql/core/error.hpp"

namespace quorl {

class Connection;
class Database;

namespace core {
class Schema;
}

// What the load found beside the schema itself.
struct SchemaAtOpen {
  // A virtual table whose module no extension registered is left out, with its error's message here.
  std::vector<std::string> warnings;
  // The schema version of the snapshot the schema was read from.
  std::uint32_t schema_cookie = 0;
};

// Reads "SELECT * FROM sqlite_schema" into the schema, then the statistics (below), both from one snapshot:
// schema changes that other processes commit meanwhile neither fail the open nor mix into what it read.
// Every failure other than a missing virtual-table module fails the open.
EngineResult<SchemaAtOpen> load_schema_at_open(const std::shared_ptr<Database>& database);

// Reads "SELECT tbl, idx, stat FROM sqlite_stat1" into `schema`'s statistics when it holds that table.
// requires: `connection` translates against `schema`.
EngineStatus load_statistics(Connection& connection, core::Schema& schema);

}  // namespace quorl

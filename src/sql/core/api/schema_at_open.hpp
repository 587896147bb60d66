// The last stage of every database open: the stored schema and the optimiser statistics read through a
// temporary connection into the new database's schema. Opening a database thus runs statements on a
// connection to it, while a connection stands above the database it is made on (connection.hpp includes
// database.hpp): the stage is declared here, under the open (database.cpp), and defined above the
// connection, in schema_load.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sql/core/error.hpp"

namespace quorl {

class Database;

// What the load found beside the schema itself.
struct SchemaAtOpen {
  // A virtual table whose module no extension registered is left out, with its error's message here.
  std::vector<std::string> warnings;
  // The schema version of the snapshot the schema was read from.
  std::uint32_t schema_cookie = 0;
};

// Reads "SELECT * FROM sqlite_schema" into the schema, then the optimiser statistics of sqlite_stat1, both
// from one snapshot: schema changes that other processes commit meanwhile neither fail the open nor mix
// into what it read. Every failure other than a missing virtual-table module fails the open.
EngineResult<SchemaAtOpen> load_schema_at_open(const std::shared_ptr<Database>& database);

}  // namespace quorl

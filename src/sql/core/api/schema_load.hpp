// The last stage of every database open: the stored schema and the optimiser statistics read through a
// temporary connection into the new database's schema.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sql/core/error.hpp"

namespace quorl {

class Connection;
class Database;

// Reads "SELECT * FROM sqlite_schema" into the schema, then the statistics (below). A virtual table whose
// module no extension registered is left out and its error's message returned as a warning, for the
// caller to show; every other failure fails the open.
EngineResult<std::vector<std::string>> load_schema_at_open(const std::shared_ptr<Database>& database);

// Reads "SELECT tbl, idx, stat FROM sqlite_stat1" into the schema's statistics when the table exists.
EngineStatus load_statistics(Connection& connection);

}  // namespace quorl

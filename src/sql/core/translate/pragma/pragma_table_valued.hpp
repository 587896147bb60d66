// Pragmas read as tables in a FROM clause: pragma_table_info('t'), pragma_page_size(). The name after
// "pragma_" gives the pragma, the columns it shows, the hidden argument columns it takes and the
// declaration its columns are read from; running it is the connection's (a PRAGMA prepared on it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sql/core/error.hpp"

namespace quorl::core {

struct PragmaTableFunction {
  std::string pragma_name;  // as written after "pragma_"
  std::size_t visible_column_count = 0;
  std::size_t max_arg_count = 0;  // hidden columns: arg and/or schema
  bool has_pragma_arg = false;    // a lone argument is the pragma's object name, not a schema name
  std::string declared_schema;    // "CREATE TABLE x(cid, name, ..., arg HIDDEN, schema HIDDEN)"
};

// The function of every pragma but legacy_file_format and wal_checkpoint, and pragma_pragma_list (one
// column, name). "No such table-valued function: pragma_{}" for any other name.
EngineResult<PragmaTableFunction> pragma_table_valued_function(std::string_view name);

}  // namespace quorl::core

// The loop that deletes the sqlite_schema rows of a dropped object. Rows are matched by the object's
// name the way the schema matches names (letter case ignored), never by the name as the DROP statement
// happens to write it, so that a drop removes exactly the rows of the object it removes from the schema.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

struct SchemaRowSelector {
  std::size_t name_column = 1;  // 1: name, 2: tbl_name (0: the name of a sqlite_sequence row)
  std::string name;             // compared with ASCII letter case folded
  std::optional<std::string> type;  // compared exactly; absent: rows of every type
  bool type_equal = true;           // with a type: rows of that type, or of every other type
};

// Emits the deletion loop over `cursor` (a write cursor on sqlite_schema, or on sqlite_sequence without a type).
// Returns a register that holds 1 after the loop when it deleted at least one row, else 0.
std::size_t emit_delete_schema_rows(vdbe::ProgramBuilder& b, std::size_t cursor, const SchemaRowSelector& selector);

}  // namespace quorl::core

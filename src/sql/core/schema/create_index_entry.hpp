// The CREATE INDEX text of a sqlite_schema row turned into an Index of its table. Every indexed term must
// name a column of the table; an expression or a term with its own COLLATE does not.
#pragma once

#include <cstdint>
#include <string_view>

#include "sql/core/error.hpp"
#include "sql/core/schema/index.hpp"

namespace quorl::core {

EngineResult<Index> parse_create_index_entry(std::string_view sql, std::uint64_t root_page, const BTreeTable& table);

}  // namespace quorl::core

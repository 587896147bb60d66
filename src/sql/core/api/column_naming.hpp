// The names and declared types of a program's result columns, read from the planner's description of the
// statement's tables (kept apart from the statement so that the planner's types stay out of its header).
#pragma once

#include <optional>
#include <string>

#include "sql/core/vdbe/result_column.hpp"

namespace quorl::core {
struct TableReferences;
}  // namespace quorl::core

namespace quorl {

// The alias; for a plain column its name, for a row id the rowid alias's name or "rowid"; none otherwise.
std::optional<std::string> result_column_name(const core::vdbe::ResultSetColumn& column,
                                              const core::TableReferences& refs);
// The column's expression written back as SQL, its column references named through the tables.
std::string result_column_text(const core::vdbe::ResultSetColumn& column, const core::TableReferences* refs);
// The declared type text of a plain column reference; none for any other expression.
std::optional<std::string> result_column_decltype(const core::vdbe::ResultSetColumn& column,
                                                  const core::TableReferences& refs);

}  // namespace quorl

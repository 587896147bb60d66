// The databases the text of a new view or trigger names by a qualifier. One stored in main or an attached
// database is read by every connection that opens its file, and none of them knows this connection's TEMP
// objects or its other attachments: such a text may name the objects of its own database alone, and is
// refused when made rather than stored where other connections could not read it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/schema/schema.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

// The database qualifiers of the table names of a view's SELECT (FROM items and table-valued function
// calls, at every depth), as written, in the order they stand.
EngineResult<std::vector<std::string>> database_qualifiers_of(parser::Select& select);
// The same for a trigger's WHEN clause and body statements.
EngineResult<std::vector<std::string>> database_qualifiers_of(parser::ParsedStatement::CreateTrigger& trigger);

// Fails with "<kind> <name> cannot reference objects in database <qualifier>" for the first qualifier that
// names another database than the one at `database`, which is to store the object; a TEMP object may
// name any.
EngineStatus refuse_other_databases(const Schema& schema, std::size_t database, std::string_view kind,
                                    const std::string& name, const std::vector<std::string>& qualifiers);

}  // namespace quorl::core

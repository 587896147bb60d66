// A view's SELECT as a query reads it. The names of a stored text are read as stored_text_names.hpp
// says; the subqueries of a view's expressions are planned only when they are emitted, with the schema of
// the statement that reads the view (a TEMP table may hide main's namesake there). So the names are looked
// up once, where the view is read, and the answer is written into the copy of its text as a database
// qualifier: every later step then reads those same objects.
#pragma once

#include <cstdint>
#include <optional>

#include "sql/core/error.hpp"
#include "sql/core/schema/schema.hpp"
#include "sql/core/schema/view.hpp"
#include "sql/parser/ast/select.hpp"

namespace quorl::core {

// Gives each unqualified table name of `select` (not a common table expression's, nor the temporary
// database's schema table's, which is each connection's own) the qualifier of the database it names in a
// text stored in the database at `database`. A TEMP text's name that nothing holds is left as it is.
EngineStatus bind_stored_text_names(parser::Select& select, const Schema& schema, std::uint32_t database);

// A copy of the view's SELECT, its names bound as a text stored in the database at `database` (left as
// written where that is not known).
EngineResult<parser::Select> view_select_as_read(const Schema& schema, const View& view,
                                                 std::optional<std::uint32_t> database);

}  // namespace quorl::core

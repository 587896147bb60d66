// The DEFAULT of a column that ALTER TABLE ADD COLUMN adds. The rows already stored read it with no program
// to evaluate it, as a value: a literal, a signed number, TRUE or FALSE, in parentheses or not
// (constant_default_value). Any other constant expression ((1 + 1), a function's call, CURRENT_TIMESTAMP)
// is taken, as the dialect takes it, only where the table holds no row: each row written later computes
// it, and no stored row reads it. An expression that reads a column, a parameter or a subquery is no
// DEFAULT at all.
#pragma once

#include <memory>

#include "sql/core/error.hpp"
#include "sql/core/schema/btree_table.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// Refuses a DEFAULT of `column` that is no constant ("default value of column [c] is not constant"); for
// a constant that is no value, emits the check that `table` holds no row, whose failure stops the
// statement with "Cannot add a column with non-constant default" before anything is written.
EngineStatus check_added_column_default(vdbe::ProgramBuilder& b, const std::shared_ptr<BTreeTable>& table,
                                        const Column& column);

}  // namespace quorl::core

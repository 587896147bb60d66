// The DEFAULT of a column that ALTER TABLE ADD COLUMN adds. The rows already stored read it with no program
// to evaluate it, as a value: a literal, a signed number, TRUE or FALSE, in parentheses or not
// (constant_default_value). Any other constant expression ((1 + 1), a function's call, CURRENT_TIMESTAMP)
// is taken, as the dialect takes it, only where the table holds no row: each row written later computes
// it, and no stored row reads it. So is a NOT NULL column without a DEFAULT (or with DEFAULT NULL): no
// stored row reads the NULL, and each row written later must give the column a value. An expression that
// reads a column, a parameter or a subquery is no DEFAULT at all.
#pragma once

#include <memory>

#include "sql/core/error.hpp"
#include "sql/core/schema/btree_table.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// Refuses a DEFAULT of `column` that is no constant ("default value of column [c] is not constant"); for
// a constant that is no value, and for a NOT NULL column whose DEFAULT is NULL, emits the check that
// `table` holds no row, whose failure stops the statement before anything is written with "Cannot add a
// column with non-constant default" or "Cannot add a NOT NULL column with default value NULL to a table
// that holds rows: give column c a DEFAULT other than NULL (c ... NOT NULL DEFAULT 0), or add it without
// NOT NULL".
EngineStatus check_added_column_default(vdbe::ProgramBuilder& b, const std::shared_ptr<BTreeTable>& table,
                                        const Column& column);

}  // namespace quorl::core

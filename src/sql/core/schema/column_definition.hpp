// Columns built from parsed column definitions: ALTER TABLE ADD COLUMN, the columns a virtual-table
// module declares, and (with their own naming and type rules) the columns of a stored CREATE TABLE.
#pragma once

#include <optional>

#include "sql/core/error.hpp"
#include "sql/core/schema/column.hpp"

namespace quorl::core {

// The column as ALTER TABLE ADD COLUMN adds it: name and declared type as written, every constraint
// applied in order; a rowid alias when PRIMARY KEY on an Integer class. The definition's DEFAULT
// expression moves into the column. An unknown collation is a broken invariant (CREATE rejected it).
Column column_from_definition(parser::ColumnDefinition&& definition);

// A column of the CREATE TABLE text a virtual-table module declares: hidden when its declared type
// contains the word "HIDDEN" (case-sensitive), which is then no part of the type; the name normalised;
// never a rowid alias.
Column column_from_module_definition(parser::ColumnDefinition&& definition);

// The type class of a parsed declared type (none: Null).
ColumnType column_type_of(const std::optional<parser::Type>& type);

// A COLLATE constraint's collation (its name dequoted), or the lookup's ParseError.
EngineResult<Collation> collation_of(const parser::Name& name);

}  // namespace quorl::core

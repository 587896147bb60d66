// Tables, views and indexes of one database share one namespace: a schema row is found by its name
// alone (DROP INDEX, DROP TABLE, the loader), so two objects of one name would leave one of them out of
// reach. Every statement that gives an object a name (CREATE TABLE, CREATE TABLE AS, CREATE VIRTUAL
// TABLE, CREATE VIEW, CREATE INDEX, ALTER TABLE RENAME TO) asks here first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "sql/core/schema/schema.hpp"
#include "sql/parser/ast/name.hpp"

namespace quorl::core {

// An index found by name and the database holding it.
struct FoundIndex {
  std::shared_ptr<Index> index;
  std::size_t db = 0;
};

// The schema's index of that name (as written, compared normalised), in the database `db` when given,
// else in the first that has one in the order an unqualified name searches the databases (the temporary
// one, main, the attached ones); none when no table has one.
std::optional<FoundIndex> find_index_by_name(const Schema& schema, std::string_view name,
                                             std::optional<std::size_t> db = std::nullopt);

// What of the database at `db` holds `written` (a name as written, compared as the schema compares
// names): "a table" (a virtual table too), "a view" or "an index"; none when the name is free.
std::optional<std::string_view> holder_of_name(const Schema& schema, std::size_t db, std::string_view written);

// Fails with "there is already a table named {}" (or "a view", "an index") when the name is taken; the
// name in the message is unquoted.
EngineStatus refuse_taken_name(const Schema& schema, std::size_t db, std::string_view written);

// Fails with "object name reserved for internal use: {}" for a name beginning sqlite_ (any letter case):
// those are the engine's own (its statistics and sequence tables, the automatic indexes).
EngineStatus refuse_reserved_name(std::string_view written);

// A qualified name as messages show it: the database (when written) and the name, each unquoted, joined
// by a dot; one name is one text however it was quoted.
std::string object_name_text(const parser::QualifiedName& name);

}  // namespace quorl::core

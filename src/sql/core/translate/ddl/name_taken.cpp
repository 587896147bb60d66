/*
 * Finds which table, view or index already holds a name in a database and turns a clash into a
 * parse error. Lookups take the name as written, while messages show it unquoted. The
 * reserved-prefix check needs no schema and is separate from the clash check, so a caller wanting
 * both must make both calls.
 */
#include "sql/core/translate/ddl/name_taken.hpp"

#include "sql/core/schema/ident.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

std::optional<FoundIndex> find_index_by_name(const Schema& schema, std::string_view name,
                                             std::optional<std::size_t> db) {
  auto found = schema.find_index(name, db);
  if (!found) return std::nullopt;
  return FoundIndex{std::move(found->first), found->second};
}

std::optional<std::string_view> holder_of_name(const Schema& schema, std::size_t db, std::string_view written) {
  // A schema that merged no other database holds main's objects alone.
  if (!schema.combined() && db != 0) return std::nullopt;
  const std::optional<std::string> key = schema.key_for_database(static_cast<std::uint32_t>(db), written);
  // Without a key the iterator is end(), so the search goes on to the indexes.
  if (auto it = key ? schema.tables().find(*key) : schema.tables().end(); it != schema.tables().end()) {
    return it->second->kind() == Table::Kind::View ? "a view" : "a table";
  }
  if (find_index_by_name(schema, written, db)) return "an index";
  return std::nullopt;
}

EngineStatus refuse_taken_name(const Schema& schema, std::size_t db, std::string_view written) {
  const std::optional<std::string_view> holder = holder_of_name(schema, db, written);
  if (!holder) return Unit{};
  return Err{EngineError::parse("there is already " + std::string(*holder) + " named " + dequote_identifier(written))};
}

EngineStatus refuse_reserved_name(std::string_view written) {
  const std::string name = dequote_identifier(written);
  // The prefix is tested after unquoting, so quotes cannot hide it. substr stops at the end of a
  // short name: SQLite_x is refused, sqlite is not.
  if (!equals_ignore_ascii_case(std::string_view(name).substr(0, 7), "sqlite_")) return Unit{};
  return Err{EngineError::parse("object name reserved for internal use: " + name)};
}

std::string object_name_text(const parser::QualifiedName& name) {
  std::string text = name.db_name ? dequote_identifier(name.db_name->text) + "." : std::string();
  return text + dequote_identifier(name.name.text);
}

}  // namespace quorl::core

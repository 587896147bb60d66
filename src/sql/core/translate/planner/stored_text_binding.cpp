/*
 * Turns the unqualified table names of a view's stored SELECT into qualified ones.
 * view_select_as_read copies the parsed SELECT first and hands the copy to bind_stored_text_names,
 * so the tree held by the view is not edited. The binding goes through for_each_table_name, whose
 * callback fills in db_name where it is missing.
 */
#include "sql/core/translate/planner/stored_text_binding.hpp"

#include <string>

#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/stored_text_names.hpp"
#include "sql/core/translate/planner/table_name_walk.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;

// A database alias as a qualifier reads it back, whatever characters it holds.
parser::Name qualifier_of(const std::string& alias) {
  // Quotes in the alias are doubled, so a"b becomes "a""b" and still reads as one identifier.
  std::string text = "\"";
  for (const char c : alias) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return parser::Name(text + "\"");
}

bool names_temp_schema_table(const std::string& key) {
  return key == "sqlite_temp_schema" || key == "sqlite_temp_master";
}

}  // namespace

EngineStatus bind_stored_text_names(parser::Select& select, const Schema& schema, std::uint32_t database) {
  const Schema& full = schema.full_schema();
  // A schema of main alone: every plain name is main's already.
  if (!full.combined()) return Unit{};
  // With a value here, each name gets that database without a check that it holds such a table;
  // without one, each name is looked up on its own.
  const std::optional<std::uint32_t> own = stored_text_database(full, database);
  return for_each_table_name(select, [&](parser::QualifiedName& name, TableNameKind kind) {
    if (kind != TableNameKind::Table || name.db_name || names_temp_schema_table(normalize_ident(name.name.text))) {
      return;
    }
    const std::optional<std::uint32_t> at = own ? own : full.table_database(std::nullopt, name.name.text);
    if (!at) return;
    if (const std::optional<std::string> alias = full.database_alias(*at)) name.db_name = qualifier_of(*alias);
  });
}

EngineResult<parser::Select> view_select_as_read(const Schema& schema, const View& view,
                                                 std::optional<std::uint32_t> database) {
  if (!view.select) return Err{EngineError::internal("view without a SELECT")};
  parser::Select select = parser::copy_select(*view.select);
  if (database) MERIDRA_CHECK(bind_stored_text_names(select, schema, *database));
  return select;
}

}  // namespace quorl::core

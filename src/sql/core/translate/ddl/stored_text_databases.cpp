/*
 * Collects the database names written in front of table names in a view's or trigger's text, and
 * refuses a text that reaches outside the database it is to be stored in. Both collecting
 * overloads fill a vector through one shared visitor. Their result is the qualifier list that
 * refuse_other_databases checks, stopping at the first foreign name.
 */
#include "sql/core/translate/ddl/stored_text_databases.hpp"

#include "sql/core/schema/database_qualifier.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/planner/table_name_walk.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;

// The visitor keeps a reference to the vector, so the vector must outlive it. Repeated qualifiers
// are kept.
TableNameVisit collector(std::vector<std::string>& out) {
  return [&out](parser::QualifiedName& name, TableNameKind) {
    if (name.db_name) out.push_back(name.db_name->text);
  };
}

}  // namespace

EngineResult<std::vector<std::string>> database_qualifiers_of(parser::Select& select) {
  std::vector<std::string> out;
  MERIDRA_CHECK(for_each_table_name(select, collector(out)));
  return out;
}

EngineResult<std::vector<std::string>> database_qualifiers_of(parser::ParsedStatement::CreateTrigger& trigger) {
  std::vector<std::string> out;
  const TableNameVisit visit = collector(out);
  if (trigger.when_clause) MERIDRA_CHECK(for_each_table_name(*trigger.when_clause, visit));
  for (parser::TriggerCommand& command : trigger.commands) MERIDRA_CHECK(for_each_table_name(command, visit));
  return out;
}

EngineStatus refuse_other_databases(const Schema& schema, std::size_t database, std::string_view kind,
                                    const std::string& name, const std::vector<std::string>& qualifiers) {
  // Index 1 is the TEMP database, whose objects are not restricted.
  if (database == 1) return Unit{};
  const std::optional<std::string> own = schema.database_alias(static_cast<std::uint32_t>(database));
  for (const std::string& qualifier : qualifiers) {
    // Without an alias for the index nothing matches, so the first qualifier is refused; an empty
    // list still passes.
    if (own && equals_ignore_ascii_case(database_key(qualifier), *own)) continue;
    return Err{EngineError::parse(std::string(kind) + " " + name + " cannot reference objects in database " +
                                  normalize_ident(qualifier))};
  }
  return Unit{};
}

}  // namespace quorl::core

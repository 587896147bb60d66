#include "sql/core/translate/pragma/pragma_table_valued.hpp"

#include <vector>

#include "sql/core/translate/pragma/pragma_name.hpp"
#include "sql/core/translate/write/identifier_text.hpp"

namespace quorl::core {

namespace {

struct Shape {
  std::vector<const char*> columns;
  std::size_t max_args;
  bool has_pragma_arg;
};

Shape shape_of(PragmaName pragma) {
  switch (pragma) {
    case PragmaName::ApplicationId: return {{"application_id"}, 1, false};
    case PragmaName::AutoVacuum: return {{"auto_vacuum"}, 0, false};
    case PragmaName::CacheSize: return {{"cache_size"}, 1, false};
    case PragmaName::DatabaseList: return {{"seq", "name", "file"}, 0, false};
    case PragmaName::ForeignKeyList:
      return {{"id", "seq", "table", "from", "to", "on_update", "on_delete", "match"}, 2, true};
    case PragmaName::IndexInfo: return {{"seqno", "cid", "name"}, 2, true};
    case PragmaName::IndexList: return {{"seq", "name", "unique", "origin", "partial"}, 2, true};
    case PragmaName::IntegrityCheck: return {{"message"}, 1, false};
    case PragmaName::JournalMode: return {{"journal_mode"}, 1, false};
    case PragmaName::PageCount: return {{"page_count"}, 1, false};
    case PragmaName::PageSize: return {{"page_size"}, 1, false};
    case PragmaName::SchemaVersion: return {{"schema_version"}, 1, false};
    case PragmaName::Synchronous: return {{"synchronous"}, 0, false};
    case PragmaName::TableInfo: return {{"cid", "name", "type", "notnull", "dflt_value", "pk"}, 2, true};
    case PragmaName::UserVersion: return {{"user_version"}, 1, false};
    // The caller refuses both names before asking for a shape, so the empty shape below never
    // reaches a declaration.
    case PragmaName::LegacyFileFormat:
    case PragmaName::WalCheckpoint: break;
  }
  return {{}, 0, false};
}

}  // namespace

EngineResult<PragmaTableFunction> pragma_table_valued_function(std::string_view name) {
  const std::optional<PragmaName> pragma = parse_pragma_name(name);
  const bool pragma_list = name == "pragma_list";
  if (!pragma_list && (!pragma || *pragma == PragmaName::LegacyFileFormat || *pragma == PragmaName::WalCheckpoint)) {
    return meridra::common::Err{
        EngineError::parse("No such table-valued function: pragma_" + std::string(name))};
  }
  // The list of pragmas reads as a table of their names.
  const Shape shape = pragma_list ? Shape{{"name"}, 0, false} : shape_of(*pragma);
  PragmaTableFunction out{std::string(name), shape.columns.size(), shape.max_args, shape.has_pragma_arg, {}};
  std::string text = "CREATE TABLE x(";
  // A column named like a keyword (notnull, table, from, to, match) is quoted so the declaration reads back.
  for (std::size_t i = 0; i < shape.columns.size(); ++i)
    text += std::string(i ? ", " : "") + sql_identifier(shape.columns[i]);
  // Hidden columns follow the visible ones, arg before schema, and their number equals max_args:
  // table_info (2, true) ends in ", arg HIDDEN, schema HIDDEN", page_size (1, false) in ", schema
  // HIDDEN" and database_list (0, false) in neither.
  if (shape.has_pragma_arg) text += ", arg HIDDEN";
  if (shape.max_args >= 1) text += ", schema HIDDEN";
  out.declared_schema = text + ")";
  return out;
}

}  // namespace quorl::core

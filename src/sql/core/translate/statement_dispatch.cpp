#include "sql/core/translate/statement_dispatch.hpp"

#include "sql/core/translate/select_translate.hpp"

namespace quorl::core {
namespace {

const char* const kStatementNames[] = {
    "ALTER TABLE", "ANALYZE", "ATTACH", "BEGIN", "COMMIT", "CREATE INDEX", "CREATE TABLE", "CREATE TRIGGER",
    "CREATE VIEW", "CREATE VIRTUAL TABLE", "DELETE", "DETACH", "DROP INDEX", "DROP TABLE", "DROP TRIGGER",
    "DROP VIEW", "INSERT", "PRAGMA", "REINDEX", "RELEASE", "ROLLBACK", "SAVEPOINT", "SELECT", "UPDATE", "VACUUM",
};

}  // namespace

EngineResult<vdbe::ProgramBuilder> translate_inner(const Schema& schema, parser::ParsedStatement statement,
                                                   const ExtensionLookup* extensions, TranslationMode,
                                                   vdbe::ProgramBuilder b) {
  using S = parser::ParsedStatement;
  using meridra::common::Err;
  if (auto* select = statement.get<S::Select>()) {
    MERIDRA_TRY(auto done, translate_select(schema, std::move(*select->select), extensions, std::move(b),
                                            QueryDestination::result_rows()));
    return std::move(done.first);
  }
  if (statement.get<S::Pragma>()) return Err{EngineError::parse("PRAGMA statement cannot be evaluated in a nested context")};
  if (statement.get<S::Reindex>()) return Err{EngineError::parse("REINDEX not supported yet")};
  if (statement.get<S::Vacuum>()) return Err{EngineError::parse("VACUUM not supported yet")};
  return Err{EngineError::parse(std::string(kStatementNames[statement.v.index()]) + " statements are not supported yet")};
}

}  // namespace quorl::core

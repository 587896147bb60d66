/*
 * Translates engine errors into StrellumError and renders a StrellumError as text; an engine error
 * is flattened to its text on entry, so its own kind can't be read back later.
 */
#include "sql/compat/wrapper/strellum_error.hpp"

#include "sql/core/error.hpp"

namespace strellum {

StrellumError StrellumError::from_engine(const quorl::EngineError& e) {
  if (e.kind() == quorl::EngineError::Kind::SchemaChanged) return {Kind::SchemaChanged};
  return execution(e.to_string());
}

std::string StrellumError::to_string() const {
  switch (kind_) {
    case Kind::ConversionFailure: return "SQL conversion failure: `" + message_ + "`";
    case Kind::MutexLock: return "Mutex lock error: " + message_;
    case Kind::ExecutionFailure: return "SQL execution failure: `" + message_ + "`";
    case Kind::SchemaChanged: return "database schema has changed";
  }
  // Reached only if kind_ holds none of the enumerators.
  return message_;
}

}  // namespace strellum

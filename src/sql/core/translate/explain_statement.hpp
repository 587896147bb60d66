// EXPLAIN QUERY PLAN of one statement: the statement is planned and optimized (no bytecode is made) and
// its access plan written as text. SELECT is planned here; INSERT and the statement kinds other than
// SELECT, UPDATE and DELETE are refused with the engine's messages.
// Thread-safety: the registry is read on the calling thread alone.
#pragma once

#include <string>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineResult<std::string> explain_query_plan_statement(const Schema& schema, parser::ParsedStatement statement,
                                                       const ExtensionLookup* extensions);

}  // namespace quorl::core

// The statement dispatcher's arms for every statement kind but SELECT: each kind goes to its translator,
// or is refused with a fixed message (PRAGMA where statements nest, REINDEX, VACUUM). The dispatcher of
// the translation entry sends every non-SELECT statement here; trigger programs send the INSERT, UPDATE
// and DELETE commands of trigger bodies here directly.
#pragma once

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

// requires: the statement is not a SELECT
EngineResult<vdbe::ProgramBuilder> translate_statement_arm(const Schema& schema, parser::ParsedStatement statement,
                                                           const ExtensionLookup* extensions, vdbe::ProgramBuilder b);

}  // namespace quorl::core

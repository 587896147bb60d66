// The statement dispatcher: one arm per statement kind, choosing the translator that fills the builder.
// SELECT is translated here; every other kind goes to the statement arms (statements/statement_arms.hpp).
#pragma once

#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/translate/translate.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_inner(const Schema& schema, parser::ParsedStatement statement,
                                                   const ExtensionLookup* extensions, TranslationMode mode,
                                                   vdbe::ProgramBuilder b);

}  // namespace quorl::core

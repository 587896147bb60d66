// The statement dispatcher: one arm per statement kind, choosing the translator that fills the builder.
// Kinds whose translators are not built yet are refused with a message naming the statement kind, never
// run as something else.
#pragma once

#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/translate/translate.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_inner(const Schema& schema, parser::ParsedStatement statement,
                                                   const ExtensionLookup* extensions, TranslationMode mode,
                                                   vdbe::ProgramBuilder b);

}  // namespace quorl::core

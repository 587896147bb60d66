// The statement dispatcher, as the statements nested in a trigger's body reach it. A body command
// (INSERT, UPDATE, DELETE) is translated as an ordinary statement, yet the trigger stage stands below the
// statement translators whose rows fire triggers. A statement inside a trigger body is one of the two
// places where translation recurses into a stage above its caller's (the other is a subquery inside an
// expression, expr/expression_subquery.hpp): the call is declared here and defined by the dispatcher of
// the translation entry (translate.cpp), so that no include runs upward.
#pragma once

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

// Fills the builder with the statement's instructions; a PRAGMA is refused (it cannot nest), and the
// entry translates a top-level PRAGMA itself.
EngineResult<vdbe::ProgramBuilder> translate_statement(const Schema& schema, parser::ParsedStatement statement,
                                                       const ExtensionLookup* extensions, vdbe::ProgramBuilder b);

}  // namespace quorl::core

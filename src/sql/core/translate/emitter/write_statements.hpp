// The programs of UPDATE and DELETE plans: the frame (LIMIT/OFFSET, cursors, the statement savepoint of
// UPDATE, the one-table loop) and the row work (UPDATE: new values with NOT NULL, UNIQUE, STRICT and
// rowid checks, index entries rewritten, the row written back, RETURNING; DELETE: index entries and the
// row removed, RETURNING). `after_update` emits further instructions after an UPDATE's loop (the schema
// reparse of ALTER TABLE); plain statements pass none.
#pragma once

#include <functional>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

using AfterUpdateHook = std::function<void(ProgramBuilder&)>;

EngineStatus emit_program_for_update(ProgramBuilder& b, UpdatePlan plan, const Schema& schema,
                                     const ExtensionLookup* extensions, const AfterUpdateHook& after_update);
EngineStatus emit_program_for_delete(ProgramBuilder& b, DeletePlan plan, const Schema& schema,
                                     const ExtensionLookup* extensions);

// The failure exit of a uniqueness or rowid conflict: Halt 1555, after rolling back the statement
// savepoint unless the resolution is FAIL, IGNORE or REPLACE or the program is nested.
void emit_constraint_halt(ProgramBuilder& b, std::optional<parser::ResolveType> statement_resolution,
                          std::optional<parser::ResolveType> constraint_resolution, const std::string& description);

}  // namespace quorl::core

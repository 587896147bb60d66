// The programs of UPDATE and DELETE plans: the frame (LIMIT/OFFSET, cursors, the statement savepoint of
// UPDATE, the one-table loop) and the row work (UPDATE: new values with NOT NULL, UNIQUE, STRICT and
// rowid checks, index entries rewritten, the row written back, RETURNING; DELETE: index entries and the
// row removed, RETURNING), in one pass or, where the row work may read or change the target, two
// (write_loop.hpp). `after_update` emits further instructions after an UPDATE's loop (the schema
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

}  // namespace quorl::core

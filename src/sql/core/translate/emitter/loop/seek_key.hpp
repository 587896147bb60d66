// The probe values of a seek: each key entry computed into its register and converted as the comparison
// the seek stands for would convert it.
#pragma once

#include <cstddef>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

// Converts the value in `reg` to the column's affinity (nothing for BLOB).
void apply_affinity(ProgramBuilder& b, std::size_t reg, Affinity a);

// Computes key entry p of the seek into `reg`, with the affinity of its column.
EngineStatus seek_key_into(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs, const SeekDef& def,
                           std::size_t p, std::size_t reg);

}  // namespace quorl::core

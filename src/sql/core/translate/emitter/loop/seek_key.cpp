#include "sql/core/translate/emitter/loop/seek_key.hpp"

#include "sql/core/translate/expr/translate_expr.hpp"

namespace quorl::core {

using meridra::common::Unit;
namespace insn = vdbe::insn;

// The probe takes the column's affinity, as the comparison the seek stands for would convert it.
void apply_affinity(ProgramBuilder& b, std::size_t reg, Affinity a) {
  if (a == Affinity::Blob) return;
  b.emit_insn(insn::Affinity{.start_reg = reg, .count = 1, .affinities = std::string(1, affinity_letter(a))});
}

EngineStatus seek_key_into(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs, const SeekDef& def,
                           std::size_t p, std::size_t reg) {
  MERIDRA_CHECK(translate_expr_no_constant_opt(b, &refs, def.key[p].expr, reg, ctx.resolver));
  if (p < def.key_affinity.size()) apply_affinity(b, reg, def.key_affinity[p]);
  return Unit{};
}

}  // namespace quorl::core

/*
 * Answers an IN list by one index probe in place of a chain of comparisons. The translator first
 * asks for the shared comparison and, if there is one, hands it to the emitter with the left value
 * already in a register. The emitted program has two parts: a fill guarded by Once, and a probe
 * that runs on each evaluation. They share the index cursor and the has_null register, which both
 * outlive the fill.
 */
#include "sql/core/translate/expr/in_list_lookup.hpp"

#include <memory>
#include <string>

#include "sql/core/translate/expr/ephemeral_index.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"

namespace quorl::core {

using meridra::common::Unit;
using vdbe::BranchOffset;
namespace insn = vdbe::insn;

std::optional<std::pair<Collation, Affinity>> in_list_lookup_comparison(const Expr::InList& in,
                                                                        const TableReferences* refs) {
  // A list of 9 values is turned away here and one of 10 goes on to the check for a uniform
  // comparison.
  if (!in.rhs || in.rhs->size() < kInListLookupMinimum) return std::nullopt;
  return uniform_in_list_comparison(in, refs);
}

bool in_list_lookup_applies(const Expr::InList& in, const TableReferences* refs) {
  return in_list_lookup_comparison(in, refs).has_value();
}

EngineStatus emit_in_list_lookup(vdbe::ProgramBuilder& b, const Expr::InList& in,
                                 std::pair<Collation, Affinity> comparison, std::size_t lhs, std::size_t target,
                                 const SubTranslate& translate_value) {
  const auto [collation, affinity] = comparison;
  // Both sides take the comparison's affinity, as `lhs = value` converts them, and the index orders and
  // matches the values by the comparison's collation.
  const std::string affinities = affinity == Affinity::Blob ? "" : std::string(1, affinity_letter(affinity));
  auto index = ephemeral_index("in_list_lookup_" + std::to_string(b.offset()), {"value"}, {collation});
  const std::size_t cursor = b.alloc_cursor_id(vdbe::CursorType::btree_index(index));
  // has_null: a value of the list is NULL; v, record: scratch.
  const std::size_t has_null = b.alloc_register();
  const std::size_t v = b.alloc_register();
  const std::size_t record = b.alloc_register();
  BranchOffset built = b.allocate_label();
  // On re-entry Once jumps to `built`, past the opening, the reset of has_null and the inserts, so
  // later evaluations reuse what the first one left.
  b.emit_insn(insn::Once{.target_pc_when_reentered = built});
  b.emit_insn(insn::OpenEphemeral{.cursor_id = cursor, .is_table = false});
  b.emit_insn(insn::Integer{.value = 0, .dest = has_null});
  for (const Expr& value : *in.rhs) {
    // Each value is translated into the same register v and must be inserted before the next one
    // overwrites it, which is why its code may not be hoisted.
    BranchOffset is_null = b.allocate_label(), next = b.allocate_label();
    MERIDRA_CHECK(translate_value(value, v));
    // A NULL never enters the index; it only sets has_null, since a comparison with NULL can never
    // be true.
    b.emit_insn(insn::IsNull{.reg = v, .target_pc = is_null});
    if (!affinities.empty()) b.emit_insn(insn::Affinity{.start_reg = v, .count = 1, .affinities = affinities});
    b.emit_insn(insn::MakeRecord{.start_reg = v, .count = 1, .dest_reg = record, .index_name = index->name});
    b.emit_insn(insn::IdxInsert{.cursor_id = cursor, .record_reg = record, .unpacked_start = std::nullopt,
                                .unpacked_count = std::nullopt, .flags = vdbe::IdxInsertFlags{}});
    b.emit_insn(insn::Goto{.target_pc = next});
    b.resolve_label_checked(is_null);
    b.emit_insn(insn::Integer{.value = 1, .dest = has_null});
    b.resolve_label_checked(next);
  }
  b.resolve_label_checked(built);
  BranchOffset found = b.allocate_label(), null = b.allocate_label(), done = b.allocate_label();
  b.emit_insn(insn::IsNull{.reg = lhs, .target_pc = null});
  if (!affinities.empty()) b.emit_insn(insn::Affinity{.start_reg = lhs, .count = 1, .affinities = affinities});
  b.emit_insn(insn::Found{.cursor_id = cursor, .target_pc = found, .record_reg = lhs, .num_regs = 1});
  // The flag counts only after the probe has missed: 3 IN (3, NULL) is 1, while 4 IN (3, NULL) is
  // NULL.
  b.emit_insn(insn::If{.reg = has_null, .target_pc = null, .jump_if_null = false});
  b.emit_insn(insn::Integer{.value = in.negated ? 1 : 0, .dest = target});
  b.emit_insn(insn::Goto{.target_pc = done});
  b.resolve_label_checked(found);
  b.emit_insn(insn::Integer{.value = in.negated ? 0 : 1, .dest = target});
  b.emit_insn(insn::Goto{.target_pc = done});
  b.resolve_label_checked(null);
  b.emit_insn(insn::Null{.dest = target, .dest_end = std::nullopt});
  b.resolve_label_checked(done);
  b.current_collation.reset();
  return Unit{};
}

}  // namespace quorl::core

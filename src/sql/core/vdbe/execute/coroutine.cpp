// Coroutines: a subquery that produces rows on demand. The yield register holds the address the other
// side resumes at; Yield swaps it with the address after itself, and EndCoroutine sends control back to
// the caller's Yield, which then leaves its loop.
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"

namespace quorl::core::vdbe {

using meridra::common::InvariantError;
using namespace exec;

namespace {

std::uint32_t resume_address(const ProgramState& s, std::size_t yield_reg) {
  const Value& v = s.value(yield_reg);
  if (!v.is_integer() || v.as_integer() < 0 || v.as_integer() > UINT32_MAX) {
    throw InvariantError("yield_reg " + std::to_string(yield_reg) + " contains non-integer value: " + v.debug());
  }
  return static_cast<std::uint32_t>(v.as_integer());
}

}  // namespace

HandlerResult op_init_coroutine(const Program&, ProgramState& s, const Insn& i, const PagerRef&,
                                const MvccStoreRef&) {
  const auto& in = i.expect<insn::InitCoroutine>();
  s.set(in.yield_reg, Value::integer(in.start_offset.target_index()));
  s.set_coroutine_ended(in.yield_reg, false);
  const std::uint32_t target = in.jump_on_definition.target_index();
  if (target == 0) return advance(s);
  s.pc = target;
  return kStep;
}

HandlerResult op_yield(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Yield>();
  if (s.coroutine_ended(in.yield_reg)) return jump(s, in.end_offset);
  const std::uint32_t target = resume_address(s, in.yield_reg);
  if (s.pc == UINT32_MAX) throw InvariantError("Yield: pc overflow: " + std::to_string(s.pc));
  s.set(in.yield_reg, Value::integer(s.pc + 1));
  s.pc = target;
  return kStep;
}

HandlerResult op_end_coroutine(const Program&, ProgramState& s, const Insn& i, const PagerRef&,
                               const MvccStoreRef&) {
  const auto& in = i.expect<insn::EndCoroutine>();
  const std::uint32_t r = resume_address(s, in.yield_reg);
  if (r == 0) throw InvariantError("EndCoroutine: pc overflow: " + std::to_string(r));
  s.set_coroutine_ended(in.yield_reg, true);
  s.pc = r - 1;
  return kStep;
}

}  // namespace quorl::core::vdbe

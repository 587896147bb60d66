// The handler table: each opcode to the handler that runs it, in the order of the instruction list. It
// lives with the handlers rather than with the instruction type, which knows nothing of how it is run.
#include <array>

#include "sql/core/vdbe/execute/handlers.hpp"
#include "sql/core/vdbe/insn.hpp"

namespace quorl::core::vdbe {

InsnFunction opcode_handler(Opcode op) noexcept {
  static constexpr std::array<InsnFunction, kOpcodeCount> kTable = {
#define QUORL_VDBE_TABLE_ENTRY(Name, handler, fields) &handler,
      QUORL_VDBE_INSNS(QUORL_VDBE_TABLE_ENTRY, )
#undef QUORL_VDBE_TABLE_ENTRY
  };
  return kTable[static_cast<std::size_t>(op)];
}

InsnFunction Insn::handler() const noexcept { return opcode_handler(opcode()); }

}  // namespace quorl::core::vdbe

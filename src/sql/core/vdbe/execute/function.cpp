// STAND-IN, written by the bytecode interpreter's developer: the Function instruction's handler belongs
// to the built-in functions, whose developer replaces this file with the real dispatch. Until then a
// program that calls a function fails with a clear error.
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"

namespace quorl::core::vdbe {

HandlerResult op_function(const Program&, ProgramState&, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Function>();
  return meridra::common::Err{
      EngineError::internal("function " + in.func.func.sql_name() + " is not available in this build")};
}

}  // namespace quorl::core::vdbe

// The Function instruction: reads the argument run, dispatches on the function kind, and stores the
// result in the destination register (five registers for the ALTER TABLE rename functions).
#include <variant>

#include "common/overloaded.hpp"
#include "sql/core/functions/alter_rename.hpp"
#include "sql/core/json/functions/dispatch.hpp"
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/function_dispatch.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"
#include "sql/core/vector/vector_functions.hpp"

namespace quorl::core::vdbe {

namespace {

using meridra::common::Err;
using exec::FunctionCall;

// Carries one Function instruction from its argument registers to its destination. A FunctionCall
// checks the argument run's bounds once, and a visit on the function's kind then picks the body.
// The ALTER TABLE renames leave before that visit, because they produce a row of values for
// consecutive registers instead of one value. The visited branches share one result type: an
// error, a value, or an empty optional that leaves the destination as it was. Vector and JSON
// bodies get copies of the arguments, while the others read them through the call.
EngineResult<Value> call_vector(VectorFunc f, const FunctionCall& call) {
  const std::vector<Value> args = call.args_from();
  switch (f) {
    case VectorFunc::Vector:
    case VectorFunc::Vector32: return exec_vector32(args);
    case VectorFunc::Vector64: return exec_vector64(args);
    case VectorFunc::VectorExtract: return exec_vector_extract(args);
    case VectorFunc::VectorDistanceCos: return exec_vector_distance_cos(args);
  }
  return Value::null();
}

// Created by the first JSON call and kept in the program state for later ones. The cast holds only
// while nothing but a JsonCache is stored in this field.
JsonCache& json_cache(ProgramState& s) {
  if (!s.json_cache) s.json_cache = std::make_shared<JsonCache>();
  return *static_cast<JsonCache*>(s.json_cache.get());
}

// The width is tested first so that the unsigned subtraction cannot wrap. With 10 registers and
// width 5, dest 5 passes (registers 5 to 9) and dest 6 fails.
void check_dest(const ProgramState& s, std::size_t dest, std::size_t width) {
  MERIDRA_INVARIANT(width <= s.register_count() && dest <= s.register_count() - width,
                    "the destination of a function lies inside the register file");
}

}  // namespace

HandlerResult op_function(const Program& program, ProgramState& s, const Insn& i, const PagerRef&,
                          const MvccStoreRef&) {
  const auto& in = i.expect<insn::Function>();
  const Func& func = in.func.func;
  const FunctionCall call(s, in.start_reg, in.func.arg_count, func, in.func.collation);

  if (const AlterTableFunc* alter = func.alter_table()) {
    // The loop below writes row.size() registers, so this width has to match the length of
    // SchemaRowValues.
    check_dest(s, in.dest, 5);
    const std::vector<Value> args = call.args_from();
    MERIDRA_TRY(SchemaRowValues row,
                *alter == AlterTableFunc::RenameTable ? exec_rename_table(args) : exec_rename_column(args));
    for (std::size_t k = 0; k < row.size(); ++k) s.set(in.dest + k, std::move(row[k]));
    return exec::advance(s);
  }

  EngineResult<std::optional<Value>> result = std::visit(
      meridra::common::Overloaded{
          [&](const AggFunc&) -> EngineResult<std::optional<Value>> {
            MERIDRA_INVARIANT(false, "Aggregate functions should not be handled here");
            return std::optional<Value>();
          },
          [&](const ScalarFunc& f) { return exec::call_scalar(f, call, program, s, in.constant_mask > 0); },
          [&](const MathFunc& f) -> EngineResult<std::optional<Value>> {
            MERIDRA_TRY(Value v, exec::call_math(f, call));
            return std::optional<Value>(std::move(v));
          },
          [&](const VectorFunc& f) -> EngineResult<std::optional<Value>> {
            MERIDRA_TRY(Value v, call_vector(f, call));
            return std::optional<Value>(std::move(v));
          },
          [&](const JsonFunc& f) -> EngineResult<std::optional<Value>> {
            MERIDRA_TRY(Value v, exec_json_function(f, call.args_from(), json_cache(s)));
            return std::optional<Value>(std::move(v));
          },
          [&](const AlterTableFunc&) -> EngineResult<std::optional<Value>> { return std::optional<Value>(); },
          [&](const ExternalFuncRef& f) -> EngineResult<std::optional<Value>> {
            MERIDRA_TRY(Value v, exec::call_external(*f, call));
            return std::optional<Value>(std::move(v));
          },
      },
      func.variant());
  if (!result.ok()) return Err{std::move(result).error()};
  if (result->has_value()) {
    // Runs before the store, so a value it rejects ends in an error with the destination
    // untouched.
    MERIDRA_CHECK(exec::check_built_value(program, s, **result));
    check_dest(s, in.dest, 1);
    s.set(in.dest, std::move(**result));
  }
  return exec::advance(s);
}

}  // namespace quorl::core::vdbe

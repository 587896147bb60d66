// The aggregation instructions: AggStep folds one row into the accumulator of a group, AggFinal turns
// the accumulator into the aggregate's value. NULL arguments are left out by every built-in aggregate
// but count(*) and the JSON groups (where NULL is a JSON null); min and max order values of different
// kinds NULL < numbers < text < blob. A sum, total or average that is not a number (+inf and -inf
// added) is NULL, as every arithmetic result that is not a number is. Extension aggregates run through
// their callbacks.
#include "sql/core/ext/value_ffi.hpp"
#include "sql/core/json/functions/aggregate.hpp"
#include "sql/core/types/index_key.hpp"
#include "sql/core/types/value_limits.hpp"
#include "sql/core/types/numeric.hpp"
#include "sql/core/vdbe/conversions.hpp"
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;
using meridra::common::InvariantError;
using namespace exec;

namespace {

using Kind = AggFunc::Kind;

AggContext initial_context(const AggFunc& func) {
  switch (func.kind()) {
    case Kind::Avg: return AggContext(AggContext::Avg{});
    case Kind::Sum:
    case Kind::Total: return AggContext(AggContext::Sum{});
    case Kind::Count:
    case Kind::Count0: return AggContext(AggContext::Count{});
    case Kind::Max: return AggContext(AggContext::Max{});
    case Kind::Min: return AggContext(AggContext::Min{});
    case Kind::GroupConcat:
    case Kind::StringAgg: return AggContext(AggContext::GroupConcat{});
    case Kind::External: {
      // An extension aggregate without an init callback is a scalar function and never reaches here.
      const auto& callbacks = func.external();
      if (!callbacks || !callbacks->init || !callbacks->step || !callbacks->finalize) {
        throw InvariantError("extension aggregate " + func.external_name() + " without its callbacks");
      }
      return AggContext(AggContext::External{callbacks->init(), callbacks, std::nullopt});
    }
    default: return AggContext(AggContext::JsonGroup{});
  }
}

void external_step(AggContext::External& e, const ProgramState& s, std::size_t first_arg) {
  const std::int32_t argc = e.callbacks->argc;
  ExtValueList args;
  if (argc > 0) {
    args.reserve(static_cast<std::size_t>(argc));
    for (const Register& r : s.register_range(first_arg, static_cast<std::size_t>(argc))) {
      args.push_back(to_ffi(r.get_value()));
    }
  }
  e.callbacks->step(e.state, argc, args.data());
}

// Adds one value to a running sum. Integers stay exact until a real joins or the 64-bit sum overflows;
// an overflow fails sum() ("integer overflow") and moves total() and avg() to double precision.
EngineStatus add_to_sum(SumAccumulator& acc, const Value& arg, bool overflow_is_error) {
  Value v = arg;
  if (v.is_text() || v.is_blob()) {
    if (!apply_numeric_affinity(v)) {
      // Not a number as a whole: the lenient numeric reading, as a real.
      Numeric n = Numeric::from_value(arg);
      v = Value::real(n.is_integer() ? static_cast<double>(n.as_integer()) : n.is_float() ? n.as_float() : 0.0);
    }
  }
  if (v.is_null()) return meridra::common::Unit{};
  ++acc.count;
  if (v.is_integer() && !acc.is_real) {
    std::int64_t sum;
    if (!__builtin_add_overflow(acc.integer, v.as_integer(), &sum)) {
      acc.integer = sum;
      return meridra::common::Unit{};
    }
    if (overflow_is_error) return Err{EngineError(EngineError::Kind::IntegerOverflow)};
  }
  if (!acc.is_real) {
    acc.real = static_cast<double>(acc.integer);
    acc.is_real = true;
  }
  acc.real += v.is_integer() ? static_cast<double>(v.as_integer()) : v.as_float();
  return meridra::common::Unit{};
}

// Keeps the greater (or smaller) value in the order of index keys, which is total: a NaN sorts first.
// Texts compare under the argument's collation, as ORDER BY would order them.
void keep_extreme(std::optional<Value>& best, const Value& arg, bool want_greater, Collation collation) {
  if (arg.is_null()) return;
  if (!best) {
    best = arg;
    return;
  }
  const std::strong_ordering o = compare_key_values(ValueRef::of(arg), ValueRef::of(*best), collation);
  if (want_greater ? o > 0 : o < 0) best = arg;
}

EngineStatus concat_step(AggContext::GroupConcat& g, const Value& arg, const Value& separator) {
  if (arg.is_null()) return meridra::common::Unit{};
  if (g.started) separator.fmt_display(g.text);
  arg.fmt_display(g.text);
  g.started = true;
  if (g.text.size() > kMaxValueLength) return Err{string_or_blob_too_big()};
  return meridra::common::Unit{};
}

template <class T>
T& context_as(AggContext& ctx, const AggFunc& f) {
  if (T* p = std::get_if<T>(&ctx.storage())) return *p;
  throw InvariantError(std::string("aggregate context of the wrong kind for ") + f.as_str() + ": " + ctx.debug());
}

}  // namespace

HandlerResult op_agg_step(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::AggStep>();
  const Kind kind = in.func.kind();
  Register& acc_reg = s.reg(in.acc_reg);
  if (!acc_reg.is_aggregate()) acc_reg = Register::aggregate(initial_context(in.func));
  AggContext& ctx = *acc_reg.aggregate_if();
  switch (kind) {
    case Kind::Avg:
      MERIDRA_CHECK(add_to_sum(context_as<AggContext::Avg>(ctx, in.func).sum, s.value(in.col), false));
      break;
    case Kind::Sum:
      MERIDRA_CHECK(add_to_sum(context_as<AggContext::Sum>(ctx, in.func).sum, s.value(in.col), true));
      break;
    case Kind::Total:
      MERIDRA_CHECK(add_to_sum(context_as<AggContext::Sum>(ctx, in.func).sum, s.value(in.col), false));
      break;
    case Kind::Count:
      if (!s.value(in.col).is_null()) ++context_as<AggContext::Count>(ctx, in.func).count;
      break;
    case Kind::Count0: ++context_as<AggContext::Count>(ctx, in.func).count; break;
    case Kind::Max:
      keep_extreme(context_as<AggContext::Max>(ctx, in.func).best, s.value(in.col), true,
                   in.collation.value_or(Collation::Binary));
      break;
    case Kind::Min:
      keep_extreme(context_as<AggContext::Min>(ctx, in.func).best, s.value(in.col), false,
                   in.collation.value_or(Collation::Binary));
      break;
    case Kind::GroupConcat:
    case Kind::StringAgg:
      MERIDRA_CHECK(concat_step(context_as<AggContext::GroupConcat>(ctx, in.func), s.value(in.col),
                                s.value(in.delimiter)));
      break;
    case Kind::JsonGroupArray:
    case Kind::JsonbGroupArray:
      MERIDRA_CHECK(json_group_step(context_as<AggContext::JsonGroup>(ctx, in.func).bytes,
                                    std::span<const Value>(&s.value(in.col), 1), false));
      break;
    case Kind::JsonGroupObject:
    case Kind::JsonbGroupObject: {
      const Value pair[] = {s.value(in.col), s.value(in.delimiter)};
      MERIDRA_CHECK(json_group_step(context_as<AggContext::JsonGroup>(ctx, in.func).bytes, pair, true));
      break;
    }
    case Kind::External: external_step(context_as<AggContext::External>(ctx, in.func), s, in.col); break;
  }
  return advance(s);
}

HandlerResult op_agg_final(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::AggFinal>();
  const Kind kind = in.func.kind();
  Register& reg = s.reg(in.register_);
  if (const Value* v = reg.value_if()) {
    if (!v->is_null()) throw InvariantError("Unexpected value " + v->debug() + " in AggFinal");
    // No row reached the aggregate.
    if (kind == Kind::Count || kind == Kind::Count0) reg.set_value(Value::integer(0));
    else if (kind == Kind::Total) reg.set_value(Value::real(0.0));
    return advance(s);
  }
  AggContext* ctx = reg.aggregate_if();
  if (!ctx) throw InvariantError("AggFinal on a register holding " + reg.debug());
  Value out;
  switch (kind) {
    case Kind::Avg: {
      const SumAccumulator& sum = context_as<AggContext::Avg>(*ctx, in.func).sum;
      if (sum.count > 0) out = Numeric::real(sum.as_double() / static_cast<double>(sum.count)).to_value();
      break;
    }
    case Kind::Sum: {
      const SumAccumulator& sum = context_as<AggContext::Sum>(*ctx, in.func).sum;
      if (sum.count > 0) out = sum.is_real ? Numeric::real(sum.real).to_value() : Value::integer(sum.integer);
      break;
    }
    case Kind::Total: out = Numeric::real(context_as<AggContext::Sum>(*ctx, in.func).sum.as_double()).to_value(); break;
    case Kind::Count:
    case Kind::Count0: out = Value::integer(context_as<AggContext::Count>(*ctx, in.func).count); break;
    case Kind::Max: out = context_as<AggContext::Max>(*ctx, in.func).best.value_or(Value()); break;
    case Kind::Min: out = context_as<AggContext::Min>(*ctx, in.func).best.value_or(Value()); break;
    case Kind::GroupConcat:
    case Kind::StringAgg: {
      auto& g = context_as<AggContext::GroupConcat>(*ctx, in.func);
      if (g.started) out = Value::text(std::move(g.text));
      break;
    }
    case Kind::JsonGroupArray:
    case Kind::JsonGroupObject:
    case Kind::JsonbGroupArray:
    case Kind::JsonbGroupObject: {
      const bool binary = kind == Kind::JsonbGroupArray || kind == Kind::JsonbGroupObject;
      MERIDRA_TRY(out, finalize_json_group(context_as<AggContext::JsonGroup>(*ctx, in.func).bytes, binary));
      break;
    }
    case Kind::External: {
      auto& e = context_as<AggContext::External>(*ctx, in.func);
      if (!e.finalized) {
        MERIDRA_TRY(Value v, from_ffi(e.callbacks->finalize(e.state)));
        e.finalized = std::move(v);
      }
      out = *e.finalized;
      break;
    }
  }
  reg.set_value(std::move(out));
  return advance(s);
}

}  // namespace quorl::core::vdbe

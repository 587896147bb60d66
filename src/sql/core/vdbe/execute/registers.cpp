// Register and control-flow instructions: constants and parameters into registers, moving, copying and
// clearing registers, coercions, LIMIT/OFFSET counters, jumps and subroutines, and NullRow.
#include <cmath>

#include "common/saturating_cast.hpp"
#include "sql/core/types/text_to_number.hpp"
#include "sql/core/vdbe/conversions.hpp"
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/deferred_seek.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;
using meridra::common::InvariantError;
using namespace exec;

HandlerResult op_init(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  return jump(s, i.expect<insn::Init>().target_pc);
}

HandlerResult op_goto(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  return jump(s, i.expect<insn::Goto>().target_pc);
}

HandlerResult op_noop(const Program&, ProgramState& s, const Insn&, const PagerRef&, const MvccStoreRef&) {
  return advance(s);
}

// Together with Return this forms a subroutine call: the address of the following instruction goes
// into return_reg and control moves to target_pc. A Gosub at pc 7 stores 8, and a Return on the
// same register then continues at 8. The subroutine must leave that register alone until it
// returns.
HandlerResult op_gosub(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Gosub>();
  s.set(in.return_reg, Value::integer(static_cast<std::uint32_t>(s.pc + 1)));
  return jump(s, in.target_pc);
}

// An integer in return_reg is taken as the next pc. With any other value the outcome depends on
// can_fallthrough: either execution goes on with the next instruction or the statement fails with
// an internal error.
HandlerResult op_return(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Return>();
  const Value& v = s.value(in.return_reg);
  if (v.is_integer()) {
    const std::int64_t target = v.as_integer();
    // The bounds are tested before the narrowing to 32 bits below, which would otherwise turn
    // 4294967296 into pc 0 and carry on at the wrong instruction.
    if (target < 0 || target > UINT32_MAX) {
      throw InvariantError("Return register is negative: " + std::to_string(target));
    }
    s.pc = static_cast<std::uint32_t>(target);
    return kStep;
  }
  // Since BeginSubrtn sets its register to NULL, a body entered in line rather than through Gosub
  // reaches this point without an address and can simply run on.
  if (!in.can_fallthrough) return Err{EngineError::internal("Return register is not an integer")};
  return advance(s);
}

// Serves both Null and BeginSubrtn, whose effect on the registers is the same; only the
// instruction the range is read from differs.
HandlerResult op_null(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  std::size_t dest;
  OptReg dest_end;
  if (const auto* n = i.get_if<insn::Null>()) {
    dest = n->dest, dest_end = n->dest_end;
  } else {
    const auto& b = i.expect<insn::BeginSubrtn>();
    dest = b.dest, dest_end = b.dest_end;
  }
  if (!dest_end) {
    s.reg(dest).set_null();
  } else {
    // The end is inclusive: dest 3 with dest_end 5 clears registers 3, 4 and 5. An end below dest
    // clears nothing.
    for (std::size_t r = dest; r <= *dest_end; ++r) s.reg(r).set_null();
  }
  return advance(s);
}

HandlerResult op_soft_null(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  s.reg(i.expect<insn::SoftNull>().reg).set_null();
  return advance(s);
}

HandlerResult op_null_row(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::NullRow>();
  expect_btree_type(p, in.cursor_id, "NullRow");
  // Only the cursor's state changes here; no register is written.
  s.cursor(in.cursor_id).as_btree().null_row = true;
  // A seek still pending from the last index entry (the unmatched side of a LEFT JOIN read through an
  // index) would move the cursor back onto that row at its next read, and the row of NULLs would read
  // that row's values.
  drop_deferred_seek(s, in.cursor_id);
  return advance(s);
}

HandlerResult op_integer(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Integer>();
  s.set(in.dest, Value::integer(in.value));
  return advance(s);
}

HandlerResult op_int64(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Int64>();
  s.set(in.out_reg, Value::integer(in.value));
  return advance(s);
}

HandlerResult op_real(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Real>();
  s.set(in.dest, Value::real(in.value));
  return advance(s);
}

HandlerResult op_string8(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::String8>();
  s.set(in.dest, Value::text(in.value));
  return advance(s);
}

HandlerResult op_blob(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Blob>();
  s.set(in.dest, Value::blob(in.value));
  return advance(s);
}

HandlerResult op_variable(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Variable>();
  s.set(in.dest, s.parameter(in.index));
  return advance(s);
}

HandlerResult op_move(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Move>();
  for (std::size_t k = 0; k < in.count; ++k) {
    // The value is held aside while the source is cleared, so a register moved onto itself keeps
    // its value. Going upwards also suits a destination that overlaps the source from below:
    // moving three registers from 5 to 4 fills 4, 5 and 6 with the old 5, 6 and 7 and leaves 7
    // NULL.
    Register taken = std::move(s.reg(in.source_reg + k));
    s.reg(in.source_reg + k).set_null();
    s.reg(in.dest_reg + k) = std::move(taken);
  }
  return advance(s);
}

HandlerResult op_copy(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Copy>();
  // The bound is inclusive, unlike Move's count: amount 0 copies one register and amount 2 copies
  // three.
  for (std::size_t k = 0; k <= in.amount; ++k) {
    if (in.src_reg + k == in.dst_reg + k) continue;
    s.reg(in.dst_reg + k) = s.reg(in.src_reg + k);
  }
  return advance(s);
}

// Leaves an integer in the register or fails the statement. Integers stay untouched, whole floats
// and numeric text are converted in place, and everything else, NULL included, is a mismatch.
HandlerResult op_must_be_int(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::MustBeInt>();
  const Value& v = s.value(in.reg);
  // A value that must be an integer (a rowid, a LIMIT) and is none: the statement has already been
  // translated, so this is the run-time error of a wrong type, not a parse error.
  auto fail = [] { return Err{EngineError(EngineError::Kind::Constraint, "datatype mismatch")}; };
  switch (v.kind()) {
    case ValueKind::Integer: break;
    case ValueKind::Float: {
      const double x = v.as_float();
      const double t = std::trunc(x);
      // Comparing with the truncated value rejects fractions and NaN, and the magnitude bound
      // rejects infinities. Below that bound, which is 2^51, the cast to a 64-bit integer is
      // exact: 7.0 becomes 7, while 7.5 fails.
      if (!(x == t && std::fabs(t) < 2251799813685248.0)) return fail();
      s.set(in.reg, Value::integer(static_cast<std::int64_t>(t)));
      break;
    }
    case ValueKind::Text: {
      std::optional<Value> n = checked_cast_text_to_numeric(v.text_bytes());
      if (!n) return fail();
      s.set(in.reg, n->is_integer() ? std::move(*n)
                                    : Value::integer(meridra::common::saturating_cast<std::int64_t>(n->as_float())));
      break;
    }
    default: return fail();
  }
  return advance(s);
}

HandlerResult op_real_affinity(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::RealAffinity>();
  const Value& v = s.value(in.register_);
  // Values other than integers, NULL among them, pass through unchanged. An integer beyond 2^53 in
  // magnitude may be rounded by the conversion.
  if (v.is_integer()) s.set(in.register_, Value::real(static_cast<double>(v.as_integer())));
  return advance(s);
}

HandlerResult op_affinity(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Affinity>();
  // Letter k belongs to register start_reg + k, so the lengths must agree before the loop indexes
  // the string by count.
  if (in.affinities.size() != in.count) {
    return Err{EngineError::internal("Affinity: the length of affinities does not match the count")};
  }
  for (std::size_t k = 0; k < in.count; ++k) {
    const char letter = in.affinities[k];
    std::optional<core::Affinity> a = affinity_from_letter(letter);
    // An unknown letter stops the loop midway; the registers before it have already been
    // converted.
    if (!a) return Err{EngineError::internal(std::string("Invalid affinity character: ") + letter)};
    apply_affinity(s.reg(in.start_reg + k), *a);
  }
  return advance(s);
}

// Counts down while positive: with decrement_by 1, a register holding 2 jumps twice, leaving 1 and
// then 0, and the third time falls through with the 0 unchanged.
HandlerResult op_if_pos(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::IfPos>();
  const Value& v = s.value(in.reg);
  if (!v.is_integer()) return Err{EngineError::internal("IfPos: the value in the register is not an integer")};
  const std::int64_t n = v.as_integer();
  if (n <= 0) return advance(s);
  // The result may go below zero, as 2 less 5 stores -3; the next IfPos on the register then falls
  // through.
  s.set(in.reg, Value::integer(static_cast<std::int64_t>(static_cast<std::uint64_t>(n) - in.decrement_by)));
  return jump(s, in.target_pc);
}

HandlerResult op_decr_jump_zero(const Program&, ProgramState& s, const Insn& i, const PagerRef&,
                                const MvccStoreRef&) {
  const auto& in = i.expect<insn::DecrJumpZero>();
  const Value& v = s.value(in.reg);
  if (!v.is_integer()) throw InvariantError("DecrJumpZero on non-integer register");
  // The decrement comes before the test, so a counter of 3 jumps on the third pass. One that
  // starts at 0 becomes -1 and does not jump. Unsigned arithmetic makes the smallest integer wrap
  // instead of overflowing, which would be undefined for a signed type.
  const std::int64_t n = static_cast<std::int64_t>(static_cast<std::uint64_t>(v.as_integer()) - 1);
  s.set(in.reg, Value::integer(n));
  return branch(s, n == 0, in.target_pc);
}

// Computes how many rows LIMIT and OFFSET span together. Limit 10 with offset 5 gives 15, and a
// negative offset counts as 0, so limit 10 with offset -3 gives 10. A limit of zero or less gives
// -1 whatever the offset.
HandlerResult op_offset_limit(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::OffsetLimit>();
  const Value& limit = s.value(in.limit_reg);
  if (!limit.is_integer()) return Err{EngineError::internal("OffsetLimit: the value in limit_reg is not an integer")};
  const Value& offset = s.value(in.offset_reg);
  if (!offset.is_integer()) {
    return Err{EngineError::internal("OffsetLimit: the value in offset_reg is not an integer")};
  }
  std::int64_t combined = -1;
  if (limit.as_integer() > 0) {
    const std::int64_t off = std::max<std::int64_t>(0, offset.as_integer());
    // On overflow the builtin still stores the wrapped sum, so combined has to be set back to -1
    // explicitly.
    if (__builtin_add_overflow(limit.as_integer(), off, &combined)) combined = -1;
  }
  s.set(in.combined_reg, Value::integer(combined));
  return advance(s);
}

}  // namespace quorl::core::vdbe

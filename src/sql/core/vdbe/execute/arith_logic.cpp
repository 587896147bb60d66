// Arithmetic, bitwise, logic and comparison instructions: they read operand registers, compute with the
// value operations, and write a destination register or move the pc. No cursor, pager or schema.
#include <optional>

#include "common/saturating_cast.hpp"
#include "sql/core/functions/concat_values.hpp"
#include "sql/core/types/index_key.hpp"
#include "sql/core/types/numeric.hpp"
#include "sql/core/types/value_order.hpp"
#include "sql/core/vdbe/conversions.hpp"
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;
using namespace exec;

namespace {

// Reads both operands as Numeric, NULLs and texts included, and leaves the rules for them to op.
// The result is complete before dest is written, so dest may be one of the operand registers.
template <class Op>
HandlerResult arithmetic(ProgramState& s, std::size_t lhs, std::size_t rhs, std::size_t dest, Op op) {
  Numeric r = op(Numeric::from_value(s.value(lhs)), Numeric::from_value(s.value(rhs)));
  s.set(dest, r.to_value());
  return advance(s);
}

// Both operands must have an integer reading; if either lacks one the result is NULL and op is not
// called. The lambdas and shift functions passed in therefore only deal with plain 64-bit
// integers.
template <class Op>
HandlerResult bitwise(ProgramState& s, std::size_t lhs, std::size_t rhs, std::size_t dest, Op op) {
  std::optional<std::int64_t> a = value_as_integer(s.value(lhs));
  std::optional<std::int64_t> b = value_as_integer(s.value(rhs));
  s.set(dest, a && b ? Value::integer(op(*a, *b)) : Value::null());
  return advance(s);
}

// a << n with the dialect's rules for large and negative shift counts.
std::int64_t shift_left(std::int64_t a, std::int64_t n);

// A negative count shifts the other way by its magnitude: 5 >> -2 becomes 5 << 2, which is 20.
// INT64_MIN has no positive counterpart, so it is answered before the negation with 0, what a left
// shift of 64 or more gives. Counts from 64 up are beyond what the C++ operator defines and leave
// only copies of the sign: -1 for a negative a, else 0.
std::int64_t shift_right(std::int64_t a, std::int64_t n) {
  if (n < 0) return n == INT64_MIN ? 0 : shift_left(a, -n);
  if (n >= 64) return a < 0 ? -1 : 0;
  return a >> n;
}

std::int64_t shift_left(std::int64_t a, std::int64_t n) {
  if (n < 0) {
    // INT64_MIN has to be tested first, since the -n to its right would overflow for it. What
    // passes this line is a magnitude of 1 to 63, so -8 << -1 gives -4 while -8 << -70 gives -1.
    if (n == INT64_MIN || -n >= 64) return a < 0 ? -1 : 0;
    return a >> -n;
  }
  if (n >= 64) return 0;
  // Shifting the unsigned bit pattern drops whatever passes the top bit and lets a bit land in the
  // sign: 1 << 63 gives INT64_MIN.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << n);
}

// Carries three-valued logic back into a register: true is 1, false is 0, and an empty optional,
// meaning unknown, is NULL.
Value from_truth(std::optional<bool> t) { return t ? Value::integer(*t ? 1 : 0) : Value::null(); }

}  // namespace

HandlerResult op_add(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Add>();
  return arithmetic(s, in.lhs, in.rhs, in.dest, Numeric::add);
}

HandlerResult op_subtract(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Subtract>();
  return arithmetic(s, in.lhs, in.rhs, in.dest, Numeric::sub);
}

HandlerResult op_multiply(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Multiply>();
  return arithmetic(s, in.lhs, in.rhs, in.dest, Numeric::mul);
}

HandlerResult op_divide(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Divide>();
  return arithmetic(s, in.lhs, in.rhs, in.dest, Numeric::div);
}

// The remainder is computed on the integer readings of both operands even when one is real; the
// real flag decides only the kind of the result, so 7 % 3 gives 1 and 7.0 % 3 gives 1.0. When an
// operand has no integer reading or the divisor is 0, out keeps its default value.
HandlerResult op_remainder(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Remainder>();
  const Value& l = s.value(in.lhs);
  const Value& r = s.value(in.rhs);
  const bool real = Numeric::from_value(l).is_float() || Numeric::from_value(r).is_float();
  std::optional<std::int64_t> a = value_as_integer(l);
  std::optional<std::int64_t> b = value_as_integer(r);
  Value out;
  if (a && b && *b != 0) {
    // INT64_MIN % -1 overflows in C++ and can trap. Dividing by -1 leaves no remainder for any
    // integer, so the constant 0 is exact.
    const std::int64_t m = *b == -1 ? 0 : *a % *b;
    out = real ? Value::real(static_cast<double>(m)) : Value::integer(m);
  }
  s.set(in.dest, std::move(out));
  return advance(s);
}

HandlerResult op_bit_and(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::BitAnd>();
  return bitwise(s, in.lhs, in.rhs, in.dest, [](std::int64_t a, std::int64_t b) { return a & b; });
}

HandlerResult op_bit_or(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::BitOr>();
  return bitwise(s, in.lhs, in.rhs, in.dest, [](std::int64_t a, std::int64_t b) { return a | b; });
}

HandlerResult op_shift_left(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::ShiftLeft>();
  return bitwise(s, in.lhs, in.rhs, in.dest, shift_left);
}

HandlerResult op_shift_right(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::ShiftRight>();
  return bitwise(s, in.lhs, in.rhs, in.dest, shift_right);
}

// In two's complement ~a equals -a - 1, so 5 gives -6. An operand without an integer reading gives
// NULL.
HandlerResult op_bit_not(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::BitNot>();
  std::optional<std::int64_t> a = value_as_integer(s.value(in.reg));
  s.set(in.dest, a ? Value::integer(~*a) : Value::null());
  return advance(s);
}

// The length limit is asked for on each execution from the program and its state. If concatenation
// fails, the error leaves through MERIDRA_TRY before dest is written or the pc advances.
HandlerResult op_concat(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Concat>();
  MERIDRA_TRY(Value v, concat_values(s.value(in.lhs), s.value(in.rhs), exec::value_length_limit(p, s)));
  s.set(in.dest, std::move(v));
  return advance(s);
}

// One false operand settles the result whatever the other is, so 0 AND NULL is 0. With no false
// operand and at least one NULL, r stays empty, so 1 AND NULL is NULL.
HandlerResult op_and(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::And>();
  std::optional<bool> a = value_truth(s.value(in.lhs));
  std::optional<bool> b = value_truth(s.value(in.rhs));
  std::optional<bool> r;
  if ((a && !*a) || (b && !*b)) r = false;
  else if (a && b) r = true;
  s.set(in.dest, from_truth(r));
  return advance(s);
}

// The mirror of op_and: one true operand settles the result, so 1 OR NULL is 1, whereas 0 OR NULL
// leaves r empty and stores NULL.
HandlerResult op_or(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Or>();
  std::optional<bool> a = value_truth(s.value(in.lhs));
  std::optional<bool> b = value_truth(s.value(in.rhs));
  std::optional<bool> r;
  if ((a && *a) || (b && *b)) r = true;
  else if (a && b) r = false;
  s.set(in.dest, from_truth(r));
  return advance(s);
}

HandlerResult op_not(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Not>();
  std::optional<bool> a = value_truth(s.value(in.reg));
  s.set(in.dest, from_truth(a ? std::optional<bool>(!*a) : std::nullopt));
  return advance(s);
}

// A NULL has no truth value, so the instruction's own jump_if_null decides whether the branch is
// taken.
HandlerResult op_if(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::If>();
  std::optional<bool> t = value_truth(s.value(in.reg));
  return branch(s, t ? *t : in.jump_if_null, in.target_pc);
}

// Only a known truth value is negated. jump_if_null is used as it stands, so for a NULL operand If
// and IfNot with the same flag behave alike.
HandlerResult op_if_not(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::IfNot>();
  std::optional<bool> t = value_truth(s.value(in.reg));
  return branch(s, t ? !*t : in.jump_if_null, in.target_pc);
}

// Looks at the register through value_if, so one that holds an accumulator instead of a value
// counts as not NULL and execution falls through.
HandlerResult op_is_null(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::IsNull>();
  const Value* v = s.reg(in.reg).value_if();
  return branch(s, v != nullptr && v->is_null(), in.target_pc);
}

HandlerResult op_not_null(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::NotNull>();
  return branch(s, !s.value(in.reg).is_null(), in.target_pc);
}

// Tests only for the presence of NULL: operands 5 and 7 give 0, operands 5 and NULL give NULL.
HandlerResult op_zero_or_null(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::ZeroOrNull>();
  const bool null = s.value(in.rg1).is_null() || s.value(in.rg2).is_null();
  s.set(in.dest, null ? Value::null() : Value::integer(0));
  return advance(s);
}

namespace {

enum class Relation { Eq, Ne, Lt, Le, Gt, Ge };

// Maps an instruction type to its relation so that one comparison template serves all six. The
// primary template has no body, so a further comparison instruction needs its own specialization.
template <class T>
Relation relation_of();
template <> Relation relation_of<insn::Eq>() { return Relation::Eq; }
template <> Relation relation_of<insn::Ne>() { return Relation::Ne; }
template <> Relation relation_of<insn::Lt>() { return Relation::Lt; }
template <> Relation relation_of<insn::Le>() { return Relation::Le; }
template <> Relation relation_of<insn::Gt>() { return Relation::Gt; }
template <> Relation relation_of<insn::Ge>() { return Relation::Ge; }

// Takes a partial ordering so that strong results convert to it as well. An unordered result
// satisfies Ne and none of the other relations.
bool holds(Relation rel, std::partial_ordering o) {
  switch (rel) {
    case Relation::Eq: return o == 0;
    case Relation::Ne: return o != 0;
    case Relation::Lt: return o < 0;
    case Relation::Le: return o <= 0;
    case Relation::Gt: return o > 0;
    case Relation::Ge: return o >= 0;
  }
  return false;
}

// The comparison of Eq..Ge after the NULL rules: equality by Value::eq for Eq and Ne, the value order
// for the others (a NaN makes them false), texts under the collation.
bool compare_values_for(Relation rel, const Value& a, const Value& b, std::optional<Collation> collation) {
  // Two texts go through the collation for every relation, Eq and Ne included, so texts with
  // different bytes are equal if the collation says so.
  if (a.is_text() && b.is_text()) {
    return holds(rel, compare_text(collation.value_or(Collation::Binary), a.text_bytes(), b.text_bytes()));
  }
  if (rel == Relation::Eq) return a.eq(b);
  if (rel == Relation::Ne) return !a.eq(b);
  std::partial_ordering o = compare_values(a, b);
  if (o == std::partial_ordering::unordered) return false;
  return holds(rel, o);
}

// Applies the comparison affinity to a copy.
void convert_for(Affinity affinity, Value& v, bool any_text) {
  switch (affinity) {
    // REAL converts as NUMERIC does: an integer kept as it is compares exactly with a real, where made a
    // double 2^53 + 1 would equal 2^53.0 (and the seek keys of an index over a REAL column are kept the
    // same way, so that the comparison and the seek that stands for it agree).
    case Affinity::Integer:
    case Affinity::Numeric:
    case Affinity::Real:
      // The result is ignored on purpose of the rules: a text that is not wholly a number, such as
      // '12abc', stays a text and is compared as one.
      if (any_text) apply_numeric_affinity(v);
      return;
    case Affinity::Text:
      // Gives the stored text form, so the real 3.0 becomes '3.0' while the integer 3 becomes '3'.
      // Operands that are already texts stay as they are.
      if (any_text) numeric_to_text(v);
      return;
    case Affinity::Blob: return;
  }
}

// Settles NULLs first, then pairs that need no conversion, and only then converts copies. The
// affinity can reverse an answer: '10' > 9 holds under Numeric, where the text becomes 10, but
// fails under Text, where 9 becomes '9' and '10' sorts before it in binary order.
template <class T>
HandlerResult comparison(ProgramState& s, const T& in) {
  const Relation rel = relation_of<T>();
  const Affinity affinity = in.flags.affinity();
  const Value& l = s.value(in.lhs);
  const Value& r = s.value(in.rhs);
  if (l.is_null() || r.is_null()) {
    bool take = in.flags.jump_if_null();
    // null_eq matters only to Eq and Ne, where Value::eq then decides in place of jump_if_null.
    // The four ordering relations follow jump_if_null whatever null_eq says.
    if (in.flags.null_eq() && (rel == Relation::Eq || rel == Relation::Ne)) {
      take = rel == Relation::Eq ? l.eq(r) : !l.eq(r);
    }
    return branch(s, take, in.target_pc);
  }
  if (l.is_integer() && r.is_integer()) return branch(s, compare_values_for(rel, l, r, in.collation), in.target_pc);
  const bool any_text = l.is_text() || r.is_text();
  // Conversions start only when a text is involved, so two numbers compare as numbers even under
  // Text affinity, and Blob affinity converts nothing.
  if (affinity == Affinity::Blob || !any_text) {
    return branch(s, compare_values_for(rel, l, r, in.collation), in.target_pc);
  }
  // The affinity applies to copies only: the operand registers keep their values. A converted operand
  // written back would change a constant register shared by every row and by the other members of an
  // IN list (0 made '0' against a TEXT column no longer equals the integer 0 of the next comparison).
  Value a = l;
  Value b = r;
  convert_for(affinity, a, any_text);
  convert_for(affinity, b, any_text);
  return branch(s, compare_values_for(rel, a, b, in.collation), in.target_pc);
}

}  // namespace

HandlerResult op_comparison(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  switch (i.opcode()) {
    case Opcode::Eq: return comparison(s, i.expect<insn::Eq>());
    case Opcode::Ne: return comparison(s, i.expect<insn::Ne>());
    case Opcode::Lt: return comparison(s, i.expect<insn::Lt>());
    case Opcode::Le: return comparison(s, i.expect<insn::Le>());
    case Opcode::Gt: return comparison(s, i.expect<insn::Gt>());
    case Opcode::Ge: return comparison(s, i.expect<insn::Ge>());
    default: return comparison(s, i.expect<insn::Eq>());
  }
}

// Compares two register blocks column by column, stops at the first difference and leaves the
// ordering in compare_result for op_jump. For (1, 5) against (1, 7) the first column ties and the
// second gives less.
HandlerResult op_compare(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Compare>();
  // Block a must end at or before the start of block b: with a at 3 and a count of 2, b may start
  // at 5 but not at 4.
  if (in.start_reg_a + in.count > in.start_reg_b) {
    return Err{EngineError::internal("Compare registers overlap")};
  }
  // Without columns there is no ordering to keep. Any earlier result is cleared as well, so a Jump
  // that follows directly reports an error.
  if (in.count == 0) {
    s.compare_result.reset();
    return advance(s);
  }
  const Collation collation = in.collation.value_or(Collation::Binary);
  std::strong_ordering result = std::strong_ordering::equal;
  for (std::size_t k = 0; k < in.count && result == 0; ++k) {
    // The key order is total: a NaN sorts before every other number, as in index keys.
    result = compare_key_values(ValueRef::of(s.value(in.start_reg_a + k)), ValueRef::of(s.value(in.start_reg_b + k)),
                                collation);
  }
  s.compare_result = result;
  return advance(s);
}

// Turns the ordering left by op_compare into one of three targets.
HandlerResult op_jump(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Jump>();
  std::optional<std::strong_ordering> result = s.compare_result;
  // The result is used up here, so each Jump needs a Compare of its own and cannot act on a stale
  // ordering.
  s.compare_result.reset();
  if (!result) return Err{EngineError::internal("Jump without compare")};
  if (*result < 0) return jump(s, in.target_pc_lt);
  if (*result == 0) return jump(s, in.target_pc_eq);
  return jump(s, in.target_pc_gt);
}

}  // namespace quorl::core::vdbe

// Expression instructions one at a time: arithmetic and bitwise operators, three-valued logic, the
// comparison jumps with their affinities and NULL rules, Compare/Jump, and the register instructions.
#include <cmath>
#include <limits>

#include "vdbe_fixture.hpp"

namespace quorl::core::vdbe::testing {
namespace {

// The value an operator leaves in register 3 for operands in registers 1 and 2.
template <class Op>
std::string binary(const Value& a, const Value& b) {
  // Registers are numbered from 1 but the vector from 0, so regs[2] is register 3. The third value
  // only provides the destination register. An error comes back as text, so a failed check shows
  // the message.
  OneStep r = run_one(Op{.lhs = 1, .rhs = 2, .dest = 3}, {a, b, N()});
  return r.error ? r.error->to_string() : r.regs[2].debug();
}

TEST(ArithmeticTest, OperatorsFollowTheNumericRules) {
  // An integer result that does not fit in 64 bits becomes a real instead of wrapping: INT64_MAX +
  // 1 gives 2^63.
  EXPECT_EQ(binary<insn::Add>(I(INT64_MAX), I(1)), F(9223372036854775808.0).debug());
  EXPECT_EQ(binary<insn::Multiply>(I(INT64_MAX), I(2)), F(18446744073709551614.0).debug());
  EXPECT_EQ(binary<insn::Divide>(I(7), I(2)), I(3).debug());
  // Division by zero is NULL and not an error, for integer and real operands alike.
  EXPECT_EQ(binary<insn::Divide>(I(7), I(0)), N().debug());
  EXPECT_EQ(binary<insn::Divide>(F(7), I(0)), N().debug());
  // The one integer division that overflows: 2^63 has no int64 form, and doing it natively in C++
  // would be undefined.
  EXPECT_EQ(binary<insn::Divide>(I(INT64_MIN), I(-1)), F(9223372036854775808.0).debug());
  // Text without a leading number counts as integer 0, so the sum stays an integer. "1.5" in the
  // next check makes it a real.
  EXPECT_EQ(binary<insn::Add>(T("abc"), I(1)), I(1).debug());
  EXPECT_EQ(binary<insn::Add>(T("1.5"), I(1)), F(2.5).debug());
  EXPECT_EQ(binary<insn::Add>(N(), I(1)), N().debug());
  // Infinity minus infinity is NaN, which is stored as NULL.
  EXPECT_EQ(binary<insn::Subtract>(F(INFINITY), F(INFINITY)), N().debug());
  // Both operands are cut to integers first, so this is 7 % 2 = 1 and not 1.5. The result is still
  // a real because one operand was.
  EXPECT_EQ(binary<insn::Remainder>(F(7.5), I(2)), F(1.0).debug());
  EXPECT_EQ(binary<insn::Remainder>(I(-7), I(3)), I(-1).debug());
  EXPECT_EQ(binary<insn::Remainder>(I(7), I(0)), N().debug());
  // Mathematically 0, but it needs its own path because the native C++ operation is undefined for
  // this pair.
  EXPECT_EQ(binary<insn::Remainder>(I(INT64_MIN), I(-1)), I(0).debug());
}

TEST(ArithmeticTest, BitwiseAndShifts) {
  // Shifting by the full width or more must be handled apart, since a native C++ shift by 64 is
  // undefined. A left shift then leaves 0.
  EXPECT_EQ(binary<insn::ShiftLeft>(I(1), I(64)), I(0).debug());
  EXPECT_EQ(binary<insn::ShiftRight>(I(-8), I(1)), I(-4).debug());
  // A negative count shifts the other way: 1 << -1 is 1 >> 1 = 0, and 1 >> -2 below is 1 << 2 = 4.
  EXPECT_EQ(binary<insn::ShiftLeft>(I(1), I(-1)), I(0).debug());
  // Right shifts copy the sign bit, so a negative number ends at -1 however far it is shifted.
  EXPECT_EQ(binary<insn::ShiftRight>(I(-1), I(100)), I(-1).debug());
  EXPECT_EQ(binary<insn::ShiftRight>(I(1), I(-2)), I(4).debug());
  // INT64_MIN cannot be negated in 64 bits, so reversing the direction needs care. It acts as a
  // very long right shift, leaving -1 here, and as a very long left shift in the next check,
  // leaving 0.
  EXPECT_EQ(binary<insn::ShiftLeft>(I(-1), I(INT64_MIN)), I(-1).debug());
  EXPECT_EQ(binary<insn::ShiftRight>(I(3), I(INT64_MIN)), I(0).debug());
  EXPECT_EQ(binary<insn::BitAnd>(N(), I(1)), N().debug());
  EXPECT_EQ(binary<insn::BitOr>(T("3"), I(4)), I(7).debug());
  EXPECT_EQ(binary<insn::Concat>(I(1), T("a")), T("1a").debug());
  EXPECT_EQ(binary<insn::Concat>(N(), T("a")), N().debug());
}

TEST(LogicTest, ThreeValuedTruthTables) {
  const Value t = I(1), f = I(0), n = N();
  // False decides an AND and true decides an OR whatever the other side is, so NULL gives way
  // there. In the other cases the result stays NULL.
  EXPECT_EQ(binary<insn::And>(n, f), I(0).debug());
  EXPECT_EQ(binary<insn::And>(n, t), N().debug());
  EXPECT_EQ(binary<insn::Or>(n, t), I(1).debug());
  EXPECT_EQ(binary<insn::Or>(n, f), N().debug());
  // Truth is tested on the numeric value before any cut to an integer; 0.5 would otherwise become
  // 0 and count as false.
  EXPECT_EQ(binary<insn::And>(T("0.5"), t), I(1).debug());
  EXPECT_EQ(run_one(insn::Not{.reg = 1, .dest = 2}, {n, N()}).regs[1].debug(), N().debug());
  EXPECT_EQ(run_one(insn::Not{.reg = 1, .dest = 2}, {T("abc"), N()}).regs[1].debug(), I(1).debug());
  // If jumps on true, and on NULL only when asked.
  const auto target = BranchOffset::offset(9);
  // A pc of 1 means the instruction fell through to the next one, and 9 means it took the jump.
  EXPECT_EQ(run_one(insn::If{.reg = 1, .target_pc = target, .jump_if_null = false}, {n}).pc, 1u);
  EXPECT_EQ(run_one(insn::If{.reg = 1, .target_pc = target, .jump_if_null = true}, {n}).pc, 9u);
  EXPECT_EQ(run_one(insn::IfNot{.reg = 1, .target_pc = target, .jump_if_null = false}, {T("abc")}).pc, 9u);
  // One NULL operand is enough. The 5 placed in the destination shows that the old value is
  // overwritten.
  EXPECT_EQ(run_one(insn::ZeroOrNull{.rg1 = 1, .rg2 = 2, .dest = 3}, {I(1), n, I(5)}).regs[2].debug(), N().debug());
}

// Whether a comparison jumps, and what its operand registers hold afterwards.
template <class Op>
std::pair<bool, std::string> compare(const Value& a, const Value& b, std::size_t flags = 0,
                                     std::optional<Collation> collation = std::nullopt) {
  // The flags are passed as a raw number so that a test can combine jump bits or an affinity
  // letter with any comparison type.
  OneStep r = run_one(Op{.lhs = 1, .rhs = 2, .target_pc = BranchOffset::offset(9), .flags = CmpInsFlags{flags},
                         .collation = collation},
                      {a, b});
  return {r.pc == 9, r.regs[0].debug() + " " + r.regs[1].debug()};
}

TEST(ComparisonTest, NullRules) {
  // Without flags a comparison with NULL does not jump, not even for two NULLs.
  EXPECT_FALSE(compare<insn::Eq>(N(), N()).first);
  EXPECT_TRUE(compare<insn::Eq>(N(), N(), 0x80).first);
  EXPECT_TRUE(compare<insn::Eq>(N(), N(), 0x10).first);
  EXPECT_TRUE(compare<insn::Ne>(N(), I(5), 0x80).first);
  // Under 0x80 the two NULLs count as the same value: Eq jumps for them, while Ne jumps only for
  // NULL against 5.
  EXPECT_FALSE(compare<insn::Ne>(N(), N(), 0x80).first);
  EXPECT_TRUE(compare<insn::Lt>(N(), I(5), 0x10).first);
  // 0x80 does not help an ordering comparison, so NULL against 5 still falls through; 0x10 in the
  // check above does make it jump.
  EXPECT_FALSE(compare<insn::Lt>(N(), I(5), 0x80).first);
}

// Affinities convert copies of the operands for the comparison; the registers keep their values, so a
// constant compared under one affinity compares unchanged under the next (the members of an IN list).
TEST(ComparisonTest, AffinitiesConvertCopiesOnly) {
  // affinity goes straight into the flags of the instruction, which is why it is a number that
  // holds a letter, or 0 for none.
  struct Case { Value a; Value b; std::size_t affinity; bool equal; };
  const Case cases[] = {
      // Numeric: a text that is wholly a number is that number.
      {T("10"), I(10), 'C', true}, {T("10abc"), I(10), 'C', false}, {T("1e1"), I(10), 'C', true},
      // Text: a number becomes the text a TEXT column stores for it.
      {F(1.0), T("1.0"), 'B', true}, {F(1.0), T("1"), 'B', false}, {I(0), T("0"), 'B', true},
      // Real: texts are read as numbers, and an integer meets a real by their exact values (past 2^53 an
      // integer is not the real nearest to it), as without affinity.
      {I(2), T("2.0"), 'E', true}, {I(2), F(2.0), 'E', true},
      {T("9007199254740993"), F(9007199254740992.0), 'E', false},
      {I(9007199254740993), F(9007199254740992.0), 'E', false},
      {I(9007199254740992), F(9007199254740992.0), 'E', true},
      {I(9007199254740993), F(9007199254740992.0), 0, false},
      // No affinity: numbers and texts never meet.
      {I(0), T("0"), 0, false},
  };
  for (const Case& c : cases) {
    auto [eq, regs] = compare<insn::Eq>(c.a, c.b, c.affinity);
    EXPECT_EQ(eq, c.equal) << c.a.debug() << " vs " << c.b.debug() << " affinity " << c.affinity;
    // Checked for every case, including those where the affinity changed the outcome: a comparison
    // that wrote its converted value back would fail here.
    EXPECT_EQ(regs, c.a.debug() + " " + c.b.debug());
  }
  // "10abc" is not wholly a number, so it stays text even under a numeric affinity, and text sorts
  // after numbers.
  EXPECT_TRUE(compare<insn::Gt>(T("10abc"), I(10), 'C').first);
  // Without affinity numbers sort before text.
  EXPECT_TRUE(compare<insn::Lt>(I(1), T("2")).first);
  // Collations decide between texts.
  EXPECT_TRUE(compare<insn::Eq>(T("abc"), T("ABC"), 0, Collation::NoCase).first);
  EXPECT_FALSE(compare<insn::Eq>(T("abc"), T("ABC")).first);
  // A NaN has no order: every ordering comparison is false.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(compare<insn::Lt>(F(nan), I(1)).first);
  // Lt and Ge are both false for the same operands, so neither may be computed as the negation of
  // the other.
  EXPECT_FALSE(compare<insn::Ge>(F(nan), I(1)).first);
}

TEST(ComparisonTest, CompareAndJump) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Compare leaves its result for the Jump that follows, and each target is a Halt with its own
  // description. The error message therefore tells which branch was taken. Registers 1 and 2 are
  // compared with 3 and 4.
  Program p = bare_program({insn::Compare{.start_reg_a = 1, .start_reg_b = 3, .count = 2, .collation = {}},
                            insn::Jump{.target_pc_lt = BranchOffset::offset(2), .target_pc_eq = BranchOffset::offset(3),
                                       .target_pc_gt = BranchOffset::offset(4)},
                            insn::Halt{.err_code = 1811, .description = "less", .on_error = HaltAction::Abort},
                            insn::Halt{.err_code = 1811, .description = "equal", .on_error = HaltAction::Abort},
                            insn::Halt{.err_code = 1811, .description = "greater", .on_error = HaltAction::Abort}},
                           5);
  auto outcome = [&](std::vector<Value> regs) {
    // Each call starts from a new state, since a halted program leaves its registers and pc
    // changed.
    ProgramState s(5, 0);
    for (std::size_t i = 0; i < regs.size(); ++i) s.set(i + 1, regs[i]);
    auto r = run_bare(p, s);
    return r.ok() ? std::string("ok") : r.error().message();
  };
  // The first pair is equal, so the second pair decides: "a" comes before "b".
  EXPECT_EQ(outcome({I(1), T("a"), I(1), T("b")}), "less");
  EXPECT_EQ(outcome({I(1), T("b"), I(1), T("b")}), "equal");
  // A NaN takes part in the order deterministically, below every other number.
  EXPECT_EQ(outcome({F(nan), I(0), I(-5), I(0)}), "less");
  // NaN equals itself here, unlike in the comparison jumps, so sorting and grouping get a
  // consistent order.
  EXPECT_EQ(outcome({F(nan), I(0), F(nan), I(0)}), "equal");

  // Three registers from 5 reach 7, which is also the start of the second range. Starting that
  // range at 8, as in the next check, leaves the two side by side and is accepted.
  EXPECT_EQ(run_one(insn::Compare{.start_reg_a = 5, .start_reg_b = 7, .count = 3, .collation = {}}, {}, 10)
                .error->message(),
            "Compare registers overlap");
  EXPECT_FALSE(run_one(insn::Compare{.start_reg_a = 5, .start_reg_b = 8, .count = 3, .collation = {}}, {}, 10).error);
  // A Compare is consumed by one Jump; a Compare of nothing leaves none.
  Program twice = bare_program({insn::Compare{.start_reg_a = 1, .start_reg_b = 2, .count = 0, .collation = {}},
                                insn::Jump{.target_pc_lt = BranchOffset::offset(2),
                                           .target_pc_eq = BranchOffset::offset(2),
                                           .target_pc_gt = BranchOffset::offset(2)}},
                               3);
  ProgramState s(3, 0);
  auto r = run_bare(twice, s);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Jump without compare");
}

TEST(RegisterTest, CountersAndCoercions) {
  const auto target = BranchOffset::offset(9);
  OneStep pos = run_one(insn::IfPos{.reg = 1, .target_pc = target, .decrement_by = 1}, {I(3)});
  EXPECT_EQ(pos.pc, 9u);
  // The value is tested before it is reduced: 3 is positive, so the jump is taken and 2 is left
  // behind. 0 falls through.
  EXPECT_EQ(pos.regs[0].debug(), I(2).debug());
  EXPECT_EQ(run_one(insn::IfPos{.reg = 1, .target_pc = target, .decrement_by = 1}, {I(0)}).pc, 1u);
  // Counter registers are not converted, so even a text that reads as a number is an error.
  EXPECT_EQ(run_one(insn::IfPos{.reg = 1, .target_pc = target, .decrement_by = 1}, {T("3")}).error->message(),
            "IfPos: the value in the register is not an integer");
  // The opposite order to IfPos: the value is reduced first and then tested. 0 becomes -1 and
  // falls through, while 1 becomes 0 and jumps.
  OneStep dz = run_one(insn::DecrJumpZero{.reg = 1, .target_pc = target}, {I(0)});
  EXPECT_EQ(dz.pc, 1u);
  EXPECT_EQ(dz.regs[0].debug(), I(-1).debug());
  EXPECT_EQ(run_one(insn::DecrJumpZero{.reg = 1, .target_pc = target}, {I(1)}).pc, 9u);

  // Register 1 holds the limit, register 2 the offset, and register 3 receives the combined value.
  auto offset_limit = [](Value limit, Value offset) {
    OneStep r = run_one(insn::OffsetLimit{.limit_reg = 1, .combined_reg = 3, .offset_reg = 2}, {limit, offset, N()});
    return r.error ? r.error->message() : r.regs[2].debug();
  };
  EXPECT_EQ(offset_limit(I(10), I(5)), I(15).debug());
  // A negative offset counts as 0, so the limit passes unchanged.
  EXPECT_EQ(offset_limit(I(10), I(-3)), I(10).debug());
  EXPECT_EQ(offset_limit(I(0), I(5)), I(-1).debug());
  // The sum would overflow, so the result is -1 instead of a wrapped number. A limit of 0 gives
  // the same -1 in the check above, whatever the offset.
  EXPECT_EQ(offset_limit(I(INT64_MAX), I(1)), I(-1).debug());
  EXPECT_EQ(offset_limit(F(1), I(1)), "OffsetLimit: the value in limit_reg is not an integer");

  auto must_be_int = [](Value v) {
    OneStep r = run_one(insn::MustBeInt{.reg = 1}, {v});
    return r.error ? r.error->to_string() : r.regs[0].debug();
  };
  EXPECT_EQ(must_be_int(F(5.0)), I(5).debug());
  EXPECT_EQ(must_be_int(T("3.7")), I(3).debug());
  EXPECT_EQ(must_be_int(F(2251799813685247.0)), I(2251799813685247).debug());
  const std::string fails = "Runtime error: datatype mismatch";
  EXPECT_EQ(must_be_int(F(5.5)), fails);
  // Reals are converted only below 2^51. This is 2^51 itself and fails although it is whole, while
  // 2^51 - 1 above still passes.
  EXPECT_EQ(must_be_int(F(2251799813685248.0)), fails);
  EXPECT_EQ(must_be_int(N()), fails);

  // The letters apply in order: D turns the text "7" into the integer 7, and B turns the integer 8
  // into the text "8".
  OneStep aff = run_one(insn::Affinity{.start_reg = 1, .count = 2, .affinities = "DB"}, {T("7"), I(8)});
  EXPECT_EQ(aff.regs[0].debug() + aff.regs[1].debug(), I(7).debug() + T("8").debug());
  OneStep bad = run_one(insn::Affinity{.start_reg = 1, .count = 2, .affinities = "DX"}, {T("7"), I(8)});
  EXPECT_EQ(bad.error->message(), "Invalid affinity character: X");
  // Registers are converted one after another, so the first has already changed when the bad
  // letter of the second is found. An error does not undo earlier conversions.
  EXPECT_EQ(bad.regs[0].debug(), I(7).debug());
  // One letter is needed for each register; a surplus letter is an error and is not ignored.
  EXPECT_EQ(run_one(insn::Affinity{.start_reg = 1, .count = 1, .affinities = "DB"}, {I(1)}).error->message(),
            "Affinity: the length of affinities does not match the count");
}

TEST(RegisterTest, MoveCopyAndSubroutines) {
  // Move empties its source: registers 1 and 2 are NULL afterwards, while Copy below leaves its
  // source in place.
  OneStep mv = run_one(insn::Move{.source_reg = 1, .dest_reg = 3, .count = 2}, {I(1), I(2), N(), N()});
  EXPECT_EQ(rows_debug({mv.regs}), rows_debug({{N(), N(), I(1), I(2)}}));
  // amount counts the registers beyond the first, so 0 still copies one and register 3 stays NULL.
  OneStep cp = run_one(insn::Copy{.src_reg = 1, .dst_reg = 2, .amount = 0}, {T("x"), N(), N()});
  EXPECT_EQ(rows_debug({cp.regs}), rows_debug({{T("x"), T("x"), N()}}));

  // Gosub at 0 stores the return address in register 1 and jumps to 3, where 42 is written. Return
  // goes back to 1 and the row is output. The Halt at 2 is needed to keep the program from running
  // into the subroutine a second time.
  Program p = bare_program({insn::Gosub{.target_pc = BranchOffset::offset(3), .return_reg = 1},
                            insn::ResultRow{.start_reg = 2, .count = 1},
                            insn::Halt{.err_code = 0, .description = {}, .on_error = HaltAction::Abort},
                            insn::Integer{.value = 42, .dest = 2},
                            insn::Return{.return_reg = 1, .can_fallthrough = false}},
                           3);
  ProgramState s(3, 0);
  auto rows = run_bare(p, s);
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows_debug(*rows), rows_debug({{I(42)}}));
  // A register that holds no address is accepted only with can_fallthrough, and execution then
  // goes on with the next instruction.
  EXPECT_EQ(run_one(insn::Return{.return_reg = 1, .can_fallthrough = true}, {N()}).pc, 1u);
  EXPECT_EQ(run_one(insn::Return{.return_reg = 1, .can_fallthrough = false}, {N()}).error->message(),
            "Return register is not an integer");
}

TEST(RegisterTest, VariablesAndReset) {
  Program p = bare_program({insn::Variable{.index = 1, .dest = 1}, insn::Variable{.index = 2, .dest = 2},
                            insn::ResultRow{.start_reg = 1, .count = 2},
                            insn::Halt{.err_code = 0, .description = {}, .on_error = HaltAction::Abort}},
                           3);
  ProgramState s(3, 0);
  // bind returns the value it replaces, so the first call for an index returns nothing and the
  // second returns "a".
  EXPECT_FALSE(s.bind(1, T("a")).has_value());
  EXPECT_EQ(s.bind(1, T("b"))->debug(), T("a").debug());
  auto rows = run_bare(p, s);
  ASSERT_TRUE(rows.ok());
  // Parameter 2 was never bound and reads as NULL without an error.
  EXPECT_EQ(rows_debug(*rows), rows_debug({{T("b"), N()}}));
  // Reset makes the state ready to run again and also drops the bindings, so a caller must bind
  // anew before each run that needs values.
  s.reset();
  rows = run_bare(p, s);
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows_debug(*rows), rows_debug({{N(), N()}}));
}

TEST(InterpreterTest, InterruptStopsBeforeTheNextInstruction) {
  Program p = bare_program({insn::Integer{.value = 1, .dest = 1},
                            insn::Halt{.err_code = 0, .description = {}, .on_error = HaltAction::Abort}},
                           2);
  ProgramState s(2, 0);
  s.interrupt_requested = true;
  // The step does not clear the request, so a second call stops as well, and pc stays at 0 because
  // no instruction has run.
  for (int k = 0; k < 2; ++k) {
    auto r = run_program_step(p, s, nullptr);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, StepResult::Interrupt);
    EXPECT_EQ(s.pc, 0u);
  }
  // A broken invariant of a program is an error of the step, not the end of the process.
  Program broken = bare_program({insn::Integer{.value = 1, .dest = 7}}, 2);
  ProgramState t(2, 0);
  auto r = run_program_step(broken, t, nullptr);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), EngineError::Kind::InternalError);
}

}  // namespace
}  // namespace quorl::core::vdbe::testing

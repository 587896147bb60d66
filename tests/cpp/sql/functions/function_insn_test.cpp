/*
 * Runs the Function instruction of the virtual machine on its own, with hand-filled registers in
 * place of a compiled statement. The fixture's call() lays out the registers, invokes the handler
 * and turns each outcome into one string, so that results, SQL errors and broken invariants are
 * compared the same way. Its program and state live as long as one test, which lets the tests look
 * at pattern caches and neighbouring registers after a call. Tests that need a layout call()
 * cannot produce build the instruction themselves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/invariant.hpp"
#include "sql/core/vdbe/insn.hpp"
#include "sql/core/vdbe/program.hpp"
#include "sql/core/vdbe/program_state.hpp"
#include "value_show.hpp"

namespace quorl::core {
namespace {

using namespace test;
using vdbe::Insn;
using vdbe::Program;
using vdbe::ProgramState;

// The connection counters that changes(), total_changes() and last_insert_rowid() read; nothing else.
class CountersOnly : public vdbe::ConnectionState {
 public:
  // The counters are plain members of the base class, so a function that only reads them needs
  // none of these overrides; one that went for the schema would get an error.
  std::shared_ptr<IoBackend> io_backend() override { return nullptr; }
  EngineResult<std::shared_ptr<const Schema>> schema(std::size_t) override {
    return meridra::common::Err{EngineError::internal("no schema")};
  }
  EngineStatus update_schema(std::size_t, const std::function<void(Schema&)>&) override {
    return meridra::common::Err{EngineError::internal("no schema")};
  }
};

// Runs one Function instruction over registers 1..n preset to `args` (register 0 unused), with the
// destination after them; returns the destination, "E:" and the error, or "X:" and a broken invariant.
class FunctionInsn : public ::testing::Test {
 protected:
  std::string call(Func f, std::vector<Value> args, std::int32_t constant_mask = 0, std::size_t start = 1) {
    const std::size_t n = args.size();
    const std::size_t dest = n + 1;
    // Needs register 0, the n arguments, the destination and four registers after it, since ALTER
    // TABLE writes five: n + 6 in all. The state is kept while it is large enough, so caches last
    // from call to call; a call with more arguments than fit replaces it and loses them.
    if (!state_ || state_->register_count() < n + 6) state_ = std::make_unique<ProgramState>(n + 6, 0);
    for (std::size_t i = 0; i < n; ++i) state_->set(i + 1, std::move(args[i]));
    // A marker that shows whether the instruction wrote its destination at all.
    state_->set(dest, T("untouched"));
    // Reset each time so that the check after the call can expect exactly one step forward.
    state_->pc = 0;
    const Insn insn = vdbe::insn::Function{.constant_mask = constant_mask, .start_reg = start, .dest = dest,
                                           .func = FuncCtx{std::move(f), n}};
    // The program and its state must agree on the number of registers.
    program_.register_count = state_->register_count();
    try {
      vdbe::HandlerResult r = insn.handler()(program_, *state_, insn, nullptr, nullptr);
      if (!r.ok()) return "E:" + r.error().to_string();
    } catch (const meridra::common::InvariantError& e) {
      return std::string("X:") + e.what();
    }
    // Reached only on success; errors and broken invariants have returned before this.
    EXPECT_EQ(state_->pc, 1u);
    return show(state_->value(dest));
  }
  const Value& reg(std::size_t i) const { return state_->value(i); }

  Program program_;
  std::unique_ptr<ProgramState> state_;
};

TEST_F(FunctionInsn, ScalarDispatchRules) {
  // The target type of a cast is passed as a second argument, by name.
  EXPECT_EQ(call(ScalarFunc::Cast, {T("12abc"), T("INTEGER")}), "I:12");
  EXPECT_EQ(call(ScalarFunc::Abs, {I(-3)}), "I:3");
  EXPECT_EQ(call(ScalarFunc::Substr, {T("hello"), I(2), I(3)}), "T:ell");
  EXPECT_EQ(call(ScalarFunc::Substr, {T("hello"), I(2)}), "T:ello");
  EXPECT_EQ(call(ScalarFunc::Trim, {T("xxaxx"), T("x")}), "T:a");
  EXPECT_EQ(call(ScalarFunc::Round, {F(2.5)}), "F:3.0");
  EXPECT_EQ(call(ScalarFunc::Max, {I(1), F(2.5), I(2)}), "F:2.5");
  EXPECT_EQ(call(ScalarFunc::Printf, {T("%d-%s"), I(4), T("x")}), "T:4-x");
  EXPECT_EQ(call(ScalarFunc::Unhex, {T("0a")}), "B:0A");
  // coalesce, ifnull and iif are jumps of the code generator: the instruction writes nothing.
  EXPECT_EQ(call(ScalarFunc::Coalesce, {N(), I(1)}), "T:untouched");
  EXPECT_EQ(call(ScalarFunc::Iif, {I(1), I(2), I(3)}), "T:untouched");
  // A missing second argument gives NULL here and not an error.
  EXPECT_EQ(call(ScalarFunc::TimeDiff, {T("2024-01-02")}), "NULL");
  EXPECT_EQ(call(ScalarFunc::TimeDiff, {T("2024-01-02"), T("2024-01-01")}), "T:+0000-00-01 00:00:00.000");
  EXPECT_EQ(call(ScalarFunc::StrfTime, {}), "NULL");
  // A format that is NULL or a blob gives NULL, as a missing one does, while a number is used as
  // its text: 42 has no directives and comes out unchanged.
  EXPECT_EQ(call(ScalarFunc::StrfTime, {N(), T("now")}), "NULL");
  EXPECT_EQ(call(ScalarFunc::StrfTime, {B({'%'}), T("now")}), "NULL");
  EXPECT_EQ(call(ScalarFunc::StrfTime, {I(42), T("now")}), "T:42");
  EXPECT_EQ(call(ScalarFunc::StrfTime, {T("%Y|%m"), T("2024-03-01")}), "T:2024|03");
  EXPECT_EQ(call(ScalarFunc::Date, {T("2024-03-01"), T("+1 day")}), "T:2024-03-02");
  EXPECT_EQ(call(ScalarFunc::UnixEpoch, {T("1970-01-02")}), "I:86400");
  EXPECT_EQ(call(ScalarFunc::LoadExtension, {T("x")}),
            "E:Extension error: load_extension() requires the `load-extension` feature to be enabled");
  // The type name comes from the compiled statement, so one that is no text counts as a broken
  // program ("X:") and not as an SQL error. Only the prefix is compared.
  EXPECT_EQ(call(ScalarFunc::Cast, {T("1"), I(1)}).rfind("X:", 0), 0u);
}

// Built by hand to read the result as a number. The bound is a moment in November 2023, so the
// system clock must be later than that.
TEST_F(FunctionInsn, UnixepochWithoutArgumentIsNow) {
  program_.register_count = 4;
  state_ = std::make_unique<ProgramState>(4, 0);
  const Insn insn = vdbe::insn::Function{.constant_mask = 0, .start_reg = 0, .dest = 2,
                                         .func = FuncCtx{Func(ScalarFunc::UnixEpoch), 0}};
  ASSERT_TRUE(insn.handler()(program_, *state_, insn, nullptr, nullptr).ok());
  EXPECT_GT(state_->value(2).as_integer(), 1700000000);
}

TEST_F(FunctionInsn, PatternOperands) {
  // The pattern is the first operand and the text the second; both integers are compared as text.
  EXPECT_EQ(call(ScalarFunc::Like, {I(5), I(5)}), "I:1");
  EXPECT_EQ(call(ScalarFunc::Like, {T("a%"), N()}), "NULL");
  // NULL operands are looked at before the length of the escape: the same two-character escape is
  // an error below, where both operands are texts.
  EXPECT_EQ(call(ScalarFunc::Like, {T("a"), N(), T("ab")}), "NULL");
  // The pattern is 10\% once C++ has read the literal, and the escape makes the percent sign stand
  // for itself.
  EXPECT_EQ(call(ScalarFunc::Like, {T("10\\%"), T("10%"), T("\\")}), "I:1");
  EXPECT_EQ(call(ScalarFunc::Like, {T("a"), T("a"), T("ab")}),
            "E:Runtime error: ESCAPE expression must be a single character");
  EXPECT_EQ(call(ScalarFunc::Like, {T("a"), T("a"), N()}), "NULL");
  // GLOB with a NULL operand gives NULL; numbers are read as their text.
  EXPECT_EQ(call(ScalarFunc::Glob, {N(), T("a")}), "NULL");
  EXPECT_EQ(call(ScalarFunc::Glob, {T("a*"), N()}), "NULL");
  EXPECT_EQ(call(ScalarFunc::Glob, {T("1*"), I(123)}), "I:1");
  EXPECT_EQ(call(ScalarFunc::Glob, {T("a*b"), T("a\nb")}), "I:1");
  // The expression may match anywhere in the text; it need not cover all of it.
  EXPECT_EQ(call(ScalarFunc::Regexp, {T("b"), T("abc")}), "I:1");
  EXPECT_EQ(call(ScalarFunc::Regexp, {N(), T("abc")}), "NULL");
  EXPECT_EQ(call(ScalarFunc::Regexp, {T("("), T("x")}).rfind("E:Runtime error: invalid REGEXP pattern: ", 0), 0u);
}

TEST_F(FunctionInsn, PatternCachesOnlyForConstantPatterns) {
  // The last argument is the constant mask, where bit 0 marks the first argument, the pattern, as
  // constant. Each call in this test has two arguments, so the state and its caches are never
  // replaced on the way.
  EXPECT_EQ(call(ScalarFunc::Like, {T("A%"), T("abc")}, 1), "I:1");
  EXPECT_EQ(call(ScalarFunc::Like, {T("A%"), T("xbc")}, 1), "I:0");
  EXPECT_EQ(call(ScalarFunc::Like, {T("a%"), T("xbc")}, 1), "I:0");
  EXPECT_EQ(call(ScalarFunc::Like, {T("b%"), T("xbc")}, 0), "I:0");
  // "A%" is used twice and stored once, "a%" has its own entry although LIKE ignores case, and
  // "b%" is missing because its mask was 0.
  EXPECT_EQ(state_->like_cache.size(), 2u);
  EXPECT_EQ(call(ScalarFunc::Glob, {T("*c"), T("abc")}, 1), "I:1");
  EXPECT_EQ(call(ScalarFunc::Regexp, {T("c$"), T("abc")}, 1), "I:1");
  EXPECT_EQ(state_->glob_cache.size(), 1u);
  EXPECT_EQ(state_->regexp_cache.size(), 1u);
  // A reset statement starts with empty caches of every kind (a pattern cached for one run is not
  // kept for the next, which may bind other values).
  state_->reset();
  EXPECT_EQ(state_->like_cache.size(), 0u);
  EXPECT_EQ(state_->glob_cache.size(), 0u);
  EXPECT_EQ(state_->regexp_cache.size(), 0u);
}

TEST_F(FunctionInsn, ConnectionCounters) {
  auto conn = std::make_shared<CountersOnly>();
  // Three different values, so that a function reading the wrong counter would be noticed. A rowid
  // may be negative.
  conn->last_change_count = 3;
  conn->total_change_count = 10;
  conn->last_insert_rowid = -7;
  program_.connection = conn;
  EXPECT_EQ(call(ScalarFunc::Changes, {}), "I:3");
  EXPECT_EQ(call(ScalarFunc::TotalChanges, {}), "I:10");
  EXPECT_EQ(call(ScalarFunc::LastInsertRowid, {}), "I:-7");
}

TEST_F(FunctionInsn, MathVectorJson) {
  // With two arguments the base comes first: log2 of 8 is 3. With one argument the base is 10.
  EXPECT_EQ(call(MathFunc::Log, {I(2), I(8)}), "F:3.0");
  EXPECT_EQ(call(MathFunc::Log, {I(100)}), "F:2.0");
  EXPECT_EQ(call(MathFunc::Pi, {}), "F:3.141592653589793");
  EXPECT_EQ(call(MathFunc::Pow, {I(2), I(3)}), "F:8.0");
  // An integer stays an integer and does not become a float.
  EXPECT_EQ(call(MathFunc::Floor, {I(7)}), "I:7");
  // A wrong count is a broken invariant here, while vector32 and json_set report theirs as
  // ordinary errors.
  EXPECT_EQ(call(MathFunc::Log, {I(1), I(2), I(3)}), "X:log function with unexpected number of arguments");
  // The blob holds 32-bit floats with the low byte first: 1.0 is 0x3F800000, stored as 00 00 80
  // 3F.
  EXPECT_EQ(call(VectorFunc::Vector, {T("[1]")}), "B:0000803F");
  EXPECT_EQ(call(VectorFunc::Vector32, {T("[1]"), T("[2]")}),
            "E:Conversion error: vector32 requires exactly one argument");
  EXPECT_EQ(call(VectorFunc::VectorExtract, {B({0, 0, 0x80, 0x3F})}), "T:[1]");
  EXPECT_EQ(call(JsonFunc::JsonSet, {T("{}"), T("$.a")}),
            "E:Runtime error: json_set() needs an odd number of arguments");
  EXPECT_EQ(call(JsonFunc::JsonArray, {I(1), T("a")}), "T:[1,\"a\"]");
}

TEST_F(FunctionInsn, AlterTableWritesFiveRegisters) {
  // The first five arguments are a row of the schema table (type, name, table name, root page,
  // SQL), followed by the old and the new table name. The same five columns come back in
  // consecutive registers from the destination on, with the name replaced.
  EXPECT_EQ(call(AlterTableFunc::RenameTable,
                 {T("table"), T("t"), T("t"), I(2), T("CREATE TABLE t(a)"), T("t"), T("u"), T("main"), T("main")}),
            "T:table");
  const std::size_t dest = 10;  // after the nine arguments
  EXPECT_EQ(show(reg(dest + 1)), "T:u");
  EXPECT_EQ(show(reg(dest + 2)), "T:u");
  EXPECT_EQ(show(reg(dest + 3)), "I:2");
  // The statement is written out anew from its parsed form, which is where the blank before the
  // bracket comes from.
  EXPECT_EQ(show(reg(dest + 4)), "T:CREATE TABLE u (a)");
}

// Reads the integer member without looking at the type, so it must be given integers only.
ExtValue sum_args(std::int32_t argc, const ExtValue* argv) {
  std::int64_t sum = 0;
  for (std::int32_t i = 0; i < argc; ++i) sum += argv[i].value.integer;
  return ExtValue::integer(sum);
}
// Without arguments the entry point gets no array at all.
ExtValue count_args(std::int32_t argc, const ExtValue* argv) {
  // The 100 tells a null array from one that is merely empty: no arguments give 100, two give 2.
  return ExtValue::integer(argv == nullptr ? 100 + argc : argc);
}
ExtValue refuse(std::int32_t, const ExtValue*) { return ExtValue::error_with_message("refused"); }

TEST_F(FunctionInsn, ExternalFunctions) {
  // Wraps a plain entry point the way a registered scalar extension function is held, behind a
  // shared pointer.
  auto make = [](const char* name, ScalarFunction f) {
    return Func(ExternalFuncRef(std::make_shared<ExternalFunc>(ExternalFunc{name, ExternalScalar{f}})));
  };
  EXPECT_EQ(call(make("sum3", sum_args), {I(1), I(2), I(3)}), "I:6");
  EXPECT_EQ(call(make("argc", count_args), {}), "I:100");
  EXPECT_EQ(call(make("argc", count_args), {N(), N()}), "I:2");
  EXPECT_EQ(call(make("refuse", refuse), {T("x")}), "E:Extension error: refused");
  // An aggregate in this instruction means that the program was built wrongly, hence "X:" and not
  // "E:".
  const Func aggregate(ExternalFuncRef(std::make_shared<ExternalFunc>(ExternalFunc{"agg", ExternalAggregate{}})));
  EXPECT_EQ(call(aggregate, {I(1)}), "X:aggregate called in scalar context");
}

TEST_F(FunctionInsn, BrokenProgramsAreInvariantFailures) {
  EXPECT_EQ(call(AggFunc(AggFunc::Sum), {I(1)}), "X:Aggregate functions should not be handled here");
  // An argument run past the register file.
  program_.register_count = 3;
  // Three registers, 0 to 2, while five arguments from register 2 on would reach register 6.
  // call() always makes enough room, so this layout has to be built by hand.
  state_ = std::make_unique<ProgramState>(3, 0);
  const Insn insn = vdbe::insn::Function{.constant_mask = 0, .start_reg = 2, .dest = 1,
                                         .func = FuncCtx{Func(ScalarFunc::Concat), 5}};
  EXPECT_THROW((void)insn.handler()(program_, *state_, insn, nullptr, nullptr), meridra::common::InvariantError);
  // Random takes no arguments, which leaves the destination as the only register out of range.
  const Insn far_dest = vdbe::insn::Function{.constant_mask = 0, .start_reg = 1, .dest = 99,
                                             .func = FuncCtx{Func(ScalarFunc::Random), 0}};
  EXPECT_THROW((void)far_dest.handler()(program_, *state_, far_dest, nullptr, nullptr),
               meridra::common::InvariantError);
}

}  // namespace
}  // namespace quorl::core

// Every scalar, math and vector function, through the Function instruction, over awkward values (limits
// of the number types, NaN, texts that are not UTF-8, empty and long texts, blobs) at each argument count
// the translator lets through: each call gives a value or an error, never a crash or a broken invariant.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/invariant.hpp"
#include "sql/core/vdbe/insn.hpp"
#include "sql/core/vdbe/program.hpp"
#include "sql/core/vdbe/program_state.hpp"

namespace quorl::core {
namespace {

// These values are drawn at random for each argument. The text with a zero byte inside is built
// with an explicit length of 3, since a plain literal would end at that byte and leave just "a".
std::vector<Value> awkward_values() {
  return {
      Value::null(), Value::integer(0), Value::integer(-1), Value::integer(std::numeric_limits<std::int64_t>::min()),
      Value::integer(std::numeric_limits<std::int64_t>::max()), Value::integer(5373484), Value::real(-0.0),
      Value::real(std::nan("")), Value::real(INFINITY), Value::real(-1e308), Value::real(2451545.5),
      Value::text(""), Value::text("\xFF\xFE%\xC3"), Value::text("%_[*?\\"), Value::text("2024-02-29 23:59:60.999"),
      Value::text("+9223372036854775807 years"), Value::text("weekday 3"), Value::text("[1,2,3]"),
      Value::text("%J %s %G %%"), Value::text(std::string(3000, 'a')), Value::text("CREATE TABLE t(a)"),
      Value::text(std::string("a\0b", 3)), Value::blob({}), Value::blob({0xFF, 0x00, 0x01}),
      Value::blob({0, 0, 0x80, 0x3F, 2}),
  };
}

struct Entry {
  Func func;
  std::vector<std::uint64_t> counts;
};

// The scalar functions are listed by hand, so a new one is tested once it is added here; the math
// and vector functions are taken by index up to their kCount, which needs their kinds to run from
// 0 without gaps.
std::vector<Entry> functions_and_counts() {
  std::vector<Entry> out;
  auto add = [&](Func f, std::vector<std::uint64_t> counts) { out.push_back({std::move(f), std::move(counts)}); };
  using S = ScalarFunc;
  for (S::Kind k : {S::Abs, S::Upper, S::Lower, S::RandomBlob, S::Length, S::OctetLength, S::Sign, S::Soundex,
                    S::Typeof, S::Unicode, S::Quote, S::ZeroBlob, S::LoadExtension, S::Hex, S::Likely}) {
    add(k, {1});
  }
  for (S::Kind k : {S::Trim, S::LTrim, S::RTrim, S::Round, S::Unhex}) add(k, {1, 2});
  for (S::Kind k : {S::Glob, S::Like, S::Regexp}) add(k, {2, 3});
  add(S::ConcatWs, {2, 3});
  add(S::Concat, {1, 3});
  for (S::Kind k : {S::Instr, S::Nullif, S::TimeDiff, S::Likelihood}) add(k, {2});
  add(S::Replace, {3});
  add(S::Cast, {2});
  for (S::Kind k : {S::Substr, S::Substring}) add(k, {2, 3});
  add(S::UnixEpoch, {0, 1});
  for (S::Kind k : {S::Random, S::SqliteSourceId}) add(k, {0});
  for (S::Kind k : {S::Min, S::Max}) add(k, {2, 3});
  for (S::Kind k : {S::Char, S::Date, S::Time, S::DateTime, S::JulianDay, S::StrfTime, S::Printf}) add(k, {0, 1, 2, 3});
  for (int i = 0; i < MathFunc::kCount; ++i) {
    MathFunc m(static_cast<MathFuncKind>(i));
    // There is no default case: an arity without a branch here would add nothing to the table, and
    // its functions would go untested.
    switch (m.arity()) {
      case MathFuncArity::NoArgument: add(m, {0}); break;
      case MathFuncArity::OneArgument: add(m, {1}); break;
      case MathFuncArity::TwoArguments: add(m, {2}); break;
      case MathFuncArity::OneOrTwoArguments: add(m, {1, 2}); break;
    }
  }
  for (int i = 0; i < VectorFunc::kCount; ++i) add(VectorFunc(static_cast<VectorFuncKind>(i)), {0, 1, 2});
  return out;
}

// The generator has a fixed seed, so a failing run can be repeated with the same library. Adding a
// value, a function or a round shifts the draws of the calls that follow it.
TEST(FunctionRobustness, AwkwardArgumentsNeverBreakTheEngine) {
  const std::vector<Value> values = awkward_values();
  std::mt19937 rng(20240301);
  std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
  vdbe::Program program;
  // Registers 0 to 7 exist: up to three arguments go in 1 to 3 and the result in 6, so a function
  // with more than five arguments would overwrite its own destination.
  program.register_count = 8;
  vdbe::ProgramState state(8, 0);
  int calls = 0;
  for (const Entry& e : functions_and_counts()) {
    for (std::uint64_t n : e.counts) {
      for (int round = 0; round < 60; ++round) {
        std::string args;
        for (std::uint64_t k = 0; k < n; ++k) {
          const Value& v = values[pick(rng)];
          // Cast's type name is a text the translator writes.
          state.set(1 + k, e.func == Func(ScalarFunc::Cast) && k == 1 ? Value::text("INTEGER") : v);
          args += v.debug() + " ";
        }
        // The mask alternates between 0 and 1, so each function and count runs 30 rounds under
        // either one.
        const vdbe::Insn insn = vdbe::insn::Function{.constant_mask = round % 2, .start_reg = 1, .dest = 6,
                                                     .func = FuncCtx{e.func, n}};
        // The step's result is dropped because an SQL error is an acceptable outcome; an
        // InvariantError is what marks a failure.
        try {
          (void)insn.handler()(program, state, insn, nullptr, nullptr);
        } catch (const meridra::common::InvariantError& err) {
          ADD_FAILURE() << e.func.debug() << " " << args << ": " << err.what();
        }
        ++calls;
      }
    }
  }
  // The scalar list gives 81 pairs of function and count, 81 * 60 = 4860 calls, so passing 5000
  // needs at least three more pairs from the math and vector loops.
  EXPECT_GT(calls, 5000);
}

}  // namespace
}  // namespace quorl::core

/*
 * Turns a function call into instructions that leave its value in the target register.
 * translate_function_call resolves the name, refuses aggregates and ALTER TABLE functions, and
 * hands the call to the CallEmitter method for its family. That method checks the argument count
 * before it emits anything, where the function has such a rule. The usual path then translates the
 * arguments through the sub callback into adjacent registers and ends with one Function
 * instruction; functions that may skip an argument emit jumps instead. The first failure is
 * returned at once, leaving what was already emitted in the builder.
 */
#include "sql/core/translate/expr/function_call.hpp"

#include "common/numbers.hpp"
#include "sql/core/translate/expr/function_lookup.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"
#include "sql/core/translate/planner/aggregates.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// State for translating one call. It holds references to the builder, the call and the callback,
// so it must not outlive the translate_function_call that creates it.
struct CallEmitter {
  vdbe::ProgramBuilder& b;
  const TableReferences* refs;
  const Expr::FunctionCall& call;
  std::size_t target;
  const ArgTranslate& sub;
  std::size_t argc;
  // Implies argc == 0, but not the reverse: a list that exists and is empty gives argc 0 with
  // absent false. Checks on absent and checks on argc therefore accept different calls.
  bool absent;  // written without an argument list
  std::string name;

  EngineError error(const std::string& text) const { return EngineError::parse(text); }

  // The common path: every argument is evaluated, so sub gets true and may move an argument's code
  // out of place. With no arguments nothing is reserved, and start is just the number of the next
  // free register.
  EngineStatus generic(const Func& f, std::int32_t mask = 0) {
    // The whole block is reserved before the first argument is translated, so the arguments stay
    // adjacent even if translating one of them takes registers of its own.
    const std::size_t start = argc ? b.alloc_registers(argc) : b.next_free_register();
    for (std::size_t i = 0; i < argc; ++i) MERIDRA_CHECK(sub((*call.args)[i], start + i, true));
    b.emit_insn(insn::Function{.constant_mask = mask, .start_reg = start, .dest = target,
                               .func = FuncCtx{f, argc, argument_collation(f)}});
    return Unit{};
  }
  // The functions that compare their arguments (min, max, nullif) compare texts under the collation of
  // the first argument that carries one, explicit or a column's, as the comparison operators and the min
  // and max aggregates do. None (Binary) for every other function.
  std::optional<Collation> argument_collation(const Func& f) const {
    const ScalarFunc* s = f.scalar();
    if (!s || (*s != ScalarFunc::Min && *s != ScalarFunc::Max && *s != ScalarFunc::Nullif)) return std::nullopt;
    for (std::size_t i = 0; i < argc; ++i) {
      const ExprCollation c = expr_collation((*call.args)[i], refs);
      if (c.kind == ExprCollation::Kind::None) continue;
      // A Binary collation ends the search as well: in max(a COLLATE BINARY, b COLLATE NOCASE) the
      // first argument decides, and b's collation is not looked at. The result is nullopt, the
      // same as when no argument carries a collation.
      if (c.collation == Collation::Binary) return std::nullopt;
      return c.collation;
    }
    return std::nullopt;
  }
  // A call without an argument list gets an allocated register as start_reg, where generic would
  // name one that is not reserved. An existing list, even an empty one, goes to generic.
  EngineStatus generic_spare(const Func& f) {
    if (!absent) return generic(f);
    const std::size_t start = b.alloc_register();
    b.emit_insn(insn::Function{.constant_mask = 0, .start_reg = start, .dest = target, .func = FuncCtx{f, 0}});
    return Unit{};
  }
  // With zero arguments start_reg is 0 and no register is taken. The test is on argc, so an empty
  // list and a missing one are treated alike, unlike in generic_spare.
  EngineStatus generic_start0(const Func& f) {
    if (argc) return generic(f);
    b.emit_insn(insn::Function{.constant_mask = 0, .start_reg = 0, .dest = target, .func = FuncCtx{f, 0}});
    return Unit{};
  }
  // exactly n arguments, with the two messages.
  EngineStatus fixed(const Func& f, std::size_t n, const std::string& no_args, const std::string& wrong) {
    // Tested before the count, because a missing list also has argc 0 and would otherwise get the
    // other message.
    if (absent) return Err{error(no_args)};
    if (argc != n) return Err{error(wrong)};
    return generic(f);
  }

  // Each argument is written straight into target, and a non-NULL value jumps past the rest. Three
  // arguments give two NotNull jumps: the last value needs no test, since it is the result even
  // when it is NULL. Callers make sure there are at least two arguments.
  EngineStatus coalesce() {
    BranchOffset done = b.allocate_label();
    for (std::size_t i = 0; i < argc; ++i) {
      // Passing false keeps the code between the jumps; moved elsewhere, a later argument could
      // run although an earlier one had already given the result.
      MERIDRA_CHECK(sub((*call.args)[i], target, false));
      if (i + 1 < argc) b.emit_insn(insn::NotNull{.reg = target, .target_pc = done});
    }
    b.resolve_label_checked(done);
    return Unit{};
  }

  // Both arguments share the register r, the second overwriting a NULL from the first. Only the
  // final Copy writes target, and both paths meet there, so it runs whichever argument supplied
  // the value.
  EngineStatus ifnull() {
    const std::size_t r = b.alloc_register();
    MERIDRA_CHECK(sub((*call.args)[0], r, false));
    BranchOffset l = b.allocate_label();
    b.emit_insn(insn::NotNull{.reg = r, .target_pc = l});
    MERIDRA_CHECK(sub((*call.args)[1], r, false));
    b.resolve_label_here(l);
    b.emit_insn(insn::Copy{.src_reg = r, .dst_reg = target, .amount = 0});
    return Unit{};
  }

  // Both branches write target, and only the chosen one runs, which is why every sub call here
  // passes false.
  EngineStatus iif() {
    const std::size_t r = b.alloc_register();
    MERIDRA_CHECK(sub((*call.args)[0], r, false));
    BranchOffset otherwise = b.allocate_label();
    // A NULL condition takes the same jump as a false one: iif(NULL, 1, 2) gives 2.
    b.emit_insn(insn::IfNot{.reg = r, .target_pc = otherwise, .jump_if_null = true});
    MERIDRA_CHECK(sub((*call.args)[1], target, false));
    BranchOffset end = b.allocate_label();
    // Without this jump the second argument's value would be overwritten by the third's.
    b.emit_insn(insn::Goto{.target_pc = end});
    b.resolve_label_checked(otherwise);
    MERIDRA_CHECK(sub((*call.args)[2], target, false));
    b.resolve_label_checked(end);
    return Unit{};
  }

  // The probability is checked during translation and then dropped: no code is emitted for it, and
  // no Function instruction either. The result is the first argument's value, copied to target.
  EngineStatus likelihood() {
    if (absent) return Err{error("likelihood() function with no arguments")};
    if (argc != 2) return Err{error("likelihood() function must have exactly 2 arguments")};
    // The argument must be a literal node itself; an expression that merely computes a number is
    // refused, since its value is not known here.
    auto* lit = std::get_if<Expr::Literal>(&(*call.args)[1].v);
    if (!lit || lit->literal.kind != parser::Literal::Kind::Numeric) {
      return Err{error("second argument of likelihood() must be a numeric literal")};
    }
    auto p = meridra::common::parse_double(lit->literal.text);
    if (!p) return Err{error("second argument of likelihood() must be a floating point constant")};
    if (*p < 0.0 || *p > 1.0) return Err{error("second argument of likelihood() must be between 0.0 and 1.0")};
    // Looks at the written text, not the value: 1 parses and lies in range but is refused here,
    // while 1.0 passes. Because the range is checked first, 2 gets the range message instead.
    if (lit->literal.text.find('.') == std::string::npos) {
      return Err{error("second argument of likelihood() must be a floating point number with decimal point")};
    }
    const std::size_t r = b.alloc_register();
    MERIDRA_CHECK(sub((*call.args)[0], r, true));
    b.emit_insn(insn::Copy{.src_reg = r, .dst_reg = target, .amount = 0});
    return Unit{};
  }

  // Applies each built-in's own argument rule, then picks the emitter. The switch has no default,
  // so a value that no case names reaches the generic call at the end with any number of
  // arguments.
  EngineStatus scalar(const Func& f, ScalarFunc s) {
    const std::string n = f.sql_name();
    switch (s) {
      case ScalarFunc::Cast: return Err{EngineError::internal("this is always ast::Expr::Cast")};
      case ScalarFunc::Changes:
      case ScalarFunc::TotalChanges:
        if (!absent) return Err{error(n + " function with more than 0 arguments")};
        return generic_spare(f);
      case ScalarFunc::Char:
      case ScalarFunc::Printf: return generic(f);
      case ScalarFunc::Coalesce:
        if (absent) return Err{error(n + " function with no arguments")};
        if (argc < 2) return Err{error(n + " function with less than 2 arguments")};
        return coalesce();
      case ScalarFunc::Concat:
        // Testing argc covers both a missing and an empty list, so one message serves for both.
        if (argc == 0) return Err{error(n + " function with no arguments")};
        return generic(f);
      case ScalarFunc::ConcatWs: {
        if (absent) return Err{error(n + " function with no arguments")};
        if (argc < 2) return Err{error(n + " function with less than 2 arguments")};
        // Differs from generic in that the result lands in r, a register outside the argument
        // block, and reaches target by a Copy.
        const std::size_t r = b.alloc_register();
        const std::size_t start = b.alloc_registers(argc);
        for (std::size_t i = 0; i < argc; ++i) MERIDRA_CHECK(sub((*call.args)[i], start + i, true));
        b.emit_insn(insn::Function{.constant_mask = 0, .start_reg = start, .dest = r, .func = FuncCtx{f, argc}});
        b.emit_insn(insn::Copy{.src_reg = r, .dst_reg = target, .amount = 0});
        return Unit{};
      }
      case ScalarFunc::Glob:
      case ScalarFunc::Like:
      case ScalarFunc::Regexp:
        if (absent) return Err{error(n + " function with no arguments")};
        if (argc < 2) return Err{error(n + " function with less than 2 arguments")};
        return generic(f, 1);
      case ScalarFunc::IfNull:
        if (absent) return Err{error(n + " function requires arguments")};
        if (argc != 2) return Err{error(n + " function requires exactly 2 arguments")};
        return ifnull();
      case ScalarFunc::Iif:
        // A missing list has argc 0 and fails here too, so iif can index its three arguments
        // without a further check.
        if (argc != 3) return Err{error(n + " requires exactly 3 arguments")};
        return iif();
      case ScalarFunc::Instr:
      case ScalarFunc::Nullif:
        // Goes through generic, where argument_collation gives nullif its collation and gives
        // instr none.
        return fixed(f, 2, n + " function with no arguments", n + " function must have two argument");
      case ScalarFunc::Abs: case ScalarFunc::Upper: case ScalarFunc::Lower: case ScalarFunc::RandomBlob:
      case ScalarFunc::Length: case ScalarFunc::OctetLength: case ScalarFunc::Sign: case ScalarFunc::Soundex:
      case ScalarFunc::Typeof: case ScalarFunc::Unicode: case ScalarFunc::Quote: case ScalarFunc::ZeroBlob:
      case ScalarFunc::LoadExtension:
        return fixed(f, 1, n + " function with no arguments", n + " function called with not exactly 1 arguments");
      case ScalarFunc::Random:
        if (!absent) return Err{error(n + " function with arguments")};
        return generic_spare(f);
      case ScalarFunc::Trim: case ScalarFunc::LTrim: case ScalarFunc::RTrim: case ScalarFunc::Round:
      case ScalarFunc::Unhex:
        if (absent) return Err{error(n + " function with no arguments")};
        if (argc > 2) return Err{error(n + " function called with more than 2 arguments")};
        return generic(f);
      case ScalarFunc::Min:
      case ScalarFunc::Max:
        if (absent) return Err{error(n + " function with no arguments")};
        if (argc == 0) return Err{error(n + " function with less than one argument")};
        return generic(f);
      case ScalarFunc::Substr:
      case ScalarFunc::Substring: {
        if (absent) return Err{error(n + " function with no arguments")};
        if (argc != 2 && argc != 3) return Err{error(n + " function with wrong number of arguments")};
        // Three registers are reserved even for the two-argument form. substr(x, 2) fills start
        // and start + 1, and the count of 2 passed in FuncCtx tells it apart from the
        // three-argument form.
        const std::size_t start = b.alloc_registers(3);
        for (std::size_t i = 0; i < argc; ++i) MERIDRA_CHECK(sub((*call.args)[i], start + i, true));
        b.emit_insn(insn::Function{.constant_mask = 0, .start_reg = start, .dest = target, .func = FuncCtx{f, argc}});
        return Unit{};
      }
      case ScalarFunc::Date: case ScalarFunc::Time: case ScalarFunc::DateTime: case ScalarFunc::JulianDay:
      case ScalarFunc::StrfTime:
        return generic_spare(f);
      case ScalarFunc::SqliteVersion:
      case ScalarFunc::SqliteSourceId: {
        if (!absent) return Err{error(n + " function with arguments")};
        // There are no arguments to hold, so r can serve as both start_reg and the result register
        // before the Copy.
        const std::size_t r = b.alloc_register();
        b.emit_insn(insn::Function{.constant_mask = 0, .start_reg = r, .dest = r, .func = FuncCtx{f, 0}});
        b.emit_insn(insn::Copy{.src_reg = r, .dst_reg = target, .amount = 0});
        return Unit{};
      }
      case ScalarFunc::UnixEpoch:
        if (argc > 1) return Err{error("epoch function with > 1 arguments. Modifiers are not yet supported.")};
        return generic_start0(f);
      case ScalarFunc::Hex:
        return fixed(f, 1, "hex function with no arguments", "hex function must have exactly 1 argument");
      case ScalarFunc::LastInsertRowid: {
        const std::size_t r = b.alloc_register();
        b.emit_insn(insn::Function{.constant_mask = 0, .start_reg = r, .dest = target, .func = FuncCtx{f, argc}});
        return Unit{};
      }
      case ScalarFunc::Replace:
        return fixed(f, 3, "function " + n + "() requires exactly 3 arguments",
                     "function " + n + "() requires exactly 3 arguments");
      case ScalarFunc::Likely:
        // Unlike likelihood, this stays a Function instruction over its one argument.
        return fixed(f, 1, "likely function with no arguments", "likely function must have exactly 1 argument");
      case ScalarFunc::TimeDiff:
        return fixed(f, 2, n + " function with no arguments", n + " function called with not exactly 2 arguments");
      case ScalarFunc::Likelihood: return likelihood();
    }
    return generic(f);
  }

  // The argument rule comes from m.arity(), not from the function's name, so a function with one
  // of these arities needs no case of its own.
  EngineStatus math(const Func& f, MathFunc m) {
    const std::string n = f.sql_name();
    switch (m.arity()) {
      case MathFuncArity::NoArgument:
        if (!absent) return Err{error(n + " function with arguments")};
        return generic_start0(f);
      case MathFuncArity::OneArgument:
        return fixed(f, 1, n + " function with no arguments", n + " function called with not exactly 1 arguments");
      case MathFuncArity::TwoArguments:
        return fixed(f, 2, n + " function with no arguments", n + " function called with not exactly 2 arguments");
      case MathFuncArity::OneOrTwoArguments:
        if (absent) return Err{error(n + " function with no arguments")};
        if (argc > 2) return Err{error(n + " function called with more than 2 arguments")};
        return generic(f);
    }
    return generic(f);
  }

  // Only the cosine distance takes two arguments; every other vector function is held to one, so
  // one with a different count needs its own branch here.
  EngineStatus vector(const Func& f, VectorFunc v) {
    const std::string n = f.sql_name();
    if (v == VectorFunc::VectorDistanceCos) {
      return fixed(f, 2, n + " function with no arguments", n + " function called with not exactly 2 arguments");
    }
    return fixed(f, 1, n + " function with no arguments", n + " function called with not exactly 1 arguments");
  }

  EngineStatus json(const Func& f, JsonFunc j) {
    const std::string n = f.sql_name();
    switch (j) {
      case JsonFunc::Json: case JsonFunc::Jsonb: case JsonFunc::JsonQuote:
        return fixed(f, 1, n + " function with no arguments", n + " function called with not exactly 1 arguments");
      case JsonFunc::JsonArrayLength: case JsonFunc::JsonType: case JsonFunc::JsonPretty:
        if (absent) return Err{error(n + " function with no arguments")};
        if (argc > 2) return Err{error(n + " function called with more than 2 arguments")};
        return generic(f);
      case JsonFunc::JsonErrorPosition:
        return fixed(f, 1, n + " function with no arguments", n + " function with not exactly 1 argument");
      case JsonFunc::JsonPatch: case JsonFunc::JsonbPatch:
        return fixed(f, 2, n + " function with no arguments", n + " function called with not exactly 2 arguments");
      case JsonFunc::JsonObject: case JsonFunc::JsonbObject:
        // Arguments pair up, so 3 are refused and 4 accepted. Zero is even, which lets a call with
        // no arguments through.
        if (argc % 2 != 0) return Err{error(n + " function requires an even number of arguments")};
        return generic(f);
      case JsonFunc::JsonArrowExtract: case JsonFunc::JsonArrowShiftExtract:
        return Err{EngineError::internal("These two functions are only reachable via the -> and ->> operators")};
      case JsonFunc::JsonRemove: return generic_spare(f);
      // The remaining JSON functions have no count rule here and accept any number of arguments.
      default: return generic(f);
    }
  }
};

}  // namespace

// The order of the tests matters: aggregates and ALTER TABLE functions are turned away before the
// families are tried, and whatever belongs to no family ends in the generic call.
EngineStatus translate_function_call(vdbe::ProgramBuilder& b, const TableReferences* refs,
                                     const Expr::FunctionCall& call, std::size_t target, const ExprEnv& env,
                                     const ArgTranslate& sub) {
  const std::size_t argc = call.args ? call.args->size() : 0;
  const std::string lookup = function_name_for_lookup(call.name.text);
  auto f = lookup_function(env.extensions, lookup, call.name.text, argc);
  if (!f) return Err{EngineError::parse("unknown function " + call.name.text)};
  // The braces fill the members in declaration order, so moving a field of CallEmitter means
  // moving its value here as well.
  CallEmitter e{b, refs, call, target, sub, argc, !call.args, lookup};
  if (f->agg()) return Err{EngineError::parse("aggregation function in non-aggregation context")};
  if (f->alter_table()) return Err{EngineError::internal("ALTER TABLE functions are not called by name")};
  // No argument count is checked here for an extension's function; its arguments go straight into
  // the generic call.
  if (f->external()) return e.generic(*f);
  if (auto* s = f->scalar()) return e.scalar(*f, *s);
  if (auto* m = f->math()) return e.math(*f, *m);
  if (auto* v = f->vector()) return e.vector(*f, *v);
  if (auto* j = f->json()) return e.json(*f, *j);
  return e.generic(*f);
}

}  // namespace quorl::core

// The scalar functions of the Function instruction: what the handler does about argument counts, NULL
// and types before each body runs.
#include "common/invariant.hpp"
#include "sql/core/functions/blob_random.hpp"
#include "sql/core/functions/cast.hpp"
#include "sql/core/functions/datetime_functions.hpp"
#include "sql/core/functions/inline_scalars.hpp"
#include "sql/core/functions/math_functions.hpp"
#include "sql/core/functions/pattern_match.hpp"
#include "sql/core/functions/printf.hpp"
#include "sql/core/functions/quote_hex.hpp"
#include "sql/core/functions/text_case_trim.hpp"
#include "sql/core/functions/text_search.hpp"
#include "sql/core/functions/value_info.hpp"
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/function_dispatch.hpp"

namespace quorl::core::vdbe::exec {

namespace {

using meridra::common::Err;
using Result = EngineResult<std::optional<Value>>;

// Maps each scalar function to the body that computes it, through the switch in call_scalar. An
// arm settles what the body does not see for itself, such as a wrong argument count or an early
// NULL, then passes on borrowed registers or copies of the run. The some overloads bring a plain
// value, a value or error, and a bool or error to the one type the Function handler takes. LIKE,
// GLOB and REGEXP prepare their operands in one shared helper and can reuse caches held in the
// program state.
Result some(Value v) { return std::optional<Value>(std::move(v)); }

Result some(EngineResult<Value> r) {
  if (!r.ok()) return Err{std::move(r).error()};
  return std::optional<Value>(std::move(r).value());
}

// A yes or no answer becomes the integer 1 or 0, and an error is passed on rather than read as 0.
Result some(EngineResult<bool> r) {
  if (!r.ok()) return Err{std::move(r).error()};
  return std::optional<Value>(Value::integer(*r ? 1 : 0));
}

// The pattern operands of LIKE, GLOB and REGEXP: a text as it is, another value cast to TEXT; none when
// either is NULL (the call then gives NULL).
struct PatternOperands {
  // Both operands are owned, because a cast makes a new value that no register holds. The matchers
  // work on the bytes of these two, so the struct has to outlive the match.
  Value pattern;
  Value text;
};

std::optional<PatternOperands> pattern_operands(const FunctionCall& call) {
  // The pattern is the first argument: 'abc' LIKE 'a%' arrives as like('a%', 'abc').
  const Value& p = call.arg(0);
  const Value& t = call.arg(1);
  if (p.is_null() || t.is_null()) return std::nullopt;
  // Casting lets numbers match by their digits: 15 LIKE '1%' compares the text '15' and gives 1.
  return PatternOperands{p.is_text() ? p : cast_to_text(p), t.is_text() ? t : cast_to_text(t)};
}

Result call_like(const FunctionCall& call, ProgramState& s, bool use_cache) {
  std::optional<PatternOperands> ops = pattern_operands(call);
  // Tested before the escape is looked at, so a NULL pattern or text gives NULL even when the
  // escape argument is one that like_escape_char would refuse.
  if (!ops) return some(Value::null());
  if (call.count() == 3) {
    const Value& escape = call.arg(2);
    if (escape.is_null()) return some(Value::null());
    // Kept in a named local because e is a string_view that may point into it, and the match below
    // still reads e.
    const Value escape_text = escape.is_text() ? escape : cast_to_text(escape);
    MERIDRA_TRY(std::string_view e, like_escape_char(escape_text.text_bytes()));
    // This form passes no cache even when use_cache is set; only the form without an escape does.
    return some(exec_like_escape(ops->pattern.text_bytes(), ops->text.text_bytes(), e));
  }
  return some(exec_like(use_cache ? &s.like_cache : nullptr, ops->pattern.text_bytes(), ops->text.text_bytes()));
}

// A NULL operand of GLOB gives NULL, and another value is read as its text, as for LIKE and REGEXP.
Result call_glob(const FunctionCall& call, ProgramState& s, bool use_cache) {
  std::optional<PatternOperands> ops = pattern_operands(call);
  if (!ops) return some(Value::null());
  // Each matcher has a cache of its own, since one pattern text means different things to each: a*
  // holds a wildcard for GLOB but is plain text to LIKE.
  return some(exec_glob(use_cache ? &s.glob_cache : nullptr, ops->pattern.text_bytes(), ops->text.text_bytes()));
}

Result call_regexp(const FunctionCall& call, ProgramState& s, bool use_cache) {
  std::optional<PatternOperands> ops = pattern_operands(call);
  if (!ops) return some(Value::null());
  return some(exec_regexp(use_cache ? &s.regexp_cache : nullptr, ops->pattern.text_bytes(), ops->text.text_bytes()));
}

Result call_strftime(const FunctionCall& call) {
  if (call.count() == 0) return some(Value::null());
  const Value& format = call.arg(0);
  // A number is still accepted as a format and read through its display text; only NULL and blobs
  // give NULL here.
  if (format.is_null() || format.is_blob()) return some(Value::null());
  // What follows the format is the time value and its modifiers. For strftime('%Y') this is an
  // empty run, which is passed on as such.
  const std::vector<Value> rest = call.args_from(1);
  return some(exec_datetime_function(rest, DateTimeOutput::strftime(format.display_text())));
}

// These functions differ only in the output kind, so the whole run goes on unchanged, an empty one
// included.
Result call_datetime(const FunctionCall& call, DateTimeOutput::Kind kind) {
  const std::vector<Value> args = call.args_from();
  return some(exec_datetime_function(args, DateTimeOutput{kind, {}}));
}

}  // namespace

// Arms that read call.arg(i) without testing the count rely on its invariant to stop a call with
// too few arguments, and they ignore extra ones: Abs looks at argument 0 alone. Arms where the
// count matters test it themselves.
Result call_scalar(ScalarFunc f, const FunctionCall& call, const Program& program, ProgramState& s, bool use_cache) {
  switch (f) {
    case ScalarFunc::Cast: {
      if (call.count() != 2) call.unexpected_count();
      // The target type travels as an ordinary text argument, so CAST(x AS INTEGER) has 'INTEGER'
      // in its second register. Anything else there is a broken program, not a user error.
      MERIDRA_INVARIANT(call.arg(1).is_text(), "Cast with non-text type");
      return some(exec_cast(call.arg(0), call.arg(1).text_bytes()));
    }
    // Read from the connection, not from s.n_change, which is the running program's own counter.
    case ScalarFunc::Changes: return some(Value::integer(connection(program, s).last_change_count));
    case ScalarFunc::TotalChanges: return some(Value::integer(connection(program, s).total_change_count));
    case ScalarFunc::LastInsertRowid: return some(Value::integer(connection(program, s).last_insert_rowid));
    case ScalarFunc::Char: return some(exec_char(call.args_from()));
    // Evaluated by the code generator with jumps: the instruction leaves the destination alone.
    case ScalarFunc::Coalesce:
    case ScalarFunc::IfNull:
    case ScalarFunc::Iif: return std::optional<Value>();
    case ScalarFunc::Concat: return some(exec_concat(call.args_from()));
    case ScalarFunc::ConcatWs: return some(exec_concat_ws(call.args_from()));
    case ScalarFunc::Glob: return call_glob(call, s, use_cache);
    case ScalarFunc::Instr: return some(exec_instr(call.arg(0), call.arg(1)));
    case ScalarFunc::Like: return call_like(call, s, use_cache);
    case ScalarFunc::Abs: return some(exec_abs(call.arg(0)));
    case ScalarFunc::Upper: return some(exec_upper(call.arg(0)));
    case ScalarFunc::Lower: return some(exec_lower(call.arg(0)));
    case ScalarFunc::Sign: return some(exec_sign(call.arg(0)));
    case ScalarFunc::Random: return some(exec_random());
    case ScalarFunc::RandomBlob: return some(exec_randomblob(call.arg(0)));
    case ScalarFunc::Length: return some(exec_length(call.arg(0)));
    case ScalarFunc::OctetLength: return some(exec_octet_length(call.arg(0)));
    case ScalarFunc::Soundex: return some(exec_soundex(call.arg(0)));
    case ScalarFunc::Typeof: return some(exec_typeof(call.arg(0)));
    case ScalarFunc::Unicode: return some(exec_unicode(call.arg(0)));
    case ScalarFunc::Quote: return some(exec_quote(call.arg(0)));
    case ScalarFunc::ZeroBlob: return some(exec_zeroblob(call.arg(0)));
    case ScalarFunc::Hex: return some(exec_hex(call.arg(0)));
    // A null pointer means that no character set was given. That differs from trim(x, NULL), where
    // the body receives a pointer to a NULL value.
    case ScalarFunc::Trim: return some(exec_trim(call.arg(0), call.count() == 2 ? &call.arg(1) : nullptr));
    case ScalarFunc::LTrim: return some(exec_ltrim(call.arg(0), call.count() == 2 ? &call.arg(1) : nullptr));
    case ScalarFunc::RTrim: return some(exec_rtrim(call.arg(0), call.count() == 2 ? &call.arg(1) : nullptr));
    case ScalarFunc::Round: {
      if (call.count() != 1 && call.count() != 2) call.unexpected_count();
      return some(exec_round(call.arg(0), call.optional_arg(1)));
    }
    case ScalarFunc::Min: return some(exec_scalar_min(call.args_from(), call.collation()));
    case ScalarFunc::Max: return some(exec_scalar_max(call.args_from(), call.collation()));
    // The collation decides what counts as equal: under Binary nullif('a', 'A') gives 'a', while
    // under a collation that ignores case it gives NULL.
    case ScalarFunc::Nullif: return some(exec_nullif(call.arg(0), call.arg(1), call.collation()));
    case ScalarFunc::Substr:
    case ScalarFunc::Substring:
      // A missing length is passed as a null pointer, so the body can tell substr(x, 2), which
      // runs to the end, from substr(x, 2, 0), which is empty.
      return some(exec_substring(call.arg(0), call.arg(1), call.count() == 3 ? &call.arg(2) : nullptr));
    case ScalarFunc::Date: return call_datetime(call, DateTimeOutput::Date);
    case ScalarFunc::Time: return call_datetime(call, DateTimeOutput::Time);
    case ScalarFunc::DateTime: return call_datetime(call, DateTimeOutput::DateTime);
    case ScalarFunc::JulianDay: return call_datetime(call, DateTimeOutput::JulianDay);
    case ScalarFunc::SqliteVersion: return some(exec_sqlite_version());
    case ScalarFunc::SqliteSourceId: return some(exec_sqlite_source_id());
    case ScalarFunc::UnixEpoch:
      // Register 0 is the code generator's mark for a call without an argument: now.
      if (call.count() == 0 || call.start() == 0) return some(exec_unixepoch(Value::text("now")));
      // Reached only when the run starts above register 0. A real argument must therefore never be
      // placed in register 0, where it would be taken for a call without one.
      return some(exec_unixepoch(call.arg(0)));
    case ScalarFunc::Unhex: return some(exec_unhex(call.arg(0), call.count() == 2 ? &call.arg(1) : nullptr));
    case ScalarFunc::Replace: {
      if (call.count() != 3) call.unexpected_count();
      return some(exec_replace(call.arg(0), call.arg(1), call.arg(2)));
    }
    // Whatever the arguments, this arm ends in an error and stores no value.
    case ScalarFunc::LoadExtension: return Err{exec_load_extension()};
    case ScalarFunc::StrfTime: return call_strftime(call);
    case ScalarFunc::Printf: return some(exec_printf(call.args_from()));
    case ScalarFunc::Likely: return some(exec_likely(call.arg(0)));
    case ScalarFunc::TimeDiff: {
      // A wrong count gives NULL here, unlike Replace or Round, where it is a broken invariant.
      if (call.count() != 2) return some(Value::null());
      return some(exec_timediff(call.args_from()));
    }
    case ScalarFunc::Likelihood: {
      if (call.count() != 2) call.unexpected_count();
      (void)call.arg(1);  // must hold a value, though only the first argument is passed on
      return some(exec_likelihood(call.arg(0)));
    }
    case ScalarFunc::Regexp: return call_regexp(call, s, use_cache);
  }
  // The switch has no default, so a compiler's enum warning can point out a ScalarFunc without an
  // arm. A value that matches no arm gives NULL.
  return some(Value::null());
}

}  // namespace quorl::core::vdbe::exec

// ScalarFunc: the built-in scalar functions run by the Function instruction, in their fixed order, with
// their SQL names and whether they always give the same result for the same arguments.
#pragma once

#include <cstdint>

#include "sql/core/functions/func_kind.hpp"

namespace quorl::core {

// X(variant, SQL name, deterministic). The written name of Like is "like(2)" (it resolves from "like");
// Cast has no name to resolve: CAST is an expression form of its own.
#define QUORL_SCALAR_FUNCS(X)                                                                          \
  X(Cast, "cast", true) X(Changes, "changes", false) X(Char, "char", true)                             \
  X(Coalesce, "coalesce", true) X(Concat, "concat", true) X(ConcatWs, "concat_ws", true)               \
  X(Glob, "glob", true) X(IfNull, "ifnull", true) X(Iif, "iif", true) X(Instr, "instr", true)          \
  X(Like, "like(2)", true) X(Abs, "abs", true) X(Upper, "upper", true) X(Lower, "lower", true)         \
  X(Random, "random", false) X(RandomBlob, "randomblob", false) X(Trim, "trim", true)                  \
  X(LTrim, "ltrim", true) X(RTrim, "rtrim", true) X(Round, "round", true) X(Length, "length", true)     \
  X(OctetLength, "octet_length", true) X(Min, "min", true) X(Max, "max", true)                         \
  X(Nullif, "nullif", true) X(Sign, "sign", true) X(Substr, "substr", true)                            \
  X(Substring, "substring", true) X(Soundex, "soundex", true) X(Date, "date", false)                   \
  X(Time, "time", false) X(TotalChanges, "total_changes", false) X(DateTime, "datetime", false)        \
  X(Typeof, "typeof", true) X(Unicode, "unicode", true) X(Quote, "quote", true)                        \
  X(SqliteVersion, "sqlite_version", true) X(SqliteSourceId, "sqlite_source_id", true)                 \
  X(UnixEpoch, "unixepoch", false) X(JulianDay, "julianday", false) X(Hex, "hex", true)                \
  X(Unhex, "unhex", true) X(ZeroBlob, "zeroblob", true) X(LastInsertRowid, "last_insert_rowid", false) \
  X(Replace, "replace", true) X(LoadExtension, "load_extension", true) X(StrfTime, "strftime", false)  \
  X(Printf, "printf", false) X(Likely, "likely", true) X(TimeDiff, "timediff", false)                  \
  X(Likelihood, "likelihood", true) X(Regexp, "regexp", true)

#define QUORL_X(variant, name, det) variant,
enum class ScalarFuncKind : std::uint8_t { QUORL_SCALAR_FUNCS(QUORL_X) };
#undef QUORL_X

const FuncNames& scalar_func_names(ScalarFuncKind kind) noexcept;

class ScalarFunc : public FuncKind<ScalarFuncKind, &scalar_func_names> {
 public:
  using enum ScalarFuncKind;
  using FuncKind::FuncKind;
  static constexpr int kCount = static_cast<int>(Regexp) + 1;

  bool is_deterministic() const noexcept;
};

}  // namespace quorl::core

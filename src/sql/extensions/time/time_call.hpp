// The calling conventions every date-time function shares: the argument list it sees, the arity check
// made before any argument is read, the readers of instant and integer arguments with their error texts,
// and the conversion of a result or failure into the returned value. Nothing is converted between SQL
// types: an argument of the wrong type (NULL included) is refused.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

#include "sql/core/abi/ext_value.hpp"
#include "sql/extensions/time/time_value.hpp"

namespace quorl::core {

inline constexpr const char* kFirstTimeArg = "1st parameter: should be a time blob";
inline constexpr const char* kSecondTimeArg = "2nd parameter: should be a time blob";
inline constexpr const char* kOnlyTimeArg = "parameter should be a time blob";
inline constexpr const char* kSecondIntArg = "2nd parameter: should be an integer";
inline constexpr const char* kThirdIntArg = "3rd parameter: should be an integer";
inline constexpr const char* kFourthIntArg = "4th parameter: should be an integer";
inline constexpr const char* kFieldNameArg = "2nd parameter: should be a field name";
inline constexpr const char* kOnlyIntArg = "parameter should be an integer";
inline constexpr const char* kAllIntArgs = "all parameters should be integers";
inline constexpr const char* kParseFailed = "error parsing datetime string";
inline constexpr const char* kUnknownName = "Matching variant not found";

// How a function fails: a code and, for code 14, a message (a bare error has none).
struct TimeFailure {
  ResultCode code;
  const char* message;

  static TimeFailure bare(ResultCode c) { return {c, nullptr}; }
  static TimeFailure text(const char* m) { return {ResultCode::CustomError, m}; }
  static TimeFailure of(TimeError e) { return text(time_error_text(e)); }
};

template <class T>
using TimeCall = meridra::common::Result<T, TimeFailure>;

// What a function returns: an instant (as its 13-byte blob), an integer, a float or a text.
using TimeOutput = std::variant<NaiveDateTime, std::int64_t, double, std::string>;

// Lifts a calendar result into a call result.
template <class T>
TimeCall<T> lift(TimeResult<T> r) {
  if (!r.ok()) return meridra::common::Err{TimeFailure::of(r.error())};
  return std::move(r).value();
}

class TimeArgs {
 public:
  TimeArgs(std::int32_t argc, const ExtValue* argv) noexcept;

  std::size_t size() const noexcept { return n_; }
  const ExtValue& operator[](std::size_t i) const noexcept { return argv_[i]; }

  // Invalid Argument (code 2, no message) unless the count is one of `accepted`.
  TimeCall<meridra::common::Unit> arity(std::initializer_list<std::size_t> accepted) const;
  // Argument i as an instant: Text or Blob holding a TimeValue; other types fail with `type_error`.
  TimeCall<NaiveDateTime> instant(std::size_t i, const char* type_error) const;
  // Argument i as an integer: only the Integer type; others fail with `type_error`.
  TimeCall<std::int64_t> integer(std::size_t i, const char* type_error) const;
  // Argument i is Text with a box (the text may still be empty).
  bool has_text_payload(std::size_t i) const noexcept;

 private:
  std::size_t n_;
  const ExtValue* argv_;
};

using TimeBody = TimeCall<TimeOutput> (*)(const TimeArgs&);

// Runs a body and turns its outcome into the returned value; nothing unwinds past it.
ExtValue run_time_function(std::int32_t argc, const ExtValue* argv, TimeBody body) noexcept;

}  // namespace quorl::core

/*
 * Carries a call from the extension boundary to a function body and back. run_time_function wraps
 * the raw arguments in a TimeArgs, the body reads them through its checked accessors, and the
 * resulting variant or failure becomes an ExtValue. TimeArgs only points at the caller's array, so
 * it must not outlive the call. The accessors do not check the index, so a body has to check arity
 * first.
 */
#include "sql/extensions/time/time_call.hpp"

#include <algorithm>

#include "sql/extensions/registration.hpp"

namespace quorl::core {

using meridra::common::Err;

TimeArgs::TimeArgs(std::int32_t argc, const ExtValue* argv) noexcept
    : n_(static_cast<std::size_t>(visible_arg_count(argc, argv))), argv_(argv) {}

TimeCall<meridra::common::Unit> TimeArgs::arity(std::initializer_list<std::size_t> accepted) const {
  if (std::find(accepted.begin(), accepted.end(), n_) == accepted.end()) {
    return Err{TimeFailure::bare(ResultCode::InvalidArgument)};
  }
  return meridra::common::Unit{};
}

// Text and Blob arguments feed their raw bytes to the same decoder. A Blob with a null box counts
// as a wrong type, whereas bytes that fail to decode report the decoder's own error text.
TimeCall<NaiveDateTime> TimeArgs::instant(std::size_t i, const char* type_error) const {
  const ExtValue& v = argv_[i];
  std::span<const std::uint8_t> bytes;
  if (v.value_type == static_cast<std::int32_t>(ExtValueType::Text)) {
    const std::string_view t = v.text();
    bytes = {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()};
  } else if (v.value_type == static_cast<std::int32_t>(ExtValueType::Blob) && v.value.box != nullptr) {
    bytes = v.blob();
  } else {
    return Err{TimeFailure::text(type_error)};
  }
  return lift(decode_time_blob(bytes));
}

TimeCall<std::int64_t> TimeArgs::integer(std::size_t i, const char* type_error) const {
  const ExtValue& v = argv_[i];
  if (v.value_type != static_cast<std::int32_t>(ExtValueType::Integer)) return Err{TimeFailure::text(type_error)};
  return v.value.integer;
}

bool TimeArgs::has_text_payload(std::size_t i) const noexcept {
  return argv_[i].value_type == static_cast<std::int32_t>(ExtValueType::Text) && argv_[i].value.box != nullptr;
}

ExtValue run_time_function(std::int32_t argc, const ExtValue* argv, TimeBody body) noexcept {
  // The guard turns an exception from the body or from building the result into an Internal error
  // value.
  return call_guarded([&]() -> ExtValue {
    const TimeCall<TimeOutput> out = body(TimeArgs(argc, argv));
    if (!out.ok()) {
      const TimeFailure& f = out.error();
      // The message decides the form: with one, the error is built from the message alone; without
      // one, from the bare code.
      return f.message ? ExtValue::error_with_message(f.message) : ExtValue::error(f.code);
    }
    // The last branch takes the remaining alternative, std::string, so a new type in TimeOutput
    // needs its own branch here.
    return std::visit(
        [](const auto& v) -> ExtValue {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, NaiveDateTime>) return ExtValue::from_blob(encode_time_blob(v));
          else if constexpr (std::is_same_v<T, std::int64_t>) return ExtValue::integer(v);
          else if constexpr (std::is_same_v<T, double>) return ExtValue::real(v);
          else return ExtValue::from_text(v);
        },
        *out);
  });
}

}  // namespace quorl::core

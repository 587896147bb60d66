/*
 * Exposes UUID creation and conversion as SQL scalar functions, with one registration entry for
 * each. The bodies run inside call_guarded and, where they take arguments, ask visible_arg_count
 * before touching argv[0]. Creation goes from seconds or the system clock to a 48-bit millisecond
 * count, then to the codec, then to a blob or text result. How bad input is answered varies: uuid7
 * and the conversions return NULL, while uuid7_str returns an error.
 */
#include "sql/extensions/uuid/uuid_extension.hpp"

#include <chrono>
#include <limits>

#include "sql/extensions/registration.hpp"
#include "sql/extensions/uuid/uuid_codec.hpp"

using quorl::core::ExtValue;
using quorl::core::ExtValueType;
using quorl::core::ResultCode;
using quorl::core::Uuid;

namespace {

ExtValue random_failure() {
  return ExtValue::error_with_message(
      "could not retrieve random bytes for uuid: the operating system's random source failed");
}

// Turns an empty result, which the codec gives when the random source fails, into an SQL error;
// text_of does the same for the text form.
ExtValue blob_of(const std::optional<Uuid>& u) {
  return u ? ExtValue::from_blob(*u) : random_failure();
}

ExtValue text_of(const std::optional<Uuid>& u) {
  return u ? ExtValue::from_text(quorl::core::format_uuid(*u)) : random_failure();
}

std::uint64_t now_millis() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 counts as 0, since the cast would turn a negative count into one far
  // too large for new_uuid7.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Whole seconds since the Unix epoch as the 48-bit millisecond field; none for negative seconds or a
// time past that field (after the year 10889).
std::optional<std::uint64_t> seconds_to_millis(std::int64_t seconds) {
  // The sign is tested before the cast, and the limit is divided rather than the input multiplied,
  // so nothing can overflow. The largest accepted value is 281,474,976,710 seconds, which keeps
  // the precondition of new_uuid7.
  if (seconds < 0 || static_cast<std::uint64_t>(seconds) > quorl::core::kMaxUuid7Millis / 1000) return std::nullopt;
  return static_cast<std::uint64_t>(seconds) * 1000;
}

// The UUID a Text (parsed) or Blob (16 bytes) argument holds.
std::optional<Uuid> uuid_argument(const ExtValue& v, bool accept_blob) {
  if (v.value_type == static_cast<std::int32_t>(ExtValueType::Text)) return quorl::core::parse_uuid(v.text());
  // A blob of any other length is not a UUID and gives none.
  if (accept_blob && v.value_type == static_cast<std::int32_t>(ExtValueType::Blob) && v.blob().size() == 16) {
    Uuid u{};
    std::copy(v.blob().begin(), v.blob().end(), u.begin());
    return u;
  }
  return std::nullopt;
}

// A text timestamp of uuid7_str: an optional sign and ASCII digits, without overflow.
std::optional<std::int64_t> strict_integer(std::string_view t) {
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  // An empty text or a lone sign is not a number.
  if (t.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    const int d = c - '0';
    // Negative numbers accumulate downward so that the smallest value reads.
    if (negative ? v < (std::numeric_limits<std::int64_t>::min() + d) / 10
                 : v > (std::numeric_limits<std::int64_t>::max() - d) / 10) {
      // The bound is taken before the multiplication, so v * 10 never overflows. After
      // 922337203685477580, a final 7 is accepted and 8 refused; with a minus sign, 8 is still
      // accepted and 9 refused.
      return std::nullopt;
    }
    v = v * 10 + (negative ? -d : d);
  }
  return v;
}

}  // namespace

extern "C" {

// The arguments are not looked at, here or in uuid4_blob.
ExtValue uuid4_str(std::int32_t, const ExtValue*) {
  return quorl::core::call_guarded([] { return text_of(quorl::core::new_uuid4()); });
}

ExtValue uuid4_blob(std::int32_t, const ExtValue*) {
  return quorl::core::call_guarded([] { return blob_of(quorl::core::new_uuid4()); });
}

// Without arguments the UUID carries the current time. Otherwise the first argument must be an
// integer count of seconds, and one that is negative, too large or of another type gives NULL.
ExtValue uuid7(std::int32_t argc, const ExtValue* argv) {
  return quorl::core::call_guarded([&]() -> ExtValue {
    if (quorl::core::visible_arg_count(argc, argv) == 0) return blob_of(quorl::core::new_uuid7(now_millis()));
    if (argv[0].value_type != static_cast<std::int32_t>(ExtValueType::Integer)) return ExtValue::null();
    const auto millis = seconds_to_millis(argv[0].value.integer);
    if (!millis) return ExtValue::null();
    return blob_of(quorl::core::new_uuid7(*millis));
  });
}

// Also accepts the seconds as text and, unlike uuid7, reports bad input as an error:
// InvalidArgument for a wrong type or unreadable number, "Invalid timestamp" for a value out of
// range.
ExtValue uuid7_str(std::int32_t argc, const ExtValue* argv) {
  return quorl::core::call_guarded([&]() -> ExtValue {
    if (quorl::core::visible_arg_count(argc, argv) == 0) return text_of(quorl::core::new_uuid7(now_millis()));
    const ExtValue& a = argv[0];
    std::int64_t seconds;
    if (a.value_type == static_cast<std::int32_t>(ExtValueType::Integer)) {
      seconds = a.value.integer;
    } else if (a.value_type == static_cast<std::int32_t>(ExtValueType::Text)) {
      const auto parsed = strict_integer(a.text());
      if (!parsed) return ExtValue::error(ResultCode::InvalidArgument);
      // Text must be above zero, whereas an integer 0 passes and yields a UUID for the epoch
      // itself.
      if (*parsed <= 0) return ExtValue::error_with_message("Invalid timestamp");
      seconds = *parsed;
    } else {
      return ExtValue::error(ResultCode::InvalidArgument);
    }
    const auto millis = seconds_to_millis(seconds);
    if (!millis) return ExtValue::error_with_message("Invalid timestamp");
    return text_of(quorl::core::new_uuid7(*millis));
  });
}

// Returns milliseconds, although uuid7 takes seconds: a UUID made by uuid7(5) gives 5000. The
// value has 48 bits, so the signed cast keeps it intact.
ExtValue uuid7_ts(std::int32_t argc, const ExtValue* argv) {
  return quorl::core::call_guarded([&]() -> ExtValue {
    if (quorl::core::visible_arg_count(argc, argv) == 0) return ExtValue::null();
    const auto u = uuid_argument(argv[0], true);
    if (!u) return ExtValue::null();
    return ExtValue::integer(static_cast<std::int64_t>(quorl::core::uuid_millis(*u)));
  });
}

ExtValue uuid_str(std::int32_t argc, const ExtValue* argv) {
  return quorl::core::call_guarded([&]() -> ExtValue {
    if (quorl::core::visible_arg_count(argc, argv) == 0) return ExtValue::null();
    // The 16 bytes of a blob or of a text, taken byte for byte.
    const auto bytes = argv[0].to_bytes();
    // A UUID written out in its usual 36-character form has the wrong length here and gives NULL;
    // uuid_blob is the function that parses such text.
    if (!bytes || bytes->size() != 16) return ExtValue::null();
    Uuid u{};
    std::copy(bytes->begin(), bytes->end(), u.begin());
    return ExtValue::from_text(quorl::core::format_uuid(u));
  });
}

ExtValue uuid_blob(std::int32_t argc, const ExtValue* argv) {
  return quorl::core::call_guarded([&]() -> ExtValue {
    if (quorl::core::visible_arg_count(argc, argv) == 0) return ExtValue::null();
    // Blobs are refused, so a value that is already binary gives NULL instead of passing through.
    const auto u = uuid_argument(argv[0], false);
    return u ? ExtValue::from_blob(*u) : ExtValue::null();
  });
}

// One function under two SQL names.
std::int32_t register_uuid4_str(const quorl::core::ExtensionApi* api) {
  return quorl::core::register_scalar_names(api, {"uuid4_str", "gen_random_uuid"}, uuid4_str);
}
// The SQL name is uuid4, without the suffix of the C name.
std::int32_t register_uuid4_blob(const quorl::core::ExtensionApi* api) {
  return quorl::core::register_scalar_names(api, {"uuid4"}, uuid4_blob);
}
std::int32_t register_uuid7_str(const quorl::core::ExtensionApi* api) {
  return quorl::core::register_scalar_names(api, {"uuid7_str"}, uuid7_str);
}
std::int32_t register_uuid7(const quorl::core::ExtensionApi* api) {
  return quorl::core::register_scalar_names(api, {"uuid7"}, uuid7);
}
std::int32_t register_uuid7_ts(const quorl::core::ExtensionApi* api) {
  return quorl::core::register_scalar_names(api, {"uuid7_timestamp_ms"}, uuid7_ts);
}
std::int32_t register_uuid_str(const quorl::core::ExtensionApi* api) {
  return quorl::core::register_scalar_names(api, {"uuid_str"}, uuid_str);
}
std::int32_t register_uuid_blob(const quorl::core::ExtensionApi* api) {
  return quorl::core::register_scalar_names(api, {"uuid_blob"}, uuid_blob);
}

}  // extern "C"

namespace quorl::core {

std::int32_t register_uuid_extension(const ExtensionApi* api) {
  for (auto entry : {register_uuid4_str, register_uuid4_blob, register_uuid7_str, register_uuid7, register_uuid7_ts,
                     register_uuid_str, register_uuid_blob}) {
    // Stops at the first entry that fails; those registered before it are not undone here.
    if (entry(api) != 0) return 1;
  }
  return 0;
}

}  // namespace quorl::core

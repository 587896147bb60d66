/*
 * Builds, reads and releases the values that cross the extension interface. The constructors copy
 * their input into malloc-family boxes, the readers check the type code before they touch the
 * payload, and free() takes the boxes apart again. Allocation failure raises no exception here: it
 * shows up as a null box, or as a null data pointer with length 0, and the readers accept both.
 * The type codes are compared as plain integers because an extension may hand in a code outside
 * the enum.
 */
#include "sql/core/abi/ext_value.hpp"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/numbers.hpp"
#include "common/saturating_cast.hpp"

namespace quorl::core {

namespace {

// A malloc-allocated copy of the bytes; null for an empty range (the interface reads null as empty).
void* heap_copy(const void* bytes, std::size_t n) {
  if (n == 0) return nullptr;
  void* p = std::malloc(n);
  if (!p) return nullptr;
  std::memcpy(p, bytes, n);
  return p;
}

template <class T>
T* heap_box() {
  // Zeroed memory lets callers set only the fields they need: an error box without a message
  // already holds a null message pointer. Release it with std::free, not delete.
  return static_cast<T*>(std::calloc(1, sizeof(T)));
}

ExtTextValue* text_box(std::string_view text, std::uint32_t subtype) {
  auto* box = heap_box<ExtTextValue>();
  if (!box) return nullptr;
  box->subtype = subtype;
  box->text = static_cast<const char*>(heap_copy(text.data(), text.size()));
  // The length follows the pointer, not the input: if the copy failed, the box reads as empty text
  // and never promises bytes that aren't there.
  box->length = box->text ? static_cast<std::uint32_t>(text.size()) : 0;
  return box;
}

// The text-to-integer rule of the interface: optional sign, then ASCII digits only; overflow, a bare
// sign and any other byte read as 0. Negative numbers accumulate downward so that the smallest 64-bit
// integer is accepted.
std::int64_t text_to_integer(std::string_view s) {
  if (s.empty()) return 0;
  bool negative = false;
  std::size_t i = 0;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return 0;
  std::int64_t acc = 0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return 0;
    int d = c - '0';
    if (negative) {
      // Tests before multiplying, since signed overflow is undefined. With acc at
      // -922337203685477580, digit 8 gives a limit of -922337203685477580 and passes, reaching
      // kMin exactly; digit 9 gives -922337203685477579, so the result is 0.
      if (acc < (kMin + d) / 10) return 0;
      acc = acc * 10 - d;
    } else {
      // The mirror case: with acc at 922337203685477580, digit 7 passes and reaches kMax, while
      // digit 8 lowers the limit to 922337203685477579 and is refused.
      if (acc > (kMax - d) / 10) return 0;
      acc = acc * 10 + d;
    }
  }
  return acc;
}

const ExtTextValue* text_payload(const ExtValue& v) { return static_cast<const ExtTextValue*>(v.value.box); }

}  // namespace

void free_ext_text(ExtTextValue* box) noexcept {
  if (!box) return;
  std::free(const_cast<char*>(box->text));
  std::free(box);
}

ExtValue ExtValue::from_text(std::string_view text) { return from_text_with_subtype(text, 0); }

ExtValue ExtValue::from_text_with_subtype(std::string_view text, std::uint32_t subtype) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    auto* box = heap_box<ExtErrorValue>();
    if (box) {
      box->code = ResultCode::OutOfRange;
      box->message = text_box("text too long for the extension interface", 0);
    }
    return ExtValue{static_cast<std::int32_t>(ExtValueType::Error), {.box = box}};
  }
  // If the box could not be allocated, the value is still of type Text with a null box:
  // to_integer() then gives none, while text() gives an empty view.
  return ExtValue{static_cast<std::int32_t>(ExtValueType::Text), {.box = text_box(text, subtype)}};
}

ExtValue ExtValue::from_blob(std::span<const std::uint8_t> bytes) {
  auto* box = heap_box<ExtBlobValue>();
  if (box) {
    box->data = static_cast<const std::uint8_t*>(heap_copy(bytes.data(), bytes.size()));
    box->length = box->data ? bytes.size() : 0;
  }
  return ExtValue{static_cast<std::int32_t>(ExtValueType::Blob), {.box = box}};
}

ExtValue ExtValue::error(ResultCode code) {
  auto* box = heap_box<ExtErrorValue>();
  if (box) box->code = code;
  // The type stays Error even without a box, so a failed allocation can't turn an error into a
  // success; to_error() then gives none.
  return ExtValue{static_cast<std::int32_t>(ExtValueType::Error), {.box = box}};
}

ExtValue ExtValue::error_with_message(std::string_view message) {
  auto* box = heap_box<ExtErrorValue>();
  if (box) {
    box->code = ResultCode::CustomError;
    box->message = text_box(message, 0);
  }
  return ExtValue{static_cast<std::int32_t>(ExtValueType::Error), {.box = box}};
}

std::optional<std::int64_t> ExtValue::to_integer() const {
  switch (value_type) {
    case 1: return value.integer;
    case 2: return meridra::common::saturating_cast<std::int64_t>(value.real);
    case 3: {
      const ExtTextValue* t = text_payload(*this);
      if (!t) return std::nullopt;
      if (!t->text) return 0;
      return text_to_integer(std::string_view(t->text, t->length));
    }
    default: return std::nullopt;
  }
}

std::optional<double> ExtValue::to_float() const {
  switch (value_type) {
    case 1: return static_cast<double>(value.integer);
    case 2: return value.real;
    case 3: {
      const ExtTextValue* t = text_payload(*this);
      if (!t) return std::nullopt;
      return meridra::common::parse_double(t->text ? std::string_view(t->text, t->length) : std::string_view());
    }
    default: return std::nullopt;
  }
}

std::optional<std::vector<std::uint8_t>> ExtValue::to_bytes() const {
  if (value_type == 3) {
    std::string_view s = text();
    return std::vector<std::uint8_t>(s.begin(), s.end());
  }
  if (value_type == 4) {
    if (!value.box) return std::nullopt;
    std::span<const std::uint8_t> b = blob();
    return std::vector<std::uint8_t>(b.begin(), b.end());
  }
  return std::nullopt;
}

std::optional<ExtValue::ErrorParts> ExtValue::to_error() const {
  if (value_type != 5 || !value.box) return std::nullopt;
  const auto* e = static_cast<const ExtErrorValue*>(value.box);
  // The code is passed on as a plain integer without a range check, so one outside the enum
  // survives, and result_code_text() can still describe it.
  ErrorParts parts{static_cast<std::int32_t>(e->code), std::nullopt};
  if (e->message) {
    // A message box without bytes gives an empty string, which stays distinct from having no
    // message at all.
    parts.message = e->message->text ? std::string(e->message->text, e->message->length) : std::string();
  }
  return parts;
}

std::string_view ExtValue::text() const noexcept {
  // The type is checked first because the payload is a union: for an Integer the same eight bytes
  // are a number, not a pointer.
  const ExtTextValue* t = value_type == 3 ? text_payload(*this) : nullptr;
  if (!t || !t->text) return {};
  return std::string_view(t->text, t->length);
}

std::uint32_t ExtValue::text_subtype() const noexcept {
  const ExtTextValue* t = value_type == 3 ? text_payload(*this) : nullptr;
  return t ? t->subtype : 0;
}

std::span<const std::uint8_t> ExtValue::blob() const noexcept {
  const auto* b = value_type == 4 ? static_cast<const ExtBlobValue*>(value.box) : nullptr;
  if (!b || !b->data) return {};
  // The byte count is 64-bit on both sides: nothing is cut.
  return std::span<const std::uint8_t>(b->data, static_cast<std::size_t>(b->length));
}

void ExtValue::free() noexcept {
  switch (value_type) {
    case 3: free_ext_text(static_cast<ExtTextValue*>(value.box)); break;
    case 4: {
      auto* b = static_cast<ExtBlobValue*>(value.box);
      if (b) std::free(const_cast<std::uint8_t*>(b->data));
      std::free(b);
      break;
    }
    case 5: {
      auto* e = static_cast<ExtErrorValue*>(value.box);
      // The message goes before its error box, because the pointer to it is stored in that box.
      if (e) free_ext_text(e->message);
      std::free(e);
      break;
    }
    case 0:
    case 1:
    case 2: break;
    default: return;  // unknown type: owns nothing we can name; leave it as it is
  }
  *this = null();
}

}  // namespace quorl::core

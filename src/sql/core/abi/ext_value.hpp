// ExtValue: the value that crosses the extension interface, laid out for the platform's C calling
// convention (16 bytes: a signed 32-bit type code at 0, the payload word at 8). Text, blob and error
// payloads are heap boxes allocated with the process heap (malloc/free), so an extension written in
// any language can release what the engine hands it and the reverse.
//
// Ownership: an ExtValue owns its boxes but has no destructor (it must stay a trivially copyable C
// record); whoever holds it releases it with free() exactly once. ExtValueList and UniqueExtValue do that
// for engine-side holders. Argument arrays stay the caller's; a returned value becomes the receiver's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/core/abi/result_code.hpp"

namespace quorl::core {

enum class ExtValueType : std::int32_t { Null = 0, Integer = 1, Float = 2, Text = 3, Blob = 4, Error = 5 };

inline constexpr std::int32_t kExtValueTypeCount = 6;

// Text box: UTF-8 bytes (not NUL-terminated; null means empty), their 32-bit byte count, and a subtype
// (0 plain text, any other value JSON text).
struct ExtTextValue {
  std::uint32_t subtype;
  const char* text;
  std::uint32_t length;
};

struct ExtBlobValue {
  const std::uint8_t* data;
  std::uint64_t length;
};

// An error: its code and optionally a message (null: the code's text stands for it).
struct ExtErrorValue {
  ResultCode code;
  ExtTextValue* message;
};

struct ExtValue {
  std::int32_t value_type;
  union Payload {
    std::int64_t integer;
    double real;
    void* box;
  } value;

  // --- construction (the results own their boxes) ---
  static ExtValue null() noexcept { return ExtValue{0, {.integer = 0}}; }
  static ExtValue integer(std::int64_t i) noexcept { return ExtValue{1, {.integer = i}}; }
  static ExtValue real(double d) noexcept { return ExtValue{2, {.real = d}}; }
  // A copy of the text with subtype 0. A text whose length does not fit the 32-bit length field is not
  // cut short: the result is an Error value (Out of Range) instead.
  static ExtValue from_text(std::string_view text);
  static ExtValue from_text_with_subtype(std::string_view text, std::uint32_t subtype);
  static ExtValue from_blob(std::span<const std::uint8_t> bytes);
  static ExtValue error(ResultCode code);
  // Code 14 (an error that carries its own message) with the text as message.
  static ExtValue error_with_message(std::string_view message);

  // --- inspection ---
  bool has_valid_type() const noexcept { return value_type >= 0 && value_type < kExtValueTypeCount; }
  // requires: has_valid_type()
  ExtValueType type() const noexcept { return static_cast<ExtValueType>(value_type); }
  // Integer: the value. Float: truncated toward zero, saturating, NaN 0. Text: the text read as a whole
  // decimal integer (optional sign), 0 when it does not read or overflows; a null text pointer 0.
  // A null Text box, Null, Blob, Error and unknown types: none.
  std::optional<std::int64_t> to_integer() const;
  // Integer converted; Float as is; Text read whole as a decimal number; anything else none.
  std::optional<double> to_float() const;
  // Text: a copy of its bytes (empty for a null box or pointer). Blob: a copy of its bytes, none for a
  // null box. Other types: none.
  std::optional<std::vector<std::uint8_t>> to_bytes() const;
  struct ErrorParts {
    std::int32_t code;
    std::optional<std::string> message;
  };
  // An Error with a box: its code and a copy of its message; anything else none.
  std::optional<ErrorParts> to_error() const;
  // Borrowed views. requires: the matching type; a null box reads as empty.
  std::string_view text() const noexcept;
  std::uint32_t text_subtype() const noexcept;
  std::span<const std::uint8_t> blob() const noexcept;

  // Releases the heap part and leaves a Null value. A value of unknown type owns nothing the engine
  // can name, so it is left alone.
  void free() noexcept;
};

static_assert(sizeof(ExtValue) == 16 && offsetof(ExtValue, value) == 8);
static_assert(sizeof(ExtTextValue) == 24 && offsetof(ExtTextValue, text) == 8 && offsetof(ExtTextValue, length) == 16);
static_assert(sizeof(ExtBlobValue) == 16 && offsetof(ExtBlobValue, length) == 8);
static_assert(sizeof(ExtErrorValue) == 16 && offsetof(ExtErrorValue, message) == 8);

// Releases a malloc-allocated text box (its bytes and the box); null does nothing.
void free_ext_text(ExtTextValue* box) noexcept;

// One engine-side owner of an ExtValue: frees it on destruction unless released.
class UniqueExtValue {
 public:
  UniqueExtValue() noexcept : v_(ExtValue::null()) {}
  explicit UniqueExtValue(ExtValue v) noexcept : v_(v) {}
  UniqueExtValue(UniqueExtValue&& o) noexcept : v_(o.release()) {}
  UniqueExtValue& operator=(UniqueExtValue&& o) noexcept {
    if (this != &o) {
      v_.free();
      v_ = o.release();
    }
    return *this;
  }
  UniqueExtValue(const UniqueExtValue&) = delete;
  UniqueExtValue& operator=(const UniqueExtValue&) = delete;
  ~UniqueExtValue() { v_.free(); }

  const ExtValue& get() const noexcept { return v_; }
  const ExtValue* operator->() const noexcept { return &v_; }
  // Hands the value over; this holder keeps a Null.
  ExtValue release() noexcept { return std::exchange(v_, ExtValue::null()); }

 private:
  ExtValue v_;
};

// An owned list of values laid out as a C array (argv): frees every value on destruction.
class ExtValueList {
 public:
  ExtValueList() = default;
  ExtValueList(ExtValueList&& o) noexcept : values_(std::move(o.values_)) { o.values_.clear(); }
  ExtValueList& operator=(ExtValueList&& o) noexcept {
    if (this != &o) {
      clear();
      values_ = std::move(o.values_);
      o.values_.clear();
    }
    return *this;
  }
  ExtValueList(const ExtValueList&) = delete;
  ExtValueList& operator=(const ExtValueList&) = delete;
  ~ExtValueList() { clear(); }

  void push_back(ExtValue v) { values_.push_back(v); }
  void reserve(std::size_t n) { values_.reserve(n); }
  std::size_t size() const noexcept { return values_.size(); }
  bool empty() const noexcept { return values_.empty(); }
  const ExtValue& operator[](std::size_t i) const { return values_[i]; }
  ExtValue& operator[](std::size_t i) { return values_[i]; }
  // The C array; null when empty, as argv with argc 0 may be.
  ExtValue* data() noexcept { return values_.empty() ? nullptr : values_.data(); }
  const ExtValue* data() const noexcept { return values_.empty() ? nullptr : values_.data(); }
  auto begin() const noexcept { return values_.begin(); }
  auto end() const noexcept { return values_.end(); }
  void clear() noexcept {
    for (ExtValue& v : values_) v.free();
    values_.clear();
  }

 private:
  std::vector<ExtValue> values_;
};

}  // namespace quorl::core

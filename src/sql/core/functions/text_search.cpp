#include "sql/core/functions/text_search.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "common/utf8.hpp"
#include "sql/core/functions/cast.hpp"
#include "sql/core/functions/text_form.hpp"
#include "sql/core/types/numeric.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

namespace {

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// The units [from, to) substr takes of `n`: start `s` counted from 1 (0 before the first unit, negative
// from the end), `count` units on from there (negative: the units before it; none: to the end), cut to
// the value. Sums saturate, so starts and lengths at the 64-bit limits cut as far as they can.
struct Slice {
  std::size_t from;
  std::size_t to;
};

Slice slice_of(std::int64_t n, std::int64_t s, std::optional<std::int64_t> count) {
  const std::int64_t a = s >= 0 ? s - 1 : saturating_add(n, s);
  const std::int64_t b = count ? saturating_add(a, *count) : n;
  const std::int64_t lo = std::clamp<std::int64_t>(std::min(a, b), 0, n);
  const std::int64_t hi = std::clamp<std::int64_t>(std::max(a, b), 0, n);
  return {static_cast<std::size_t>(lo), static_cast<std::size_t>(hi)};
}

// What instr gives for a find's byte offset: the 1-based byte in a blob, the 1-based character in a text.
Value found_at(std::size_t pos) {
  return Value::integer(pos == std::string_view::npos ? 0 : static_cast<std::int64_t>(pos) + 1);
}

Value found_at(std::string_view text, std::size_t pos) {
  if (pos == std::string_view::npos) return Value::integer(0);
  return Value::integer(static_cast<std::int64_t>(meridra::common::utf8_position(text, pos)));
}

}  // namespace

Value exec_instr(const Value& haystack, const Value& needle) {
  if (haystack.is_null() || needle.is_null()) return Value::null();
  if (haystack.is_blob() && needle.is_blob()) {
    return found_at(blob_chars(haystack.as_blob()).find(blob_chars(needle.as_blob())));
  }
  return with_text_form(haystack, [&](std::string_view h) {
    return with_text_form(needle, [&](std::string_view n) { return found_at(h, h.find(n)); });
  });
}

EngineResult<Value> exec_replace(const Value& x, const Value& pattern, const Value& replacement) {
  if (x.is_null() || pattern.is_null() || replacement.is_null()) return Value::null();
  Value text = cast_to_text(x);
  const Value pat = cast_to_text(pattern);
  const Value rep = cast_to_text(replacement);
  const std::string_view t = text.text_bytes();
  const std::string_view p = pat.text_bytes();
  const std::string_view r = rep.text_bytes();
  if (p.empty()) return text;
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = t.find(p); at != std::string_view::npos; at = t.find(p, from)) {
    // Each replacement can grow the text; stop before it grows past the engine's limit.
    if (out.size() + (at - from) + r.size() > kMaxValueLength) return meridra::common::Err{string_or_blob_too_big()};
    out.append(t, from, at - from);
    out.append(r);
    from = at + p.size();
  }
  out.append(t, from);
  if (out.size() > kMaxValueLength) return meridra::common::Err{string_or_blob_too_big()};
  return Value::text(std::move(out));
}

Value exec_substring(const Value& x, const Value& start, const Value* length) {
  if (x.is_null() || start.is_null() || (length != nullptr && length->is_null())) return Value::null();
  const std::int64_t s = value_as_integer(start).value_or(0);
  const std::optional<std::int64_t> count = length != nullptr ? value_as_integer(*length) : std::nullopt;
  if (x.is_blob()) {
    const Blob& bytes = x.as_blob();
    const Slice cut = slice_of(static_cast<std::int64_t>(bytes.size()), s, count);
    return Value::blob(Blob(bytes.begin() + cut.from, bytes.begin() + cut.to));
  }
  return with_text_form(x, [&](std::string_view t) {
    const Slice cut = slice_of(static_cast<std::int64_t>(meridra::common::utf8_length(t)), s, count);
    // Characters to bytes: walk to the first character taken, then over the ones taken.
    std::size_t at = 0;
    std::size_t chars = 0;
    for (; chars < cut.from; ++chars) at += meridra::common::decode_utf8(t, at).length;
    const std::size_t begin = at;
    for (; chars < cut.to; ++chars) at += meridra::common::decode_utf8(t, at).length;
    return Value::text(std::string(t.substr(begin, at - begin)));
  });
}

}  // namespace quorl::core

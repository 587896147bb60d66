/*
 * Reads numbers from a parameter list and remembers the first key whose value could not be used. A
 * getter finds the entry, lets whole_value judge text after the number, and otherwise falls back
 * to the list's own reading; the floating-point getters then pass the result through
 * finite_or_note. None can mean absent or failed, so a reader has to ask status() after its reads.
 * A noted failure is never cleared.
 */
#include "engine/core/checked_params.hpp"

#include <cmath>

#include "common/numbers.hpp"
#include "common/unicode.hpp"
#include "engine/core/dms.hpp"
#include "engine/core/param_value.hpp"

namespace meridra::engine {

std::optional<double> CheckedParams::finite_or_note(std::string_view key, const ParamEntry& entry,
                                                    std::optional<double> value) const {
  if (value.has_value() && std::isfinite(*value)) return value;
  // Digits that give an infinity overflowed; "inf" and "nan" say what they mean.
  const bool written_non_finite =
      value.has_value() && !parse_leading_number(common::trim_unicode_whitespace(*entry.value)).has_value();
  // "1e999" has a leading number, so it counts as overflow and is noted even where "inf" is
  // accepted.
  if (written_non_finite && non_finite_ == NonFiniteTexts::Accepted) return value;
  note_failure(key);
  return std::nullopt;
}

void CheckedParams::note_failure(std::string_view key) const {
  // Only the first failure keeps its key, so noting the same value twice, as whole_value and
  // finite_or_note can, changes nothing.
  if (!failed_) failed_key_ = std::string(key);
  failed_ = true;
}

std::optional<std::optional<double>> CheckedParams::whole_value(std::string_view key, const ParamEntry& entry,
                                                                bool angle) const {
  // The outer optional says whether this method decided, the inner one whether it got a number.
  // With trailing text refused, "46.95x" gives an empty inner value and "abc" an empty outer one.
  if (trailing_ == TrailingText::Ignored) return std::nullopt;
  const std::string_view text = common::trim_unicode_whitespace(*entry.value);
  if (angle) {
    if (const OpResult<double> whole = dms_to_rad_whole(text); whole.ok()) return std::optional<double>(*whole);
  } else if (const std::optional<double> whole = common::parse_double(text)) {
    return whole;
  }
  // A value that holds no number at all is the readers' own failure, noted as before.
  if (!parse_leading_number(text).has_value() && !(angle && dms_to_rad(text).ok())) return std::nullopt;
  note_failure(key);
  return std::optional<double>();
}

// Absent and bare keys hold no value to misread: none, and nothing noted.
std::optional<double> CheckedParams::get_angle(std::string_view key) const {
  const ParamEntry* entry = list_.find(key);
  if (entry == nullptr || !entry->value.has_value()) return std::nullopt;
  if (const std::optional<std::optional<double>> whole = whole_value(key, *entry, true)) {
    return finite_or_note(key, *entry, *whole);
  }
  return finite_or_note(key, *entry, param_value_angle(*entry->value));
}

std::optional<double> CheckedParams::get_f64(std::string_view key) const {
  const ParamEntry* entry = list_.find(key);
  if (entry == nullptr || !entry->value.has_value()) return std::nullopt;
  if (const std::optional<std::optional<double>> whole = whole_value(key, *entry, false)) {
    return finite_or_note(key, *entry, *whole);
  }
  return finite_or_note(key, *entry, param_value_f64(*entry->value));
}

std::optional<std::int64_t> CheckedParams::get_i64(std::string_view key) const {
  const ParamEntry* entry = list_.find(key);
  if (entry == nullptr || !entry->value.has_value()) return std::nullopt;
  // Only a refusal matters here; a number read whole is dropped and the text is read again as an
  // integer.
  if (const std::optional<std::optional<double>> whole = whole_value(key, *entry, false);
      whole && !whole->has_value()) {
    return std::nullopt;
  }
  std::optional<std::int64_t> value = param_value_i64(*entry->value);
  if (value.has_value()) return value;
  if (!parse_leading_number(common::trim_unicode_whitespace(*entry->value)).has_value()) note_failure(key);
  return std::nullopt;
}

OpStatus CheckedParams::status() const {
  if (failed_) {
    return common::Err{OpError(OpErrorKind::IllegalArgValue,
                               written_param(list_, *failed_key_) + " does not read as a finite number")};
  }
  return common::Unit{};
}

}  // namespace meridra::engine

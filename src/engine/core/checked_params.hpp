// The parameters as one reader takes them (an operation's set-up, a CRS reader): the same answers as the
// list, while remembering whether a value asked for as a number gave none. "+lon_0=abc" holds no number
// at all and "+lat_0=-1e999" overflows; taken as absent they would silently become the default, so the
// reader fails with kind IllegalArgValue instead. A value that starts with a number keeps its reading
// ("5abc" is 5), and an integer read fails only when the value holds no number at all ("3.5" is left to
// the reader). Lives for one reading on one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/op_error.hpp"
#include "engine/core/param_list.hpp"

namespace meridra::engine {

// Whether the texts "inf" and "nan" (which read as such, not by overflow) are numbers to the reader.
// Operations take them as written; CRS readers refuse them, since a CRS must write WKT that reads back.
enum class NonFiniteTexts { Accepted, Refused };

// Whether characters after a value's number are ignored ("46.95x" is 46.95, as operations take it) or make
// the value unreadable. CRS readers refuse them: a CRS keeps its texts as written, and "+lat_0=46.95x"
// written back would say what the CRS did not compute with.
enum class TrailingText { Ignored, Refused };

class CheckedParams final : public ParamSource {
 public:
  explicit CheckedParams(const ParamList& list, NonFiniteTexts non_finite = NonFiniteTexts::Accepted,
                         TrailingText trailing = TrailingText::Ignored) noexcept
      : list_(list), non_finite_(non_finite), trailing_(trailing) {}
  CheckedParams(const CheckedParams&) = delete;
  CheckedParams& operator=(const CheckedParams&) = delete;

  const ParamList& list() const noexcept { return list_; }

  // As the list's, but none (and the failure noted) for a value that holds no number or overflows.
  std::optional<double> get_angle(std::string_view key) const override;
  std::optional<double> get_f64(std::string_view key) const override;
  std::optional<std::int64_t> get_i64(std::string_view key) const override;
  std::optional<std::string> get_str(std::string_view key) const override { return list_.get_str(key); }
  bool get_bool(std::string_view key) const override { return list_.get_bool(key); }
  bool has(std::string_view key) const override { return list_.has(key); }

  // Kind IllegalArgValue, naming the first parameter that failed, once a number read has failed; success
  // otherwise.
  OpStatus status() const;
  // The key of the first number read that failed, for a message that names it.
  const std::optional<std::string>& failed_key() const noexcept { return failed_key_; }

 private:
  // Each reading finds the key's entry once and reads it where it is held: a reader asks for a hundred
  // keys and more, and the list's own accessors would each look for it again.
  // requires: `entry` is the list's first entry with `key`, and holds a value.
  std::optional<double> finite_or_note(std::string_view key, const ParamEntry& entry,
                                       std::optional<double> value) const;
  // Where text after a number is refused: the value read whole (an angle or a number), or an empty value
  // with the failure noted when text follows its number; none where the list's own reading decides (text
  // after a number is taken, or the value holds no number at all).
  // requires: as finite_or_note.
  std::optional<std::optional<double>> whole_value(std::string_view key, const ParamEntry& entry, bool angle) const;

  const ParamList& list_;
  NonFiniteTexts non_finite_;
  TrailingText trailing_;
  void note_failure(std::string_view key) const;

  mutable bool failed_ = false;
  mutable std::optional<std::string> failed_key_;
};

}  // namespace meridra::engine

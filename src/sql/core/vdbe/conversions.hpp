// The conversions the instructions apply to register values: column affinities (Affinity, TypeCheck,
// SeekRowid), the numeric reading of a text that is wholly a number (comparison and seek affinities), the
// text form of numbers for the Text comparison affinity, and the row-id reading of a value.
// None of them fails; they report through their results.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/core/types/affinity.hpp"
#include "sql/core/types/value.hpp"
#include "sql/core/vdbe/register.hpp"

namespace quorl::core::vdbe {

// The number a text holds when the whole text is one: optional blanks (tab, line feed, form feed,
// carriage return, space; not vertical tab), an optional sign, digits with at most one point, an optional
// exponent, optional blanks. Reals are read correctly rounded. An integer-looking text beyond 64 bits is
// read as a real; `integer_looking` tells the two apart.
struct WholeNumber {
  Value value;
  bool integer_looking = false;
  // False for an integer-looking text too long to hold in a 64-bit mantissa (about 20 digits).
  bool fits_mantissa = true;
};
std::optional<WholeNumber> read_whole_number(std::string_view text);

// Converts the value to the affinity in place; true when the value now conforms. Only a text that is
// wholly a number converts under the numeric affinities ('12abc' stays text); a text beginning "0x" stays.
bool apply_affinity(Value& value, Affinity affinity);
bool apply_affinity(Register& reg, Affinity affinity);

// A text that is wholly a number becomes that Integer or Float; true when it converted. An integer too
// long for a 64-bit mantissa stays text.
bool apply_numeric_affinity(Value& value);
bool apply_numeric_affinity(Register& reg);

// An Integer or Float becomes its text, the same text Text affinity stores (1.0 gives '1.0'); true when it
// converted. requires: the register holds a value
bool numeric_to_text(Value& value);
bool numeric_to_text(Register& reg);

// Stores x as an Integer when it is integral, below 2^51 in magnitude, else as a Float; true for Integer.
bool real_to_integer_if_exact(Value& slot, double x);

// A value as a row id: NULL 0; reals truncated and saturated; a text that is wholly an optional sign
// and digits within 64 bits; a blob of valid UTF-8 read as such a text; anything else 0.
std::int64_t value_to_i64(const Value& value);

}  // namespace quorl::core::vdbe

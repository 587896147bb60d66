// Type affinity and declared-type classes: how a column's declared type name decides what the engine
// does with the values stored in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorl::core {

enum class Affinity : std::uint8_t { Integer = 0, Text = 1, Blob = 2, Real = 3, Numeric = 4 };

// The letter of the affinity strings that the interpreter's affinity instruction reads:
// "A" Blob, "B" Text, "C" Numeric, "D" Integer, "E" Real.
char affinity_letter(Affinity a) noexcept;
std::optional<Affinity> affinity_from_letter(char letter) noexcept;

// Substring tests on the name exactly as passed (callers upper-case first when they want to), first
// match wins: INT; CHAR, CLOB, TEXT; empty or BLOB; ANY; REAL, FLOA, DOUB; otherwise Numeric.
Affinity affinity_from_type_name(std::string_view type_name) noexcept;

// The type class kept in a column. Null means no declared type.
enum class ColumnType : std::uint8_t { Null = 0, Text = 1, Numeric = 2, Integer = 3, Real = 4, Blob = 5 };

// The class of a declared type: none gives Null; otherwise the upper-cased name is tested like the
// affinity rule but without the ANY rule (a column declared ANY is Numeric).
ColumnType column_type_from_declared(std::optional<std::string_view> type_name);

// "TEXT", "NUMERIC", "INTEGER", "REAL", "BLOB", "" for Null.
const char* column_type_name(ColumnType t) noexcept;

}  // namespace quorl::core

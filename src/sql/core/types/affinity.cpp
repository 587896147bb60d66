/*
 * Maps declared type names to affinities and to column type classes by ordered substring tests,
 * and converts affinities to letters and back. The two type-name mappings are separate chains that
 * differ in the ANY rule and in who upper-cases the name. A change to one therefore does not reach
 * the other.
 */
#include "sql/core/types/affinity.hpp"

#include <string>

#include "common/unicode.hpp"

namespace quorl::core {

namespace {

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

}  // namespace

char affinity_letter(Affinity a) noexcept {
  switch (a) {
    case Affinity::Blob: return 'A';
    case Affinity::Text: return 'B';
    case Affinity::Numeric: return 'C';
    case Affinity::Integer: return 'D';
    case Affinity::Real: return 'E';
  }
  // Reached only for a value outside the enumerators, which then gets Blob's letter.
  return 'A';
}

std::optional<Affinity> affinity_from_letter(char letter) noexcept {
  switch (letter) {
    case 'A': return Affinity::Blob;
    case 'B': return Affinity::Text;
    case 'C': return Affinity::Numeric;
    case 'D': return Affinity::Integer;
    case 'E': return Affinity::Real;
    default: return std::nullopt;
  }
}

Affinity affinity_from_type_name(std::string_view t) noexcept {
  // INT is tested first, so "FLOATING POINT" is Integer through the "INT" in "POINT". The tests
  // are case-sensitive: a lower-case "int" falls through to Numeric.
  if (contains(t, "INT")) return Affinity::Integer;
  if (contains(t, "CHAR") || contains(t, "CLOB") || contains(t, "TEXT")) return Affinity::Text;
  if (t.empty() || contains(t, "BLOB")) return Affinity::Blob;
  if (contains(t, "ANY")) return Affinity::Blob;
  if (contains(t, "REAL") || contains(t, "FLOA") || contains(t, "DOUB")) return Affinity::Real;
  return Affinity::Numeric;
}

ColumnType column_type_from_declared(std::optional<std::string_view> type_name) {
  // A missing type and an empty one differ: the first gives Null here, the second goes on to the
  // Blob test.
  if (!type_name) return ColumnType::Null;
  const std::string t = meridra::common::to_upper_utf8(*type_name);
  if (contains(t, "INT")) return ColumnType::Integer;
  if (contains(t, "CHAR") || contains(t, "CLOB") || contains(t, "TEXT")) return ColumnType::Text;
  if (t.empty() || contains(t, "BLOB")) return ColumnType::Blob;
  if (contains(t, "REAL") || contains(t, "FLOA") || contains(t, "DOUB")) return ColumnType::Real;
  return ColumnType::Numeric;
}

const char* column_type_name(ColumnType t) noexcept {
  switch (t) {
    case ColumnType::Null: return "";
    case ColumnType::Text: return "TEXT";
    case ColumnType::Numeric: return "NUMERIC";
    case ColumnType::Integer: return "INTEGER";
    case ColumnType::Real: return "REAL";
    case ColumnType::Blob: return "BLOB";
  }
  return "";
}

}  // namespace quorl::core

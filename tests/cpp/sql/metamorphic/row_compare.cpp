/*
 * Turns result rows into text and compares whole results in two ways. The exact way counts the
 * text of each row, so it relies on value_text telling kinds apart. The equivalent way sorts rows
 * with order_rows and takes those that compare equal under the collations as the same. Both
 * difference functions ignore the order of the rows and return an empty string when the results
 * agree.
 */
#include "row_compare.hpp"

#include <algorithm>
#include <map>

#include "common/numbers.hpp"
#include "sql/core/functions/quote_hex.hpp"
#include "sql/core/types/value_order.hpp"

namespace quorl::metamorphic {

using core::Value;
using core::ValueKind;

std::string value_text(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return "NULL";
    case ValueKind::Integer: return meridra::common::format_int(v.as_integer());
    case ValueKind::Float: {
      // The shortest round-trip text keeps every bit; -0.0 and 0.0 are one value (the sign of a zero is
      // an accident of how it was computed: -(0.0) written as a literal, 0 - 0.0 at run time).
      const double d = v.as_float() == 0.0 ? 0.0 : v.as_float();
      // The suffix keeps a real apart from an equal integer: 0 gives 0 but 0.0 gives 0r, so a
      // result that differs only in kind still counts as different.
      return meridra::common::format_shortest(d) + "r";
    }
    // Text and blobs as SQL literals (quote() of the engine: equal values give equal texts).
    case ValueKind::Text:
    case ValueKind::Blob: {
      auto quoted = core::exec_quote(v);
      return quoted.ok() && quoted->is_text() ? std::string(quoted->text_bytes()) : "?";
    }
  }
  return "?";
}

std::string row_text(const Row& row) {
  std::string out;
  for (std::size_t i = 0; i < row.size(); ++i) out += (i ? "|" : "") + value_text(row[i]);
  return out;
}

std::string rows_text(const Rows& rows, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < rows.size() && i < limit; ++i) out += "    " + row_text(rows[i]) + "\n";
  if (rows.size() > limit) out += "    ... (" + std::to_string(rows.size()) + " rows)\n";
  if (rows.empty()) out += "    (no rows)\n";
  return out;
}

std::strong_ordering order_values(const Value& a, const Value& b, core::Collation collation) {
  if (a.is_text() && b.is_text()) return core::compare_text(collation, a.text_bytes(), b.text_bytes());
  return core::compare_values_total(a, b);
}

std::string multiset_difference(const Rows& expected, const Rows& actual) {
  std::map<std::string, long> count;
  for (const Row& r : expected) ++count[row_text(r)];
  // Expected rows count up and actual rows count down, so the sign names the side. A row expected
  // three times and returned once ends at 2 and is listed as missing with (x2); a balanced row
  // ends at 0 and is left out.
  for (const Row& r : actual) --count[row_text(r)];
  std::string missing, extra;
  for (const auto& [text, n] : count) {
    if (n > 0) missing += "    " + text + (n > 1 ? "  (x" + std::to_string(n) + ")" : "") + "\n";
    if (n < 0) extra += "    " + text + (n < -1 ? "  (x" + std::to_string(-n) + ")" : "") + "\n";
  }
  if (missing.empty() && extra.empty()) return "";
  std::string out;
  if (!missing.empty()) out += "  rows missing:\n" + missing;
  if (!extra.empty()) out += "  rows extra:\n" + extra;
  return out;
}

std::strong_ordering order_rows(const Row& a, const Row& b, const std::vector<core::Collation>& collations) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const core::Collation c = i < collations.size() ? collations[i] : core::Collation::Binary;
    if (auto o = order_values(a[i], b[i], c); o != 0) return o;
  }
  // When the shared columns tie, the shorter row sorts first, so rows of different widths never
  // compare as equal.
  return a.size() <=> b.size();
}

Rows distinct_classes(Rows rows, const std::vector<core::Collation>& collations) {
  auto less = [&](const Row& a, const Row& b) { return order_rows(a, b, collations) < 0; };
  std::stable_sort(rows.begin(), rows.end(), less);
  Rows out;
  for (Row& r : rows) {
    // Sorting has put equivalent rows side by side, so comparing with the last kept row is enough.
    // The sort is stable, so the row kept is the first of its class in the input: 'a' then 'A'
    // under NOCASE keeps 'a'.
    if (out.empty() || order_rows(out.back(), r, collations) != 0) out.push_back(std::move(r));
  }
  return out;
}

std::string equivalent_difference(Rows expected, Rows actual, const std::vector<core::Collation>& collations) {
  auto less = [&](const Row& a, const Row& b) { return order_rows(a, b, collations) < 0; };
  std::stable_sort(expected.begin(), expected.end(), less);
  std::stable_sort(actual.begin(), actual.end(), less);
  // Unequal sizes settle the answer before the loop, which keeps the index within both results.
  bool same = expected.size() == actual.size();
  for (std::size_t i = 0; same && i < expected.size(); ++i) same = order_rows(expected[i], actual[i], collations) == 0;
  if (same) return "";
  return "  expected (sorted):\n" + rows_text(expected) + "  actual (sorted):\n" + rows_text(actual);
}

}  // namespace quorl::metamorphic

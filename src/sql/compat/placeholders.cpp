/*
 * Turns SQL with numbered placeholders into SQL with positional ones, and converts the typed
 * parameters to the kinds the wrapper can bind. rewrite_placeholders scans the text once from left
 * to right, hands quoted runs to copy_quoted and appends one converted value for each placeholder
 * it replaces. The order of the output values is therefore the order of the question marks it
 * writes.
 */
#include "sql/compat/placeholders.hpp"

#include <charconv>

#include "common/overloaded.hpp"

namespace strellum {

using meridra::common::Err;

// The typed kind is lost here: a Date of 5 days binds as the plain integer 5, just as an I64 of 5
// does. The visitor has one case per variant, so a new SqlValue variant needs its own case before
// this compiles.
WrapperValue to_wrapper_value(const SqlValue& value) {
  using namespace sql_value;
  return std::visit(meridra::common::Overloaded{
                        [](const Null&) { return WrapperValue::null(); },
                        [](const Bool& b) { return WrapperValue::integer(b.value ? 1 : 0); },
                        [](const I64& i) { return WrapperValue::integer(i.value); },
                        [](const F64& f) { return WrapperValue::real(f.value); },
                        [](const Text& t) { return WrapperValue::text(t.value); },
                        [](const Blob& b) { return WrapperValue::blob(b.value); },
                        [](const Timestamp& t) { return WrapperValue::integer(t.micros); },
                        [](const Date& d) { return WrapperValue::integer(d.days); },
                        [](const Time& t) { return WrapperValue::integer(t.micros); },
                        [](const Uuid& u) { return WrapperValue::text(uuid_text(u.value)); },
                        [](const Json& j) { return WrapperValue::text(j.value); },
                        [](const Decimal& d) { return WrapperValue::text(d.value); },
                        [](const Array& a) { return WrapperValue::text(debug_list(a.values)); },
                        [](const TypedArray& a) { return WrapperValue::text(debug_list(a.values)); },
                    },
                    value.v);
}

namespace {

// Copies a quoted run starting at `i` (the opening quote) through its closing quote, or to the end.
// Inside single quotes a doubled quote is an escaped quote.
std::size_t copy_quoted(std::string_view sql, std::size_t i, std::string& out) {
  const char quote = sql[i];
  std::size_t j = i + 1;
  while (j < sql.size()) {
    if (sql[j] == quote) {
      // Both quotes of a pair are skipped, so 'it''s $1' is one run and its $1 stays text. A
      // doubled double quote needs no such case: the run ends at the first and the caller starts a
      // new run at the second, which copies the same characters.
      if (quote == '\'' && j + 1 < sql.size() && sql[j + 1] == '\'') {
        j += 2;
        continue;
      }
      ++j;
      break;
    }
    ++j;
  }
  // An unclosed quote leaves j at the end of the text, so the rest is copied as it stands.
  out.append(sql.substr(i, j - i));
  return j;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

meridra::common::Result<RewrittenSql, std::string> rewrite_placeholders(std::string_view sql,
                                                                       std::span<const SqlValue> params) {
  RewrittenSql out;
  out.sql.reserve(sql.size());
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '"' || c == '\'') {
      i = copy_quoted(sql, i, out.sql);
      continue;
    }
    // A dollar sign without a digit after it is no placeholder and is copied like any other
    // character.
    if (c == '$' && i + 1 < sql.size() && is_digit(sql[i + 1])) {
      std::size_t j = i + 1;
      while (j < sql.size() && is_digit(sql[j])) ++j;
      const std::string_view digits = sql.substr(i + 1, j - i - 1);
      std::uint64_t n = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
      if (ec != std::errc() || end != digits.data() + digits.size()) {
        return Err{"invalid parameter placeholder: $" + std::string(digits)};
      }
      // Zero must be refused before the lookup below, where n - 1 would wrap around to a huge
      // index.
      if (n == 0 || n > params.size()) {
        return Err{"parameter $" + std::to_string(n) + " is out of range (have " + std::to_string(params.size()) +
                   " params)"};
      }
      // Values are appended per occurrence, not per number: "$2, $1, $2" with parameters a, b
      // becomes "?, ?, ?" with b, a, b. A parameter that the text does not mention is not bound,
      // and that is no error.
      out.params.push_back(to_wrapper_value(params[n - 1]));
      out.sql += '?';
      i = j;
      continue;
    }
    out.sql += c;
    ++i;
  }
  return out;
}

}  // namespace strellum

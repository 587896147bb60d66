/*
 * Picks the module name and the arguments out of the stored text of a virtual table by plain
 * scanning, without the SQL parser. The two functions are independent and each takes the whole
 * text. Both count Unicode white space, not just ASCII, as white space.
 */
#include "sql/core/schema/module_args.hpp"

#include "common/unicode.hpp"
#include "common/utf8.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;

// *length is set whether or not the character is white space, so callers can step over it either
// way.
bool whitespace_at(std::string_view text, std::size_t i, std::size_t* length) {
  const meridra::common::DecodedChar d = meridra::common::decode_utf8(text, i);
  *length = d.length;
  return d.valid && meridra::common::is_unicode_whitespace(d.code_point);
}

// Quoted arguments pass keep_empty, so '' stays an argument, while an empty unquoted piece is
// dropped.
void add_trimmed(ExtValueList& args, const std::string& current, bool keep_empty) {
  std::string_view t = meridra::common::trim_unicode_whitespace(current);
  if (keep_empty || !t.empty()) args.push_back(ExtValue::from_text(t));
}

}  // namespace

EngineResult<std::string_view> parse_module_name(std::string_view sql) {
  const std::size_t at = sql.find("USING");
  if (at == std::string_view::npos) return Err{EngineError::invalid_argument("Expected 'USING' in module name")};
  std::size_t start = at + 5;
  // The character right after USING (normally one space) is skipped unseen.
  if (start < sql.size()) start += meridra::common::decode_utf8(sql, start).length;
  std::size_t end = start;
  while (end < sql.size()) {
    std::size_t len;
    // whitespace_at comes last and sets `len`; the two tests before it leave the loop without
    // needing it.
    if (sql[end] == '(' || sql[end] == ';' || whitespace_at(sql, end, &len)) break;
    end += len;
  }
  // Both minimums keep the arguments of substr in range, as a start past the end would throw.
  return meridra::common::trim_unicode_whitespace(sql.substr(std::min(start, sql.size()), end - std::min(start, end)));
}

EngineResult<ExtValueList> parse_module_arguments(std::string_view sql) {
  ExtValueList args;
  const std::size_t open = sql.find('(');
  if (open == std::string_view::npos) return args;
  // The last parenthesis closes the list, so USING m(a(1), b) gives a(1) and b.
  const std::size_t close = sql.rfind(')');
  if (close == std::string_view::npos || close < open) {
    return Err{EngineError::invalid_argument("Expected ')' in module argument list")};
  }
  const std::string_view list = sql.substr(open + 1, close - open - 1);
  std::string current;
  bool in_quotes = false;
  bool after_quote = false;
  for (std::size_t i = 0; i < list.size();) {
    const char c = list[i];
    if (in_quotes) {
      // The doubled quote must be tested before the single one, which would end the argument
      // early.
      if (c == '\'' && i + 1 < list.size() && list[i + 1] == '\'') {
        current.push_back('\'');
        i += 2;
      } else if (c == '\'') {
        // Text before the opening quote is still in `current`, so key='v' gives the one argument
        // key=v.
        add_trimmed(args, current, true);
        current.clear();
        in_quotes = false;
        after_quote = true;
        ++i;
      } else {
        current.push_back(c);
        ++i;
      }
      continue;
    }
    if (after_quote) {
      std::size_t len;
      if (c == ',') {
        after_quote = false;
        ++i;
      } else if (whitespace_at(list, i, &len)) {
        i += len;
      } else {
        return Err{EngineError::invalid_argument("Unexpected characters after quoted argument")};
      }
      continue;
    }
    if (c == '\'') {
      in_quotes = true;
    } else if (c == ',') {
      add_trimmed(args, current, false);
      current.clear();
    } else {
      current.push_back(c);
    }
    ++i;
  }
  if (in_quotes) return Err{EngineError::invalid_argument("Unterminated string literal in module arguments")};
  // A quoted argument was added at its closing quote; an unquoted last one has no comma after it
  // and is added here.
  if (!after_quote) add_trimmed(args, current, false);
  return args;
}

}  // namespace quorl::core

/*
 * Decides whether a name can stand bare in SQL text, by its characters and the parser's keyword
 * list, and quotes it otherwise.
 */
#include "sql/core/translate/write/identifier_text.hpp"

#include "sql/parser/lexer/token_kind.hpp"

namespace quorl::core {

namespace {

bool is_plain_identifier(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    // A digit is refused in first place, and bytes outside ASCII count as neither letter nor
    // digit, so such names get quoted.
    if (!letter && !(digit && i > 0)) return false;
  }
  return !parser::keyword_kind(name).has_value();
}

}  // namespace

std::string sql_identifier(std::string_view name) {
  if (is_plain_identifier(name)) return std::string(name);
  // For example, 2nd becomes "2nd" and a"b becomes "a""b".
  std::string out = "\"";
  for (char c : name) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  out.push_back('"');
  return out;
}

}  // namespace quorl::core

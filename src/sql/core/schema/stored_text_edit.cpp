/*
 * Carries a rename over to a stored text by comparing tokens. All three texts are scanned; where
 * before and after differ at a position, the stored token at that position is replaced, and the
 * stretches between replacements are copied from the stored text untouched.
 */
#include "sql/core/schema/stored_text_edit.hpp"

#include <optional>
#include <variant>
#include <vector>

#include "sql/parser/lexer/scanner.hpp"

namespace quorl::core {

namespace {

// Every token of the text, none where the scanner refuses a byte of it.
std::optional<std::vector<parser::ScannedToken>> tokens_of(std::string_view text) {
  parser::TokenScanner scanner(text);
  std::vector<parser::ScannedToken> out;
  for (;;) {
    auto next = scanner.scan();
    // The scan result holds either an optional token, which is empty at the end of the text, or a
    // refusal.
    auto* token = std::get_if<std::optional<parser::ScannedToken>>(&next);
    if (!token) return std::nullopt;
    if (!*token) return out;
    out.push_back(**token);
  }
}

bool same_kinds(const std::vector<parser::ScannedToken>& a, const std::vector<parser::ScannedToken>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind) return false;
  }
  return true;
}

}  // namespace

std::string edited_stored_text(std::string_view stored, std::string_view before, std::string_view after) {
  const auto kept = tokens_of(stored);
  const auto old_tokens = tokens_of(before);
  const auto new_tokens = tokens_of(after);
  // These checks also make one index valid for all three lists in the loop below.
  if (!kept || !old_tokens || !new_tokens || old_tokens->size() != new_tokens->size() ||
      !same_kinds(*kept, *old_tokens)) {
    return std::string(after);
  }
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < kept->size(); ++i) {
    if ((*old_tokens)[i].text == (*new_tokens)[i].text) continue;
    // With "create  table t" stored and t renamed to u, the first 14 bytes are copied as they
    // stand, then "u" is added and copying resumes at byte 15.
    out.append(stored.substr(copied, (*kept)[i].start - copied));
    out.append((*new_tokens)[i].text);
    copied = (*kept)[i].end;
  }
  out.append(stored.substr(copied));
  return out;
}

}  // namespace quorl::core

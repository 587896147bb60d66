/*
 * Measures bracket depth in one pass over the text, building nothing and stopping at the first
 * excess.
 */
#include "grids/tinshift/json_nesting.hpp"

namespace meridra::grids {

bool json_nesting_within(std::string_view text, std::size_t limit) noexcept {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character cannot end the string
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, "[[[" fails at its third bracket.
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A closer at depth 0 never gets here, so the unsigned count cannot wrap.
      --depth;
    }
  }
  return true;
}

}  // namespace meridra::grids

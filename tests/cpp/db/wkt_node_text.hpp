// The text of one node of a written WKT, for the tests that look at an element of it.
#pragma once

#include <cstddef>
#include <string>

namespace meridra::db::testing {

// The text of the node that begins at `at` (a keyword and its bracket), brackets inside strings aside.
inline std::string node_at(const std::string& text, std::size_t at) {
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '[') ++depth;
    if (c == ']' && --depth == 0) return text.substr(at, i - at + 1);
  }
  return text.substr(at);
}

}  // namespace meridra::db::testing

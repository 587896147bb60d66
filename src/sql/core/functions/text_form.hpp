// The text form of a value as the scalar functions see it (Value::display_text): nothing for NULL, the
// decimal integer, the SQL float text, a text's own bytes, a blob's bytes read as UTF-8 with invalid
// sequences replaced. with_text_form borrows a text's bytes instead of copying them.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "sql/core/types/value.hpp"

namespace quorl::core {

// Calls f(std::string_view) with the text form of `v` and returns what f returns.
template <class F>
decltype(auto) with_text_form(const Value& v, F&& f) {
  if (v.is_text()) return std::forward<F>(f)(v.text_bytes());
  const std::string owned = v.display_text();
  return std::forward<F>(f)(std::string_view(owned));
}

}  // namespace quorl::core

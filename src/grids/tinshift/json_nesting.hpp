// A guard run before handing outside JSON text to a tree-building reader: it bounds how many arrays and
// objects may be open at once, so a hostile file cannot make the reader build an arbitrarily deep tree.
#pragma once

#include <cstddef>
#include <string_view>

namespace meridra::grids {

inline constexpr std::size_t kMaxJsonNesting = 64;

// True when no more than `limit` arrays and objects are open at any point of the text (brackets inside
// strings do not count). The text need not be valid JSON; the reader finds any other fault.
bool json_nesting_within(std::string_view text, std::size_t limit = kMaxJsonNesting) noexcept;

}  // namespace meridra::grids

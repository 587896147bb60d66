// The quoted form of a text, as reprs and error messages show user text: between double quotes,
// with backslash escapes for quotes, backslashes, control characters and combining marks, so that a
// message never carries a raw newline or a mark that would fuse with the quote before it.
#pragma once

#include <string>
#include <string_view>

namespace meridra::common {

std::string quoted(std::string_view text);

}  // namespace meridra::common

// The values that string and blob literal tokens stand for, read off the token's text as the lexer keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::core {

// The value of an SQL string literal token: quotes removed, doubled quotes made single.
std::string string_literal_value(std::string_view token);

// The bytes of a blob literal from its hex digits (the text between x' and ', an even number of them).
std::vector<std::uint8_t> blob_literal_value(std::string_view hex);

}  // namespace quorl::core

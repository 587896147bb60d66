// Collation: the collating sequence of a comparison or a column (Binary, NoCase, Rtrim), with the text
// comparison each one defines and the lookup by SQL name.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sql/core/error.hpp"

namespace quorl::core {

enum class Collation : std::uint8_t { Binary = 0, NoCase = 1, Rtrim = 2 };

// "Binary", "NoCase", "Rtrim" (also the diagnostic form).
const char* collation_name(Collation c) noexcept;

// The collation's name when one is given, else the fallback unchanged (EXPLAIN shows comparisons this way).
std::string collation_to_string(std::optional<Collation> c, std::string_view fallback);

// Orders two texts (byte spans): Binary compares bytes, then length; NoCase folds ASCII letters first;
// Rtrim ignores trailing spaces of both texts and then compares as Binary.
std::strong_ordering compare_text(Collation c, std::string_view left, std::string_view right) noexcept;

// "binary", "nocase" or "rtrim" in any ASCII case; any other name is ParseError
// "no such collation sequence: {}".
EngineResult<Collation> collation_from_name(std::string_view name);

}  // namespace quorl::core

/*
 * Finds an instruction's EXPLAIN text by linear search; the first pair with the pc wins.
 */
#include "sql/core/vdbe/program.hpp"

namespace quorl::core::vdbe {

const std::string* Program::comment_for(std::uint32_t pc) const {
  if (!comments) return nullptr;
  for (const auto& [at, text] : *comments) {
    if (at == pc) return &text;
  }
  return nullptr;
}

}  // namespace quorl::core::vdbe

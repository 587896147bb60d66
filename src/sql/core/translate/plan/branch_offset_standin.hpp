// STAND-IN, to be replaced by the bytecode builder's BranchOffset once it is on main: the jump target a
// plan records for code generation (a label, an instruction position, or a placeholder not yet known).
#pragma once

#include <cstdint>

namespace quorl::core {

struct BranchOffset {
  enum class Kind : std::uint8_t { Label, Offset, Placeholder };
  Kind kind = Kind::Placeholder;
  std::uint32_t value = 0;
  static BranchOffset placeholder() { return {}; }
  bool operator==(const BranchOffset&) const = default;
};

}  // namespace quorl::core

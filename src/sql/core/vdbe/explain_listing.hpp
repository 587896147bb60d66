// ExplainListing: the rows an EXPLAIN statement yields in place of running its program: one per
// instruction, in address order, with the columns addr, opcode, p1, p2, p3, p4, p5 and comment (addr,
// the p1 to p3 operands and p5 integers; opcode and comment text; p4 the operand value). The comment is the
// instruction's own, followed by the program's comment for that address when it carries one. Reading the
// listing only reads the program: no transaction, no cursor, no register.
// Used by one thread at a time (the statement's); the program it lists is never changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/core/types/value.hpp"
#include "sql/core/vdbe/program.hpp"

namespace quorl::core::vdbe {

class ExplainListing {
 public:
  static constexpr std::size_t column_count = 8;
  // "addr", "opcode", "p1", "p2", "p3", "p4", "p5", "comment". requires: index < column_count
  static std::string_view column_name(std::size_t index);

  // Moves to the row of the next instruction of `program` (the same program at every call); false, with no
  // row held, once past the last.
  bool next(const Program& program);
  bool has_row() const noexcept { return row_.has_value(); }
  // requires: has_row() and index < column_count
  const Value& value(std::size_t index) const;
  // Back before the first instruction.
  void reset() noexcept;

 private:
  std::uint32_t next_addr_ = 0;
  std::optional<std::array<Value, column_count>> row_;
};

}  // namespace quorl::core::vdbe

// The EXPLAIN line of an instruction: its address, opcode name, the operand columns p1 to p5 and a
// comment in register notation ("r[3]=r[1]+r[2]"). The interpreter's instruction trace and the EXPLAIN
// statement use it; building a line never changes the program. Pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sql/core/types/value.hpp"
#include "sql/core/vdbe/program.hpp"

namespace quorl::core::vdbe {

struct ExplainRow {
  std::uint32_t addr = 0;
  std::string opcode;
  std::int32_t p1 = 0;
  std::int32_t p2 = 0;
  std::int32_t p3 = 0;
  Value p4 = Value::text("");
  std::uint16_t p5 = 0;
  std::string comment;
};

// The row of the instruction at `addr` (the opcode without indent, the instruction's own comment).
ExplainRow explain_row(const Program& program, std::uint32_t addr, const Insn& insn);

// The row's comment with the caller's comment for its address appended after "; " (even after an empty
// instruction comment); the row's own comment when the caller has none.
std::string explain_comment(const ExplainRow& row, std::optional<std::string_view> caller_comment);

// The formatted line: addr, indent + opcode, p1, p2, p3, p4, p5 and the comment, separated by two spaces,
// the first seven padded to 4, 17, 4, 4, 4, 13 and 2 characters. A caller comment is appended after "; ".
std::string explain_instruction(const Program& program, std::uint32_t addr, const Insn& insn, std::string indent,
                                std::optional<std::string_view> caller_comment);

// "r[{dest}..{dest_end}]=NULL" when dest_end is present, else `single`.
std::string explain_null_range_comment(std::optional<std::size_t> dest_end, std::size_t dest, std::string single);
// The name of what cursor `cursor_id` reads: its table, index or virtual table, "pseudo" or "sorter".
std::string explain_cursor_name(const Program& program, std::size_t cursor_id);
// "cursor {} for {kind} {name}" for a keyed cursor, else "cursor {}".
std::string explain_cursor_label(const Program& program, std::size_t cursor_id);

}  // namespace quorl::core::vdbe

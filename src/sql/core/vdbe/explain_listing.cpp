/*
 * Walks a program one instruction at a time and turns each into a row of eight values. next builds
 * and stores the row, and value reads from it until another next or a reset replaces or drops it.
 * Only an address counter and the current row are kept here.
 */
#include "sql/core/vdbe/explain_listing.hpp"

#include <string>

#include "common/invariant.hpp"
#include "sql/core/vdbe/explain.hpp"

namespace quorl::core::vdbe {

namespace {

constexpr std::array<std::string_view, ExplainListing::column_count> kColumnNames = {
    "addr", "opcode", "p1", "p2", "p3", "p4", "p5", "comment"};

}  // namespace

std::string_view ExplainListing::column_name(std::size_t index) {
  MERIDRA_INVARIANT(index < column_count, "No column");
  return kColumnNames[index];
}

bool ExplainListing::next(const Program& program) {
  if (next_addr_ >= program.instructions.size()) {
    // The counter stays at the program's size, so further calls keep returning false until reset.
    row_.reset();
    return false;
  }
  const std::uint32_t addr = next_addr_++;
  ExplainRow row = explain_row(program, addr, program.instructions[addr].insn);
  std::optional<std::string_view> caller_comment;
  if (const std::string* comment = program.comment_for(addr)) caller_comment = *comment;
  // Must run before the next statement, which moves the opcode out of row.
  std::string comment = explain_comment(row, caller_comment);
  row_.emplace(std::array<Value, column_count>{
      Value::integer(row.addr), Value::text(std::move(row.opcode)), Value::integer(row.p1), Value::integer(row.p2),
      Value::integer(row.p3), std::move(row.p4), Value::integer(row.p5), Value::text(std::move(comment))});
  return true;
}

const Value& ExplainListing::value(std::size_t index) const {
  MERIDRA_INVARIANT(row_ && index < column_count, "No row available");
  return (*row_)[index];
}

void ExplainListing::reset() noexcept {
  next_addr_ = 0;
  row_.reset();
}

}  // namespace quorl::core::vdbe

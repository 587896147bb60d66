/*
 * Turns a result code into display text through a table indexed by the code itself, so the order
 * of the texts must match the enum.
 */
#include "sql/core/abi/result_code.hpp"

#include "common/numbers.hpp"

namespace quorl::core {

std::string result_code_text(std::int32_t code) {
  static constexpr const char* kTexts[kResultCodeCount] = {
      "OK",        "Error",         "Invalid Argument", "Unknown",       "Out of Memory", "Corrupt",
      "Not Found", "Already Exists", "Permission Denied", "Aborted",     "Out of Range",  "Unimplemented",
      "Internal Error", "Unavailable", "Error ",         "EOF",           "Read Only",     "RowID",
      "Row",       "Interrupt",     "Busy"};
  // Must come before the lookup: 21 or -1 would index outside the table.
  if (!is_valid_result_code(code)) return "Invalid result code " + meridra::common::format_int(code);
  return kTexts[code];
}

}  // namespace quorl::core

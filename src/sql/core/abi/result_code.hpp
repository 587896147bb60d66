// ResultCode: the 32-bit status code of the extension interface (registration callbacks, virtual-table
// module slots, statement callbacks). Only the codes 0 to 20 exist; a code outside that range, which
// only a faulty extension can produce, has a text of its own instead of indexing past the table.
#pragma once

#include <cstdint>
#include <string>

namespace quorl::core {

enum class ResultCode : std::int32_t {
  OK = 0,
  Error = 1,
  InvalidArgument = 2,
  Unknown = 3,
  OutOfMemory = 4,
  Corrupt = 5,
  NotFound = 6,
  AlreadyExists = 7,
  PermissionDenied = 8,
  Aborted = 9,
  OutOfRange = 10,
  Unimplemented = 11,
  Internal = 12,
  Unavailable = 13,
  CustomError = 14,  // an error that carries its own message
  Eof = 15,          // a virtual-table cursor has no (more) rows
  ReadOnly = 16,
  RowID = 17,        // a virtual-table update produced a new row id
  Row = 18,
  Interrupt = 19,
  Busy = 20,
};

inline constexpr std::int32_t kResultCodeCount = 21;

inline bool is_valid_result_code(std::int32_t code) noexcept { return code >= 0 && code < kResultCodeCount; }

// The code's display text ("OK", "Error", ... "Error " for 14, "EOF" for 15); a code outside 0..20 gives
// "Invalid result code N".
std::string result_code_text(std::int32_t code);
inline std::string result_code_text(ResultCode code) { return result_code_text(static_cast<std::int32_t>(code)); }

}  // namespace quorl::core

/*
 * Turns page numbers into byte offsets in the file, taking the buffer's length as the page size;
 * read_page is read_page_raw plus zero-filling.
 */
#include "sql/core/storage/database_storage.hpp"

#include <algorithm>
#include <string>

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

bool valid_page_length(std::size_t n) { return n >= 512 && n <= 65536 && (n & (n - 1)) == 0; }

EngineError bad_page_index(std::uint64_t idx) {
  return EngineError::corrupt("invalid page number " + std::to_string(idx));
}

}  // namespace

EngineResult<std::size_t> DatabaseFile::read_page_raw(std::uint64_t idx, std::span<std::uint8_t> dest) {
  if (!valid_page_length(dest.size())) return Err{EngineError::not_a_db()};
  if (idx == 0) return Err{bad_page_index(idx)};
  // Pages count from 1, so page 3 at 4096 bytes starts at 8192; the zero check above keeps idx - 1
  // from wrapping.
  return file_->pread((idx - 1) * dest.size(), dest);
}

EngineStatus DatabaseFile::read_page(std::uint64_t idx, std::span<std::uint8_t> dest) {
  MERIDRA_TRY(std::size_t n, read_page_raw(idx, dest));
  // In a 6000-byte file, page 2 of 4096 gets 1904 bytes and the other 2192 are cleared.
  std::fill(dest.begin() + static_cast<std::ptrdiff_t>(n), dest.end(), std::uint8_t{0});
  return Unit{};
}

EngineStatus DatabaseFile::write_page(std::uint64_t idx, std::span<const std::uint8_t> src) {
  MERIDRA_INVARIANT(valid_page_length(src.size()), "page buffer length must be a power of two from 512 to 65536");
  if (idx == 0) return Err{bad_page_index(idx)};
  MERIDRA_TRY(std::size_t n, file_->pwrite((idx - 1) * src.size(), src));
  (void)n;
  return Unit{};
}

}  // namespace quorl::core

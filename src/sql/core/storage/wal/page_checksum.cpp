/*
 * Reduces a page to one 64-bit value with the log's own checksum, for a page in memory or one read
 * from the database file.
 */
#include "sql/core/storage/wal/page_checksum.hpp"

#include <vector>

#include "sql/core/storage/wal/wal_format.hpp"

namespace quorl::core {

std::uint64_t page_checksum(std::span<const std::uint8_t> page) {
  const WalChecksum c = wal_checksum(page, false, {0, 0});
  // The first sum fills the high half: sums 1 and 2 give 0x0000000100000002.
  return std::uint64_t{c.first} << 32 | c.second;
}

EngineResult<std::uint64_t> database_page_checksum(DatabaseStorage& database, std::uint64_t page,
                                                   std::uint32_t page_size) {
  std::vector<std::uint8_t> bytes(page_size, 0);
  MERIDRA_TRY(std::size_t n, database.read_page_raw(page, bytes));
  (void)n;  // bytes past the file's end stay zero
  return page_checksum(bytes);
}

}  // namespace quorl::core

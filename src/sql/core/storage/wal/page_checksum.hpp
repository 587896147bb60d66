// The checksum by which the log's index records a page of the database file as a log generation began
// (WalIndex::Base), and by which a later open compares the file's page with the record.
// Thread-safety: no state of its own.
#pragma once

#include <cstdint>
#include <span>

#include "sql/core/storage/database_storage.hpp"

namespace quorl::core {

std::uint64_t page_checksum(std::span<const std::uint8_t> page);
// The checksum of page `page` of the database file, read from the file (a page past its end reads as
// zeros).
EngineResult<std::uint64_t> database_page_checksum(DatabaseStorage& database, std::uint64_t page,
                                                   std::uint32_t page_size);

}  // namespace quorl::core

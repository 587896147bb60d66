// Whether a database file still holds, of the pages a left log changes, what the log's generation found
// there or what the log wrote (pages_found.hpp): told by the first process to open, from the record that
// the index left beside the log.
// Thread-safety: reads the log and the file as the first process to open, before any other reads them.
#pragma once

#include <cstdint>
#include <vector>

#include "sql/core/storage/wal/wal_file.hpp"

namespace quorl::core {

// Whether the database file of the log `s` (read whole at open) holds, of every page that `found` vouches
// for with the checksums `sums`, what the generation found or a frame of the log's: false when one holds
// neither. A page that a checkpoint may have been copying when it ended (a frame of it at or before
// `copying_to`; 0: none) may hold anything, torn in the middle. A record of another log, or of commits
// the log does not hold, vouches for nothing (true).
EngineResult<bool> file_holds_pages_found(const WalShared& s, const WalIndex::PagesFound& found,
                                          const std::vector<std::uint32_t>& sums, std::uint64_t copying_to,
                                          std::uint32_t page_size);

}  // namespace quorl::core

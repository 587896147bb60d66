// Whether a log that the processes of an earlier open left beside a database file was written against
// the file that is there now. An identity (device, inode) cannot tell: a copy or a move of the file with
// its log has another, and a file made after the old one was removed may take the old one's. The
// contents can: a checkpoint copies frames into the file, and nothing else writes it while the log lives,
// so each page of the file is the page as the log's generation began or one of the log's frames of it, and
// a page whose frames were copied is one of those frames.
// Thread-safety: called by the first process to open, before any other thread or process reads the log.
#pragma once

#include <cstdint>

#include "sql/core/storage/wal/wal_file.hpp"

namespace quorl::core {

enum class LeftLogFit {
  Applies,    // the log holds commits of this file, or nothing tells otherwise: it is read
  AllCopied,  // every frame of the log is in the file already: it adds nothing, and starts again
  Other,      // a page of the file is none the log allows: the file changed since (or is another)
};

// The fit of the log `s` (read whole, with its database) to its database file, by what the index the
// earlier processes left says: the frames known to be copied into the file, and the pages recorded as the
// log's generation began.
EngineResult<LeftLogFit> fit_of_left_log(const WalShared& s, const WalIndex::LeftBehind& left,
                                         std::uint32_t page_size);

}  // namespace quorl::core

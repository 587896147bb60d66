// Whether a log that holds commits, found by the first process to open a database file (left by processes
// that ended without closing, copied or moved with the file, or put beside it by hand), was written for
// the file that is there now. The two files tell it themselves (log_stamp.hpp): the page 1 of the log's
// first commit carries its generation's stamp, which follows from the stamp the file held as the
// generation began, and the generation's checkpoints give the file stamps that name their copies. An
// identity (device, inode) cannot tell (a copy has another, a file made after the old one was removed may
// get the old one's). The sealed records of an index left beside the log, a cache, may tell that the log
// holds nothing its own file lacks (every frame copied): then it is never applied to a file that is not at
// its generation; and, where the file's stamp says it is a state of the log's generation, that a page the
// log changed holds what neither the generation found there nor the log wrote (pages_found.hpp): a program
// that never moves the stamp changed the file, and the log is not its.
// Thread-safety: called by the first process to open, before any other thread or process reads the log.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sql/core/storage/wal/wal_file.hpp"

namespace quorl::core {

enum class LeftLogFit {
  Applies,    // the log holds commits of this file state: it is read, and copied again from its first frame
  AllCopied,  // every frame is in the file it was written for, and this one is not at its generation: it
              // adds nothing, and starts again
  Other,      // the log was written against another file state: this file must never read it
};

// The fit of the log `s` (read whole, with its database) to its database file `file`, by the stamps of the
// two, and by what the index the earlier processes left says (`left`, none when it said nothing readable;
// `pages_found`, the checksums its record of the pages found vouches for, none when they did not match
// it). A log of an earlier build, whose frames carry no stamp of their own and that changed no page 1,
// fits (as a log always did before stamps) unless the index says it is in this file whole.
EngineResult<LeftLogFit> fit_of_left_log(const WalShared& s, const std::optional<WalIndex::LeftBehind>& left,
                                         const std::vector<std::uint32_t>* pages_found,
                                         std::optional<FileIdentity> file, std::uint32_t page_size);

}  // namespace quorl::core

// WalIndex: what the processes that have one database file open share about its log, in a small file
// beside it ("<database>-wal-index") that each of them maps into memory. Each process keeps a frame
// index of the log of its own (WalShared); the shared file holds what they must agree on:
// - the database file the processes have open (device and inode): a process that opens the path and
//   finds that another file is there now (renamed over it) is refused before it joins, and never reads
//   the log into that file.
// - a sealed record (with a checksum) of the log generation, how far checkpoints copied it and the
//   database file: what a first process of a later open may learn from an index that processes left
//   without closing (LeftBehind). It is a cache: whether a log is its file's is told by the two files
//   themselves (log_stamp.hpp), and a damaged record is read as none.
// - a sealed record of the pages the generation's commits changed, each with the checksum of what the
//   generation found in the database file (PagesFound): the table itself lies in the file past the byte
//   locks. A first process of a later open that finds a log beside a file whose stamp did not move tells
//   by it whether a program that never moves the stamp changed the file meanwhile. A cache too: written
//   by the writer after the log holds its commit, it vouches for the pages of the commits up to its own
//   alone, and one that is damaged, or stale, vouches for none.
// - the last published commit: the log's generation (its salts), the commit frame and the running
//   checksum there, under a sequence counter that is odd while it changes. A process that finds it moved
//   reads the new frames from the log file (or the whole log, after a restart).
// - the one write lock of the file, held by the process slot of the writer.
// - the checkpoint lock, the highest frame a checkpoint is copying now (or that the log is being
//   restarted), and the highest frame copied into the database file.
// - one slot per process with the oldest frame that its open snapshots still read, and one bit per
//   process that says whether any of them reads frames of the log: a snapshot that began when every frame
//   of its commit was in the database file reads the file alone (its mark is 0), holds checkpoints back
//   but lets the log start again.
// A reader publishes its snapshot before it trusts it, and a checkpoint announces its target before it
// looks at the readers: one of the two always sees the other (sequentially consistent order), so a
// checkpoint never copies a frame past a snapshot, and the log never restarts under one that reads it.
// Every change of a transaction is plain memory work; system calls are needed only to open and close, and
// to find out whether a process that holds a lock or a slot has ended: each process keeps its slot's byte
// locked for as long as it has the database open, and the system drops that lock when the process ends.
// A lock whose holder ended is taken over under the byte lock of the holder's slot, so that no process can
// take that slot (and with it a claim of the same number) between the check and the take.
// Two bytes decide who is first and who is last. The joined byte is locked shared by every process that
// has the database open (it set the index up, or joined and was let in): the last to close alone gets it
// exclusive, and may then empty and remove the log and this file. The open byte is locked by an opener
// while it looks at the index: exclusive, with the joined byte, by the first to open (it must (re)build
// the state from the log), shared by one that checks whether it may join (a live process set the index up,
// for the file it opened). A process refused there never locked the joined byte: it takes no part in who
// is last, and changes nothing it found. The joined byte keeps the last closer out only once it is held:
// a joiner looks again after it took it, and starts over where the index was taken apart or left by every
// process meanwhile. An index that every process left without closing is set up
// again by the next one, as the first, with the first one's checks.
// A child made by fork inherits its parent's WalIndex but none of its locks: there the object never
// changes what the processes share (its locks are refused, the rest does nothing), not even when it goes.
// Thread-safety: every operation may be called from any thread; the fields are atomics in shared memory.
// The caller (WalFile) holds its WalShared mutex around them, which orders the threads of one process.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/io/io.hpp"
#include "sql/core/storage/wal/wal_format.hpp"

namespace quorl::core {

class WalIndex {
 public:
  // How many processes may have the database open at once; the next open is refused with a LockingError
  // that says so.
  static constexpr std::uint32_t kSlots = 4000;
  // The size of the index file; the byte locks lie past it.
  static constexpr std::size_t kFileSize = 32768;
  // A checkpoint target that stands for a restart of the log.
  static constexpr std::uint64_t kRestarting = ~std::uint64_t{0};

  // A published commit: the log generation (salt-1 and salt-2 of its header), the commit frame and the
  // running checksum after it (the header's when the log holds no frame), which name it; and the
  // database size in pages it left (0: not known).
  struct Commit {
    std::uint64_t salts = 0;
    std::uint64_t frame = 0;
    WalChecksum checksum{0, 0};
    std::uint32_t database_size = 0;
    bool operator==(const Commit& o) const { return salts == o.salts && frame == o.frame && checksum == o.checksum; }
  };
  enum class Claim { Busy, Ok, TookOver };
  // What an index that no live process holds says about the log beside it, from its sealed record (or
  // from the fields of an earlier layout, which kept no checksum: not `sealed`): read by the first
  // process to open, before it sets the index up anew. The frames up to `nbackfills` of the log
  // generation `salts` were copied into the file `database` (and synced).
  // The record of the pages that the commits of a log generation changed, up to `commit` (salts, frame and
  // checksum; no size): `count` checksums, one for each page in the order of its first committed frame, of
  // the page as the generation found it in the database file, and the running checksum `sum` over them.
  struct PagesFound {
    Commit commit;
    std::uint64_t count = 0;
    std::uint64_t sum = 0;
  };
  struct LeftBehind {
    std::uint64_t salts = 0;
    std::uint64_t nbackfills = 0;
    std::optional<FileIdentity> database;
    bool sealed = false;
    std::optional<PagesFound> pages_found;  // none: none sealed (or a layout that kept none)
  };

  // Opens the index of the database at `database_path`, whose file is `database`, creating it when absent.
  // `first` is set when no other process has the database open: the caller then loads the log itself and
  // calls initialise(), which lets the others in. A process that joins is let in only where the index
  // names the file `database` (or none): an index of another file (renamed over the path while processes
  // have it open) refuses it with a LockingError, and it holds nothing of the index then. Null when the
  // back end has no shared memory. IOError when the file system has no room for the index; a first process
  // then removes it, and the database file as well when `made_database` (this open made it), so that the
  // failed open leaves nothing behind.
  // LockingError when every process slot is taken, and when this process is in the index already (for
  // the file that had the path before). Busy when another process keeps the index's open byte (as the
  // first to open, setting it up, or the last to close, removing it) past PeerWait's limit.
  static EngineResult<std::shared_ptr<WalIndex>> open(IoBackend& io, const std::string& database_path,
                                                      std::optional<FileIdentity> database, bool made_database,
                                                      bool& first);
  static std::string path_for(const std::string& database_path) { return database_path + "-wal-index"; }
  // Whether a process other than this one has the database at `database_path` open: holds its index's
  // locks. Nothing is made.
  static bool held_elsewhere(IoBackend& io, const std::string& database_path);
  // Where the byte that the process in `slot` keeps locked while it has the database open lies in the
  // index file; and the byte every process that has the database open keeps locked shared.
  static constexpr std::uint64_t slot_lock_offset(std::uint32_t slot) { return kFileSize + 1 + slot; }
  static constexpr std::uint64_t joined_lock_offset() { return slot_lock_offset(kSlots); }

  WalIndex(const WalIndex&) = delete;
  WalIndex& operator=(const WalIndex&) = delete;
  ~WalIndex();

  // The first process sets the index up for the file `database` and the log it loaded, and lets the others
  // in; the record of the pages the generation found is `kept` where it reaches that log's last commit
  // (its table still lies in the file), else starts anew (and vouches for nothing in a log that holds
  // commits already). requires: `first` from open.
  EngineStatus initialise(const Commit& commit, std::optional<FileIdentity> database,
                          const std::optional<PagesFound>& kept = std::nullopt);
  // What the index held when this process opened it as the first (none: a new index, one whose record is
  // damaged, or one of a layout that kept no record).
  const std::optional<LeftBehind>& left_behind() const { return left_behind_; }
  // Whether the index held anything when this process opened it as the first (it was not made by this
  // open): a first process that does not set it up leaves it as it found it.
  bool found() const { return found_; }
  // Whether this process has the database open through the index: it set it up, or joined. One that
  // opened it as the first and was refused before it set it up is not.
  bool member() const { return in_use_; }
  // Whether another process made this object: this one is a child made by fork that inherited it.
  bool inherited() const;
  // The refusal of any use of a database that a child made by fork inherited.
  static EngineError inherited_error();

  // --- the last commit ---
  // The published commit; none while a writer is in the middle of publishing (after a few looks: the
  // caller waits, see PeerWait).
  // `version`, when given, receives the publication's version number.
  std::optional<Commit> read_commit(std::uint64_t* version = nullptr) const;
  // The version number of the last publication (odd while one is in progress): while it stays the same,
  // so does the commit.
  std::uint64_t version() const;
  // Marks the commit as changing (a log restart in progress), then publishes `commit` and returns its
  // version number. requires: the write lock.
  void begin_change();
  std::uint64_t publish_commit(const Commit& commit);

  // --- the pages the generation found ---
  // Adds the checksums `sums` of the pages that the commit `after` changed first in its generation, where
  // the record reaches the commit `before` with `count_before` of them; false (and nothing changed) when it
  // does not (a writer ended between its commit and this), and when the file takes no more. requires: the
  // write lock, and the commit `after` in the log, published to no process.
  bool add_pages_found(const Commit& before, std::uint64_t count_before, const Commit& after,
                       std::span<const std::uint32_t> sums);
  // The checksums that the record `found` vouches for, read from the index file; none when they do not
  // match it, and when the file holds fewer than it names (nothing past what the file holds is taken).
  std::optional<std::vector<std::uint32_t>> read_pages_found(const PagesFound& found) const;

  // --- the write lock ---
  // Busy when a live process holds it; TookOver when its holder had ended (its uncommitted frames are
  // abandoned; when it ended in the middle of publishing, read_commit() stays none and the caller
  // publishes the commit it reads from the log).
  Claim lock_writer();
  void unlock_writer();

  // --- snapshots ---
  // Publishes the oldest frame this process's snapshots read (none: no snapshot open; 0: the oldest reads
  // the database file alone), and whether any of them reads frames of the log.
  void set_oldest(std::optional<std::uint64_t> mark, bool reads_log);
  // After set_oldest: whether a snapshot of the generation `salts` is safe: one that reads the log up to
  // `mark` (> 0), when no checkpoint copies or copied a frame past it; one that reads the database file
  // alone (mark 0), when the file holds the log copied through the frame `copied` exactly and no
  // checkpoint copies past it. Either, when the log did not restart.
  bool snapshot_safe(std::uint64_t mark, std::uint64_t copied, std::uint64_t salts) const;

  // --- checkpoints ---
  // False when a live process is checkpointing; a checkpoint whose process ended is taken over.
  bool lock_checkpointer();
  void unlock_checkpointer();
  // Announces a copy up to `wanted`, then lowers it to the oldest snapshot of every other process (to
  // what the file holds already, for one that reads the file alone); the result is the frame the copy may
  // go up to. requires: the checkpoint lock.
  std::uint64_t claim_backfill(std::uint64_t wanted);
  // The copy up to `frame` is in the database file (synced): the sealed record says so.
  void end_backfill(std::uint64_t frame);
  std::uint64_t nbackfills() const;
  // The frame a checkpoint of some process is copying up to now (0: none; kRestarting: the log is
  // starting again). A snapshot of the commit it copies up to waits for the copy and reads the file alone.
  std::uint64_t copy_target() const;
  // Announces a restart of the log; false (and nothing announced) when another process has a snapshot
  // open that reads frames of the log (one that reads the database file alone does not count). requires:
  // the checkpoint and write locks. end_restart publishes the new log's commit.
  bool claim_restart();
  // Whether a snapshot of another process may read frames of the log (one of a process that ended
  // counts until a checkpoint finds it gone): a look, no claim, which a restart's claim makes again.
  bool log_read_elsewhere() const;
  std::uint64_t end_restart(const Commit& commit);
  // Ends what a checkpoint or writer whose process ended left behind: a checkpoint target is dropped (true);
  // a write lock is left to lock_writer. Called by a reader whose snapshot a checkpoint target keeps back.
  bool reap_checkpointer();

  // Whether another process has the database open now (true where the object is inherited: it cannot
  // tell).
  bool others_open();

  // --- closing ---
  // Whether this process is the last with the database open (of the processes that set the index up or
  // joined it; one that is looking at the index and will be refused does not count); if so, no other can
  // open it until this index is gone (the caller may then empty and remove the log and the index file). One that finds
  // another still there lets go of its own hold and asks again: of processes that close at the same
  // moment, the one that asks last is the last; `letting_go` runs just before it lets go. One that asks
  // again after the last took the index apart is not the last. Answered false, the object holds the file
  // open no more (its slot stays taken until it goes).
  bool last_to_close(const std::function<void()>& letting_go);
  void remove_file();

 private:
  struct Layout;
  WalIndex(std::shared_ptr<SharedMemory> memory, std::uint32_t slot);
  Layout& layout() const;
  // Whether the slot's snapshots read frames of the log: an oldest mark past 0, or 0 beside the slot's
  // bit (a snapshot that reads the log beside one that reads the file alone).
  static bool reads_log(Layout& l, std::uint32_t slot);
  // Ends what the process that had this process's slot before left claimed (it has ended): its snapshots,
  // its checkpoint, and its write lock unless it ended while publishing a commit.
  void take_over_slot();
  // Takes the claim in `field` (the writer or the checkpointer) from `holder`, the slot number + 1 of a
  // process other than this one, when that process has ended: under the holder slot's byte lock, which no
  // process can then take. False when it lives, or when the claim changed meanwhile. The fault places
  // `place`.holder_read and `place`.holder_dead come before and after the check.
  bool take_from_ended(std::uint64_t& field, std::uint64_t holder, const char* place);
  // Whether the index in `memory` was set up by a process that still has the database open: one that
  // joins it reads the log as that process left it, without the first one's checks.
  static bool set_up_and_held(Layout& l, SharedMemory& memory);
  // The sealed record of an index that no live process holds (or an earlier layout's fields); none when
  // it is damaged or of no layout known.
  static std::optional<LeftBehind> read_left_behind(Layout& l);
  // Clears the bit that says a snapshot of the process in `slot` reads frames of the log.
  void clear_log_reader(std::uint32_t slot);
  // Writes the sealed record from the generation, the frames copied and the file now. requires: the
  // checkpoint lock, or the index to itself.
  void seal_record();
  // The sealed record of the pages found (none: damaged, half written, or made to vouch for nothing).
  static std::optional<PagesFound> read_found_record(Layout& l);
  // Writes it (none: one that vouches for nothing); the record of a generation at `commit`, which keeps
  // `kept` where it reaches that commit. requires: the write lock, or the index to itself.
  void write_found_record(const std::optional<PagesFound>& found);
  void start_pages_found(const Commit& commit, const std::optional<PagesFound>& kept);

  std::shared_ptr<SharedMemory> memory_;
  std::uint32_t slot_;
  std::uint64_t process_;  // the process that made this object
  std::optional<LeftBehind> left_behind_;
  bool found_ = false;
  bool in_use_ = false;  // joined, or set up by this process as the first
};

}  // namespace quorl::core

#include "sql/core/storage/wal/wal_index.hpp"

#include <atomic>
#include <thread>

#include "sql/core/io/fault_point.hpp"
#include "sql/core/io/system.hpp"
#include "sql/core/storage/wal/peer_wait.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

// "quorlWI3": the layout below, version 3.
constexpr std::uint64_t kMagic = 0x33495777726F7571ULL;
// Byte locks: shared by every process while it has the database open (exclusive by the first to open and
// the last to close), then one per process slot, exclusive for as long as its process is there.
constexpr std::uint32_t kOpenByte = 0;
constexpr std::uint32_t slot_byte(std::uint32_t slot) { return 1 + slot; }
static_assert(WalIndex::slot_lock_offset(0) == WalIndex::kFileSize + slot_byte(0));

std::uint64_t pack(WalChecksum c) { return std::uint64_t{c.first} << 32 | c.second; }
WalChecksum unpack(std::uint64_t v) { return {static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v)}; }

std::atomic_ref<std::uint64_t> at(std::uint64_t& field) { return std::atomic_ref<std::uint64_t>(field); }

}  // namespace

// Every field is read and written through std::atomic_ref only: the other side of each access may be
// another process.
struct WalIndex::Layout {
  std::uint64_t magic;
  std::uint64_t version;  // odd while the commit below changes
  std::uint64_t salts;
  std::uint64_t commit_frame;
  std::uint64_t commit_checksum;
  std::uint64_t database_size;
  std::uint64_t nbackfills;
  std::uint64_t target;        // 0, the frame a checkpoint copies up to, or kRestarting
  std::uint64_t writer;        // 0 or the slot of the writing process + 1
  std::uint64_t checkpointer;  // 0 or the slot of the checkpointing process + 1
  std::uint64_t database_device;  // the database file the log belongs to (both 0: not recorded)
  std::uint64_t database_inode;
  std::uint64_t base_salts;  // the log generation whose beginning the records below describe (0: none)
  std::uint64_t base_pages[kBasePages];  // page numbers (0: none), each set after its checksum
  std::uint64_t base_sums[kBasePages];
  std::uint64_t oldest[kSlots];  // 0, or the oldest frame the slot's snapshots read + 1
};
static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free, "atomics in shared memory must not lock");

WalIndex::WalIndex(std::shared_ptr<SharedMemory> memory, std::uint32_t slot)
    : memory_(std::move(memory)), slot_(slot), process_(system_process_id()) {}

bool WalIndex::inherited() const { return process_ != system_process_id(); }

EngineError WalIndex::inherited_error() {
  return EngineError(EngineError::Kind::LockingError,
                     "database opened by the parent of this process (a child made by fork opens its databases itself)");
}

WalIndex::~WalIndex() {
  // What a child made by fork inherited is its parent's: the slot, the locks, the snapshots. A first
  // process that never set the index up (its open was refused) claimed nothing in it, and changes nothing.
  if (inherited() || !in_use_) return;
  Layout& l = layout();
  at(l.oldest[slot_]).store(0);
  std::uint64_t mine = slot_ + 1;
  at(l.writer).compare_exchange_strong(mine, 0);
  mine = slot_ + 1;
  at(l.checkpointer).compare_exchange_strong(mine, 0);
}

WalIndex::Layout& WalIndex::layout() const {
  static_assert(sizeof(Layout) <= kFileSize);
  return *reinterpret_cast<Layout*>(memory_->bytes().data());
}

EngineResult<std::shared_ptr<WalIndex>> WalIndex::open(IoBackend& io, const std::string& database_path,
                                                       std::optional<FileIdentity> database, bool made_database,
                                                       bool& first) {
  const std::string path = path_for(database_path);
  // A try fails when the last process to close (or a first one that found no room for it) removed the file
  // while this one waited on it, when the first to open ended before it had set the file up, or when the
  // index was left by processes that all ended without closing; the next try meets the others in a fresh
  // file, or sets this one up as the first. The open byte is never waited on with the system's blocking
  // lock: a process stopped while it holds it (setting the index up, or removing it) would hold this one
  // past every limit.
  PeerWait wait;
  auto look_again = [&wait] {
    if (wait.expired()) return false;
    fault_point("index.open_waiting");
    wait.pause();
    return true;
  };
  for (;;) {
    MERIDRA_TRY(std::shared_ptr<SharedMemory> memory, io.open_shared_memory(path, kFileSize));
    if (!memory) return std::shared_ptr<WalIndex>();
    // This process is in the index already, for the file the index names: the caller found no open of
    // the file it opens, so that is another (the path's file was moved away or replaced since). Every byte
    // lock below would be granted against this process's own, and its slot, write lock and snapshots
    // taken for a dead process's: refused before any lock is asked for.
    if (memory->held_in_this_process()) {
      return Err{EngineError(EngineError::Kind::LockingError,
                             "database file was moved or replaced while this process has it open (the log and "
                             "index at its path are that file's until it closes): " +
                                 database_path)};
    }
    const bool alone = memory->lock(kOpenByte, true, false);
    if ((!alone && !memory->lock(kOpenByte, false, false)) || !memory->still_linked()) {
      if (!look_again()) return Err{EngineError::busy()};
      continue;
    }
    if (EngineStatus mapped = memory->map(); !mapped.ok()) {
      // Alone, this process made the file or found it left behind, and nobody else is in it: it goes (those
      // waiting to open find it gone and try again), and so does a database file this open made (those
      // that opened it too find their file gone once they are in the index).
      if (alone) {
        if (made_database && database && io.file_identity(database_path) == database) io.remove_file(database_path);
        memory->remove();
      }
      return Err{std::move(mapped).error()};
    }
    Layout& l = *reinterpret_cast<Layout*>(memory->bytes().data());
    std::optional<LeftBehind> left;
    if (alone) {
      // What processes that ended without closing left is read before anything is changed: the caller
      // decides from it and the log whether the log is this file's, and a refusal changes nothing.
      if (at(l.magic).load() == kMagic) {
        left = LeftBehind{};
        left->salts = at(l.salts).load();
        left->nbackfills = at(l.nbackfills).load();
        left->base.salts = at(l.base_salts).load();
        for (std::size_t i = 0; i < kBasePages; ++i) {
          left->base.pages[i] = at(l.base_pages[i]).load();
          left->base.sums[i] = at(l.base_sums[i]).load();
        }
      }
    } else if (at(l.magic).load() != kMagic || !memory->locked_elsewhere(slot_byte(0), kSlots)) {
      // Set up by no process that is still there: a first process that was refused (it changes nothing)
      // or ended, or processes that all ended without closing. Joined, its log would be read with none of
      // the first process's checks; the next try sets it up as the first.
      memory->unlock(kOpenByte);
      if (!look_again()) return Err{EngineError::busy()};
      continue;
    }
    std::uint32_t slot = 0;
    while (slot < kSlots && !memory->lock(slot_byte(slot), true, false)) ++slot;
    if (slot == kSlots) {
      return Err{EngineError(EngineError::Kind::LockingError,
                             std::to_string(kSlots) +
                                 " processes have the database open, as many as one file serves: " + database_path)};
    }
    first = alone;
    auto index = std::shared_ptr<WalIndex>(new WalIndex(std::move(memory), slot));
    index->left_behind_ = std::move(left);
    index->in_use_ = !alone;
    if (!alone) index->take_over_slot();
    return index;
  }
}

EngineStatus WalIndex::initialise(const Commit& commit, std::optional<FileIdentity> database,
                                  const Carried& carried) {
  if (inherited()) return Err{inherited_error()};
  MERIDRA_CHECK(memory_->clear());
  Layout& l = layout();
  if (database) {
    at(l.database_device).store(database->device);
    at(l.database_inode).store(database->inode);
  }
  at(l.nbackfills).store(carried.nbackfills);
  for (std::size_t i = 0; i < kBasePages; ++i) {
    at(l.base_pages[i]).store(carried.base.pages[i]);
    at(l.base_sums[i]).store(carried.base.sums[i]);
  }
  at(l.base_salts).store(carried.base.salts);
  at(l.version).store(0);
  at(l.salts).store(commit.salts);
  at(l.commit_frame).store(commit.frame);
  at(l.commit_checksum).store(pack(commit.checksum));
  at(l.database_size).store(commit.database_size);
  at(l.magic).store(kMagic);
  in_use_ = true;
  // From exclusive to shared: the processes waiting to open come in.
  (void)memory_->lock(kOpenByte, false, false);
  return meridra::common::Unit{};
}

void WalIndex::begin_base(std::uint64_t salts, std::uint64_t page1) {
  if (inherited()) return;
  Layout& l = layout();
  // No generation is named while the records change: a process that ends in between leaves none.
  at(l.base_salts).store(0);
  for (std::size_t i = 1; i < kBasePages; ++i) at(l.base_pages[i]).store(0);
  at(l.base_sums[0]).store(page1);
  at(l.base_pages[0]).store(1);
  at(l.base_salts).store(salts);
}

bool WalIndex::wants_base(std::uint64_t salts, std::uint64_t page) const {
  if (inherited()) return false;
  Layout& l = layout();
  if (at(l.base_salts).load() != salts || salts == 0) return false;
  for (std::size_t i = 0; i < kBasePages; ++i) {
    const std::uint64_t recorded = at(l.base_pages[i]).load();
    if (recorded == page) return false;
    if (recorded == 0) return true;
  }
  return false;
}

void WalIndex::record_base(std::uint64_t page, std::uint64_t sum) {
  if (inherited()) return;
  Layout& l = layout();
  for (std::size_t i = 0; i < kBasePages; ++i) {
    if (at(l.base_pages[i]).load() != 0) continue;
    at(l.base_sums[i]).store(sum);
    at(l.base_pages[i]).store(page);
    return;
  }
}

std::optional<FileIdentity> WalIndex::database() const {
  Layout& l = layout();
  const FileIdentity recorded{at(l.database_device).load(), at(l.database_inode).load()};
  if (recorded == FileIdentity{}) return std::nullopt;
  return recorded;
}

std::uint64_t WalIndex::version() const { return at(layout().version).load(std::memory_order_acquire); }

std::optional<WalIndex::Commit> WalIndex::read_commit(std::uint64_t* version) const {
  Layout& l = layout();
  // A few looks only: a publication in progress takes a writer a handful of stores, unless it was stopped
  // in the middle (or is a restart of the log, which writes the log file); the caller waits that out
  // (PeerWait) and looks again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::uint64_t before = at(l.version).load(std::memory_order_acquire);
    if ((before & 1) == 0) {
      Commit c{at(l.salts).load(std::memory_order_relaxed), at(l.commit_frame).load(std::memory_order_relaxed),
               unpack(at(l.commit_checksum).load(std::memory_order_relaxed)),
               static_cast<std::uint32_t>(at(l.database_size).load(std::memory_order_relaxed))};
      std::atomic_thread_fence(std::memory_order_acquire);
      if (at(l.version).load(std::memory_order_relaxed) == before) {
        if (version) *version = before;
        return c;
      }
    }
    if (attempt >= 4) std::this_thread::yield();
  }
  return std::nullopt;
}

void WalIndex::begin_change() {
  if (inherited()) return;
  Layout& l = layout();
  const std::uint64_t v = at(l.version).load(std::memory_order_relaxed);
  if ((v & 1) == 0) at(l.version).store(v + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
}

std::uint64_t WalIndex::publish_commit(const Commit& commit) {
  if (inherited()) return version();
  Layout& l = layout();
  begin_change();
  fault_point("index.publishing");
  // A log that started again has nothing copied yet (also when the process that restarted it ended
  // before it published, and the next writer publishes the commit it reads from the log).
  if (at(l.salts).load(std::memory_order_relaxed) != commit.salts) at(l.nbackfills).store(0, std::memory_order_relaxed);
  at(l.salts).store(commit.salts, std::memory_order_relaxed);
  at(l.commit_frame).store(commit.frame, std::memory_order_relaxed);
  at(l.commit_checksum).store(pack(commit.checksum), std::memory_order_relaxed);
  at(l.database_size).store(commit.database_size, std::memory_order_relaxed);
  const std::uint64_t published = at(l.version).load(std::memory_order_relaxed) + 1;
  at(l.version).store(published, std::memory_order_release);
  return published;
}

void WalIndex::take_over_slot() {
  Layout& l = layout();
  const std::uint64_t mine = slot_ + 1;
  // The slot may have been left by a process that ended: nothing of its snapshots is left open.
  at(l.oldest[slot_]).store(0);
  // Nor a checkpoint or log restart it was in: its target goes, under the lock, as lock_checkpointer drops
  // a dead holder's. Left, it would hold every snapshot back, and no other process could reap it: they
  // see this slot alive.
  std::uint64_t holder = mine;
  if (at(l.checkpointer).compare_exchange_strong(holder, mine)) {
    at(l.target).store(0);
    unlock_checkpointer();
  }
  // A write lock it held is abandoned, with its frames past the last commit, as lock_writer takes over a
  // dead writer's. When it ended in the middle of publishing a commit, the lock stays for this process to
  // take over at its first read (set up at open), which publishes the last commit the log holds.
  holder = mine;
  if ((at(l.version).load() & 1) == 0) at(l.writer).compare_exchange_strong(holder, 0);
}

bool WalIndex::take_from_ended(std::uint64_t& field, std::uint64_t holder, const char* place) {
  const std::string name(place);
  fault_point(name + ".holder_read");
  const auto slot = static_cast<std::uint32_t>(holder - 1);
  // Held exclusive by this process, the byte keeps every opener out of the slot until the claim is taken.
  if (!memory_->lock(slot_byte(slot), true, false)) return false;
  fault_point(name + ".holder_dead");
  const bool took = at(field).compare_exchange_strong(holder, slot_ + 1);
  memory_->unlock(slot_byte(slot));
  return took;
}

WalIndex::Claim WalIndex::lock_writer() {
  if (inherited()) return Claim::Busy;
  Layout& l = layout();
  std::uint64_t holder = 0;
  if (at(l.writer).compare_exchange_strong(holder, slot_ + 1)) return Claim::Ok;
  // This process never asks while it holds the lock (its own writer lock comes first), so a holder in its
  // own slot is a process that had the slot before and ended.
  if (holder == slot_ + 1) return Claim::TookOver;
  return take_from_ended(l.writer, holder, "writer") ? Claim::TookOver : Claim::Busy;
}

void WalIndex::unlock_writer() {
  if (inherited()) return;
  std::uint64_t mine = slot_ + 1;
  at(layout().writer).compare_exchange_strong(mine, 0);
}

void WalIndex::set_oldest(std::optional<std::uint64_t> mark) {
  if (inherited()) return;
  auto oldest = at(layout().oldest[slot_]);
  const std::uint64_t next = mark ? *mark + 1 : 0;
  // A mark that holds checkpoints back further is ordered before the reader looks at the checkpoint
  // target (snapshot_safe); one that lets them go further needs no such order.
  const std::uint64_t now = oldest.load(std::memory_order_relaxed);  // only this process writes its slot
  const bool tighter = next != 0 && (now == 0 || next < now);
  oldest.store(next, tighter ? std::memory_order_seq_cst : std::memory_order_release);
}

bool WalIndex::snapshot_safe(std::uint64_t mark, std::uint64_t salts) const {
  Layout& l = layout();
  const std::uint64_t target = at(l.target).load();
  if (target != 0 && target > mark) return false;  // kRestarting is above every mark
  if (at(l.nbackfills).load() > mark) return false;
  // A restart that this snapshot's mark did not hold back is over by now: its salts are published.
  return at(l.salts).load() == salts;
}

bool WalIndex::lock_checkpointer() {
  if (inherited()) return false;
  Layout& l = layout();
  std::uint64_t holder = 0;
  if (at(l.checkpointer).compare_exchange_strong(holder, slot_ + 1)) return true;
  if (holder != slot_ + 1 && !take_from_ended(l.checkpointer, holder, "checkpointer")) return false;
  at(l.target).store(0);
  return true;
}

void WalIndex::unlock_checkpointer() {
  if (inherited()) return;
  std::uint64_t mine = slot_ + 1;
  at(layout().checkpointer).compare_exchange_strong(mine, 0);
}

std::uint64_t WalIndex::claim_backfill(std::uint64_t wanted) {
  Layout& l = layout();
  if (wanted == 0 || inherited()) return 0;
  at(l.target).store(wanted);
  for (std::uint32_t s = 0; s < kSlots && wanted > 0; ++s) {
    if (s == slot_) continue;
    const std::uint64_t oldest = at(l.oldest[s]).load();
    if (oldest == 0 || oldest - 1 >= wanted) continue;
    // A slot whose process ended keeps no snapshot: its mark goes, under the slot's own lock so that no
    // process that takes the slot meanwhile loses the mark it has just set.
    if (memory_->lock(slot_byte(s), true, false)) {
      at(l.oldest[s]).store(0);
      memory_->unlock(slot_byte(s));
      continue;
    }
    wanted = oldest - 1;
    at(l.target).store(wanted);
  }
  return wanted;
}

void WalIndex::end_backfill(std::uint64_t frame) {
  if (inherited()) return;
  Layout& l = layout();
  if (frame > at(l.nbackfills).load()) at(l.nbackfills).store(frame);
  at(l.target).store(0);
}

std::uint64_t WalIndex::nbackfills() const { return at(layout().nbackfills).load(); }

bool WalIndex::claim_restart() {
  if (inherited()) return false;
  Layout& l = layout();
  at(l.target).store(kRestarting);
  for (std::uint32_t s = 0; s < kSlots; ++s) {
    if (s == slot_ || at(l.oldest[s]).load() == 0) continue;
    if (memory_->lock(slot_byte(s), true, false)) {
      at(l.oldest[s]).store(0);
      memory_->unlock(slot_byte(s));
      continue;
    }
    at(l.target).store(0);
    return false;
  }
  return true;
}

std::uint64_t WalIndex::end_restart(const Commit& commit) {
  if (inherited()) return version();
  Layout& l = layout();
  at(l.nbackfills).store(0);
  const std::uint64_t published = publish_commit(commit);
  at(l.target).store(0);
  return published;
}

bool WalIndex::reap_checkpointer() {
  if (inherited()) return false;
  Layout& l = layout();
  const std::uint64_t holder = at(l.checkpointer).load();
  if (holder == 0 || holder == slot_ + 1) return false;
  // Taken over, its target dropped and given back: a checkpoint that takes the lock meanwhile keeps its
  // own target, which a store after a plain release could wipe.
  if (!take_from_ended(l.checkpointer, holder, "reap")) return false;
  at(l.target).store(0);
  unlock_checkpointer();
  return true;
}

bool WalIndex::held_elsewhere(IoBackend& io, const std::string& database_path) {
  return io.shared_memory_locked_elsewhere(path_for(database_path), kFileSize, slot_byte(kSlots));
}

bool WalIndex::others_open() { return memory_->locked_elsewhere(slot_byte(0), kSlots); }

bool WalIndex::last_to_close(const std::function<void()>& letting_go) {
  if (inherited()) return false;
  if (memory_->lock(kOpenByte, true, false)) return true;
  // Another process is there, or closing at this moment and asking the same: this one lets go, so that
  // of the two, the one that asks again last finds the byte free, and empties the log.
  letting_go();
  memory_->unlock(kOpenByte);
  fault_point("close.let_go");
  if (!memory_->lock(kOpenByte, true, false)) return false;
  // The other was the last meanwhile: it emptied the log and took the index apart, and whatever opened
  // the file since met in a new index. This process is in none, and has nothing left to do.
  if (at(layout().magic).load() != kMagic) {
    memory_->unlock(kOpenByte);
    return false;
  }
  return true;
}

void WalIndex::remove_file() {
  if (inherited()) return;
  // A process that let go while closing and asks again finds that the last one took the index apart,
  // also when the path names another file by then.
  at(layout().magic).store(0);
  memory_->remove();
}

}  // namespace quorl::core

#include "sql/core/storage/wal/wal_index.hpp"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <span>
#include <thread>
#include <vector>

#include "sql/core/io/fault_point.hpp"
#include "sql/core/io/system.hpp"
#include "sql/core/storage/wal/peer_wait.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

// "quorlWI5": the layout below, version 5.
constexpr std::uint64_t kMagic = 0x35495777726F7571ULL;
// The layouts of earlier builds, "quorlWI2" and "quorlWI3": the fields up to database_inode lie where
// this one's do. They kept no sealed record. "quorlWI4" kept it where this one does, and no record of the
// pages the generation found.
constexpr std::uint64_t kMagicV2 = 0x32495777726F7571ULL;
constexpr std::uint64_t kMagicV3 = 0x33495777726F7571ULL;
constexpr std::uint64_t kMagicV4 = 0x34495777726F7571ULL;
// Where the checksums of the pages the generation found begin in the index file: past the mapped bytes
// and every byte lock.
constexpr std::uint64_t kPagesFoundOffset = WalIndex::kFileSize + 8192;
// Byte locks: the open byte (exclusive by the first to open, shared by an opener that checks whether it
// may join), one per process slot (exclusive for as long as its process is there), and the joined byte
// (shared by every process that has the database open, exclusive by the first to open and the last to
// close).
constexpr std::uint32_t kOpenByte = 0;
constexpr std::uint32_t slot_byte(std::uint32_t slot) { return 1 + slot; }
constexpr std::uint32_t kJoinedByte = slot_byte(WalIndex::kSlots);
static_assert(WalIndex::slot_lock_offset(0) == WalIndex::kFileSize + slot_byte(0));
static_assert(WalIndex::joined_lock_offset() == WalIndex::kFileSize + kJoinedByte);

std::uint64_t pack(WalChecksum c) { return std::uint64_t{c.first} << 32 | c.second; }
WalChecksum unpack(std::uint64_t v) { return {static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v)}; }

std::atomic_ref<std::uint64_t> at(std::uint64_t& field) { return std::atomic_ref<std::uint64_t>(field); }

// One step of the checksums below: a 64-bit finalizer over the running value and the next field.
std::uint64_t sum_step(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
  return h ^ (h >> 31);
}

// The checksum of a sealed record: chained over its fields from the layout's magic.
std::uint64_t record_sum(std::uint64_t magic, std::initializer_list<std::uint64_t> fields) {
  std::uint64_t h = magic;
  for (std::uint64_t v : fields) h = sum_step(h, v);
  return h;
}

// The running checksum of the table of the pages a generation found, before its first entry.
constexpr std::uint64_t kNoPagesFound = 0x7061676573466F75ULL;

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
  // The sealed record: the log generation, the frames of it copied into the database file (synced), the
  // file, and their checksum. A process that ends while it writes them leaves a record that fails it.
  std::uint64_t record_salts;
  std::uint64_t record_nbackfills;
  std::uint64_t record_device;
  std::uint64_t record_inode;
  std::uint64_t record_sum;
  // The record of the pages the generation found (PagesFound), written by the writer alone: the commit it
  // reaches, how many checksums the table holds and their running checksum, and its seal.
  std::uint64_t found_salts;
  std::uint64_t found_frame;
  std::uint64_t found_checksum;
  std::uint64_t found_count;
  std::uint64_t found_sum;
  std::uint64_t found_seal;
  std::uint64_t oldest[kSlots];  // 0, or the oldest frame the slot's snapshots read + 1
  // One bit per slot: a snapshot of its process reads frames of the log. Needed where the oldest is 0 (a
  // snapshot that reads the file alone) beside one that reads the log; an oldest above 0 reads the log in
  // any case. An earlier build, whose layout ends before these words, leaves them 0: its mark 0 is a
  // snapshot of a generation of which nothing was copied, which keeps every frame out of the file, and so
  // the log from starting again, as long as it lasts.
  std::uint64_t log_readers[(kSlots + 63) / 64];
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
  clear_log_reader(slot_);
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
    // The first to open holds both bytes exclusive; a process that finds others joined (or setting the
    // index up, or taking it apart) looks at it holding the open byte shared, which keeps it from being set
    // up anew meanwhile, and joins only once its checks pass.
    bool alone = memory->lock(kOpenByte, true, false);
    if (alone && !memory->lock(kJoinedByte, true, false)) {
      alone = false;
      (void)memory->lock(kOpenByte, false, false);
    }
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
    bool found = false;
    if (alone) {
      // What processes that ended without closing left is read before anything is changed: the caller
      // decides from it, the log and the file whether the log is this file's, and a refusal changes
      // nothing.
      left = read_left_behind(l);
      found = at(l.magic).load() != 0;
    } else {
      fault_point("index.checking");
      if (!set_up_and_held(l, *memory)) {
        // Set up by no process that is still there: a first process that was refused (it changes nothing)
        // or ended, or processes that all ended without closing. Joined, its log would be read with none of
        // the first process's checks; the next try sets it up as the first.
        memory->unlock(kOpenByte);
        if (!look_again()) return Err{EngineError::busy()};
        continue;
      }
      // Another file was renamed over the path while processes have the old one open: their log and index
      // are the old file's, and this one's pages must never be read through that log. Refused here, the
      // process has joined nothing (the descriptor's locks go with it).
      const FileIdentity recorded{at(l.database_device).load(), at(l.database_inode).load()};
      if (database && recorded != FileIdentity{} && recorded != *database) {
        return Err{EngineError(EngineError::Kind::LockingError,
                               "database file was replaced while another process has the file it replaced open: " +
                                   database_path +
                                   " (that process writes on into its file through the log at this path: open this "
                                   "one once every process has closed that one)")};
      }
      // The last process to close holds the joined byte while it empties the log and takes the index apart.
      fault_point("index.joining");
      if (!memory->lock(kJoinedByte, false, false)) {
        memory->unlock(kOpenByte);
        if (!look_again()) return Err{EngineError::busy()};
        continue;
      }
      // The look above was made before the joined byte kept the last closer out: meanwhile that closer may
      // have emptied and removed the log and the index, or every process that held the index may have
      // ended (and the file been put back from a backup). Held, the byte keeps it as it is now: the look
      // is made again, and a try that finds the index no longer the linked one that a live process set up
      // starts over (as the first to open, with the first one's checks, where no process is left).
      if (!memory->still_linked() || !set_up_and_held(l, *memory)) {
        memory->unlock(kJoinedByte);
        memory->unlock(kOpenByte);
        if (!look_again()) return Err{EngineError::busy()};
        continue;
      }
    }
    std::uint32_t slot = 0;
    while (slot < kSlots && !memory->lock(slot_byte(slot), true, false)) ++slot;
    if (slot == kSlots) {
      return Err{EngineError(EngineError::Kind::LockingError,
                             std::to_string(kSlots) +
                                 " processes have the database open, as many as one file serves: " + database_path)};
    }
    first = alone;
    // Joined, the process holds the joined byte alone: the open byte is for those still looking.
    if (!alone) memory->unlock(kOpenByte);
    auto index = std::shared_ptr<WalIndex>(new WalIndex(std::move(memory), slot));
    index->left_behind_ = std::move(left);
    index->found_ = found;
    index->in_use_ = !alone;
    if (!alone) index->take_over_slot();
    return index;
  }
}

bool WalIndex::set_up_and_held(Layout& l, SharedMemory& memory) {
  return at(l.magic).load() == kMagic && memory.locked_elsewhere(slot_byte(0), kSlots);
}

std::optional<WalIndex::LeftBehind> WalIndex::read_left_behind(Layout& l) {
  const std::uint64_t magic = at(l.magic).load();
  LeftBehind left;
  FileIdentity file;
  if (magic == kMagic || magic == kMagicV4) {
    left.salts = at(l.record_salts).load();
    left.nbackfills = at(l.record_nbackfills).load();
    file = {at(l.record_device).load(), at(l.record_inode).load()};
    // A record that fails its checksum (damaged, or left half written) tells nothing.
    if (at(l.record_sum).load() != record_sum(magic, {left.salts, left.nbackfills, file.device, file.inode})) {
      return std::nullopt;
    }
    left.sealed = true;
    if (magic == kMagic) left.pages_found = read_found_record(l);
  } else if (magic == kMagicV2 || magic == kMagicV3) {
    left.salts = at(l.salts).load();
    left.nbackfills = at(l.nbackfills).load();
    file = {at(l.database_device).load(), at(l.database_inode).load()};
  } else {
    return std::nullopt;
  }
  if (file != FileIdentity{}) left.database = file;
  return left;
}

void WalIndex::seal_record() {
  Layout& l = layout();
  const std::uint64_t salts = at(l.salts).load();
  const std::uint64_t nbackfills = at(l.nbackfills).load();
  const std::uint64_t device = at(l.database_device).load();
  const std::uint64_t inode = at(l.database_inode).load();
  at(l.record_sum).store(0);
  at(l.record_salts).store(salts);
  at(l.record_nbackfills).store(nbackfills);
  at(l.record_device).store(device);
  at(l.record_inode).store(inode);
  at(l.record_sum).store(record_sum(kMagic, {salts, nbackfills, device, inode}));
}

namespace {

std::uint64_t found_seal(const WalIndex::PagesFound& f) {
  return record_sum(kMagic, {f.commit.salts, f.commit.frame, pack(f.commit.checksum), f.count, f.sum});
}

}  // namespace

std::optional<WalIndex::PagesFound> WalIndex::read_found_record(Layout& l) {
  PagesFound f;
  f.commit.salts = at(l.found_salts).load();
  f.commit.frame = at(l.found_frame).load();
  f.commit.checksum = unpack(at(l.found_checksum).load());
  f.count = at(l.found_count).load();
  f.sum = at(l.found_sum).load();
  if (at(l.found_seal).load() != found_seal(f)) return std::nullopt;
  return f;
}

void WalIndex::write_found_record(const std::optional<PagesFound>& found) {
  Layout& l = layout();
  const PagesFound f = found.value_or(PagesFound{});
  at(l.found_seal).store(0);
  at(l.found_salts).store(f.commit.salts);
  at(l.found_frame).store(f.commit.frame);
  at(l.found_checksum).store(pack(f.commit.checksum));
  at(l.found_count).store(f.count);
  at(l.found_sum).store(f.sum);
  // No record: a seal that fails, so that no writer adds to a table that lacks the generation's first pages.
  at(l.found_seal).store(found_seal(f) ^ (found ? 0 : 1));
}

void WalIndex::start_pages_found(const Commit& commit, const std::optional<PagesFound>& kept) {
  if (kept && kept->commit == commit) {
    write_found_record(kept);
  } else if (commit.frame == 0) {
    write_found_record(PagesFound{commit, 0, kNoPagesFound});
  } else {
    write_found_record(std::nullopt);
  }
}

bool WalIndex::add_pages_found(const Commit& before, std::uint64_t count_before, const Commit& after,
                               std::span<const std::uint32_t> sums) {
  if (inherited()) return false;
  Layout& l = layout();
  const std::optional<PagesFound> now = read_found_record(l);
  if (!now || !(now->commit == before) || now->count != count_before) return false;
  PagesFound next{after, count_before + sums.size(), now->sum};
  for (std::uint32_t v : sums) next.sum = sum_step(next.sum, v);
  if (!sums.empty()) {
    const auto bytes = std::as_bytes(sums);
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // No room (or no such data here): the record stays at the commit before, and vouches for no page of
    // this one or any later one of the generation.
    if (!memory_->write_beyond(kPagesFoundOffset + count_before * 4, raw).ok()) return false;
  }
  write_found_record(next);
  return true;
}

std::optional<std::vector<std::uint32_t>> WalIndex::read_pages_found(const PagesFound& found) const {
  // The count comes from a record that processes left, whatever its state: the checksums are taken a
  // piece at a time as the file holds them, so that no more is ever taken than lies there, and a record
  // that names more than that is none.
  constexpr std::uint64_t kPiece = 16384;
  std::vector<std::uint32_t> sums;
  std::vector<std::uint32_t> piece;
  std::uint64_t sum = kNoPagesFound;
  while (sums.size() < found.count) {
    piece.assign(static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, found.count - sums.size())), 0);
    std::span<std::uint8_t> raw(reinterpret_cast<std::uint8_t*>(piece.data()), piece.size() * 4);
    auto n = memory_->read_beyond(kPagesFoundOffset + sums.size() * std::uint64_t{4}, raw);
    if (!n.ok() || *n != raw.size()) return std::nullopt;
    for (std::uint32_t v : piece) sum = sum_step(sum, v);
    sums.insert(sums.end(), piece.begin(), piece.end());
  }
  if (sum != found.sum) return std::nullopt;
  return sums;
}

EngineStatus WalIndex::initialise(const Commit& commit, std::optional<FileIdentity> database,
                                  const std::optional<PagesFound>& kept) {
  if (inherited()) return Err{inherited_error()};
  MERIDRA_CHECK(memory_->clear());
  Layout& l = layout();
  if (database) {
    at(l.database_device).store(database->device);
    at(l.database_inode).store(database->inode);
  }
  // The log is copied again from its first frame (a frame copied again changes nothing).
  at(l.nbackfills).store(0);
  at(l.version).store(0);
  at(l.salts).store(commit.salts);
  at(l.commit_frame).store(commit.frame);
  at(l.commit_checksum).store(pack(commit.checksum));
  at(l.database_size).store(commit.database_size);
  seal_record();
  start_pages_found(commit, kept);
  at(l.magic).store(kMagic);
  in_use_ = true;
  // From exclusive to shared, the open byte given back: the processes waiting to open come in.
  (void)memory_->lock(kJoinedByte, false, false);
  memory_->unlock(kOpenByte);
  return meridra::common::Unit{};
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
  clear_log_reader(slot_);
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

void WalIndex::set_oldest(std::optional<std::uint64_t> mark, bool reads_log) {
  if (inherited()) return;
  auto oldest = at(layout().oldest[slot_]);
  auto readers = at(layout().log_readers[slot_ / 64]);
  const std::uint64_t bit = std::uint64_t{1} << (slot_ % 64);
  const std::uint64_t next = mark ? *mark + 1 : 0;
  // A mark that holds checkpoints back further, and a bit that holds a restart back, are ordered before
  // the reader looks at the checkpoint target (snapshot_safe); what lets them go further needs no such
  // order.
  const std::uint64_t now = oldest.load(std::memory_order_relaxed);  // only this process writes its slot
  const bool tighter = next != 0 && (now == 0 || next < now);
  if (reads_log && (readers.load(std::memory_order_relaxed) & bit) == 0) readers.fetch_or(bit);
  oldest.store(next, tighter ? std::memory_order_seq_cst : std::memory_order_release);
  if (!reads_log && (readers.load(std::memory_order_relaxed) & bit) != 0) {
    readers.fetch_and(~bit, std::memory_order_release);
  }
}

void WalIndex::clear_log_reader(std::uint32_t slot) {
  at(layout().log_readers[slot / 64]).fetch_and(~(std::uint64_t{1} << (slot % 64)));
}

bool WalIndex::snapshot_safe(std::uint64_t mark, std::uint64_t copied, std::uint64_t salts) const {
  Layout& l = layout();
  // The file may hold frames up to the mark of a snapshot that reads the log, and exactly those up to
  // `copied` for one that reads the file alone.
  const std::uint64_t limit = mark > 0 ? mark : copied;
  const std::uint64_t target = at(l.target).load();
  if (target != 0 && target > limit) return false;  // kRestarting is above every mark
  const std::uint64_t nbackfills = at(l.nbackfills).load();
  if (nbackfills > limit || (mark == 0 && nbackfills != copied)) return false;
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
  // A snapshot that reads the file alone (mark 0) keeps the file as it began on, which held the log
  // copied this far: nothing more is copied under it, and nothing of that is taken back either.
  const std::uint64_t in_file = at(l.nbackfills).load();
  for (std::uint32_t s = 0; s < kSlots && wanted > 0; ++s) {
    if (s == slot_) continue;
    const std::uint64_t oldest = at(l.oldest[s]).load();
    const std::uint64_t limit = oldest == 1 ? std::min(wanted, in_file) : oldest - 1;
    if (oldest == 0 || limit >= wanted) continue;
    // A slot whose process ended keeps no snapshot: its mark goes, under the slot's own lock so that no
    // process that takes the slot meanwhile loses the mark it has just set.
    if (memory_->lock(slot_byte(s), true, false)) {
      at(l.oldest[s]).store(0);
      clear_log_reader(s);
      memory_->unlock(slot_byte(s));
      continue;
    }
    wanted = limit;
    at(l.target).store(wanted);
  }
  return wanted;
}

void WalIndex::end_backfill(std::uint64_t frame) {
  if (inherited()) return;
  Layout& l = layout();
  if (frame > at(l.nbackfills).load()) {
    at(l.nbackfills).store(frame);
    seal_record();
  }
  at(l.target).store(0);
}

std::uint64_t WalIndex::nbackfills() const { return at(layout().nbackfills).load(); }

std::uint64_t WalIndex::copy_target() const { return at(layout().target).load(); }

bool WalIndex::claim_restart() {
  if (inherited()) return false;
  Layout& l = layout();
  at(l.target).store(kRestarting);
  for (std::uint32_t s = 0; s < kSlots; ++s) {
    if (s == slot_) continue;
    // Snapshots that read the database file alone (mark 0, stored as 1) never read the frames that the
    // new log writes over: only one that reads the log holds the restart back.
    if (!reads_log(l, s)) continue;
    if (memory_->lock(slot_byte(s), true, false)) {
      at(l.oldest[s]).store(0);
      clear_log_reader(s);
      memory_->unlock(slot_byte(s));
      continue;
    }
    at(l.target).store(0);
    return false;
  }
  return true;
}

bool WalIndex::reads_log(Layout& l, std::uint32_t slot) {
  const std::uint64_t oldest = at(l.oldest[slot]).load();
  if (oldest == 0) return false;
  return oldest > 1 || (at(l.log_readers[slot / 64]).load() & (std::uint64_t{1} << (slot % 64))) != 0;
}

bool WalIndex::log_read_elsewhere() const {
  if (inherited()) return true;
  Layout& l = layout();
  for (std::uint32_t s = 0; s < kSlots; ++s) {
    if (s != slot_ && reads_log(l, s)) return true;
  }
  return false;
}

std::uint64_t WalIndex::end_restart(const Commit& commit) {
  if (inherited()) return version();
  Layout& l = layout();
  at(l.nbackfills).store(0);
  const std::uint64_t published = publish_commit(commit);
  seal_record();
  start_pages_found(commit, std::nullopt);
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
  return io.shared_memory_locked_elsewhere(path_for(database_path), kFileSize, kJoinedByte + 1);
}

bool WalIndex::others_open() { return memory_->locked_elsewhere(slot_byte(0), kSlots); }

bool WalIndex::last_to_close(const std::function<void()>& letting_go) {
  if (inherited() || !in_use_) return false;
  // Openers that only look at the index (and may yet be refused) hold the open byte, never this one.
  if (memory_->lock(kJoinedByte, true, false)) return true;
  // Another process is there, or closing at this moment and asking the same: this one lets go, so that
  // of the two, the one that asks again last finds the byte free, and empties the log.
  letting_go();
  memory_->unlock(kJoinedByte);
  fault_point("close.let_go");
  if (!memory_->lock(kJoinedByte, true, false)) return false;
  // The other was the last meanwhile: it emptied the log and took the index apart, and whatever opened
  // the file since met in a new index. This process is in none, and has nothing left to do.
  if (at(layout().magic).load() != kMagic) {
    memory_->unlock(kJoinedByte);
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

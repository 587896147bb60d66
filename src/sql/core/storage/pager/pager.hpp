// The pager: one connection's page-level view of a database. Every b-tree read goes through
// read_page (page cache, then the newest visible log frame, then the database file); every new page
// comes from allocate_page, which takes a page off the free list before it grows the file; freed pages
// go onto the free list; the pages changed by the current write transaction collect in the dirty set,
// which commit writes to the log as one transaction.
// A transaction may change more pages than the cache holds: when every slot holds a dirty page, the
// least recently used ones are spilled to the log as frames without a commit (readers never see
// them), then evicted; rollback drops them like any frame written since the savepoint or the start.
// Pages held outside the cache (a cursor's path, a balance's siblings) are never spilled or evicted:
// while every cached page is held, the cache grows past its size instead.
// The cache outlives transactions: a read transaction keeps it while the log's last commit is the
// one this connection saw last.
// The database header in memory is this connection's own: a read transaction takes the header of the
// commit its snapshot ends at, and a write transaction changes only its own copy until it commits,
// when the copy becomes the database's committed header. Another connection therefore never sees the
// page count, free list or schema version of a transaction that is still open, or was rolled back.
// Thread-safety: a pager belongs to one connection and is used by one thread at a time. The committed
// header and the log state it shares with the other connections of the database (on any threads, and
// through the log's index with other processes) carry their own locks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sql/core/io/io.hpp"
#include "sql/core/storage/database_header.hpp"
#include "sql/core/storage/database_storage.hpp"
#include "sql/core/storage/page_cache.hpp"
#include "sql/core/storage/pager/pointer_map.hpp"
#include "sql/core/storage/pager/tree_cursors.hpp"
#include "sql/core/storage/wal/wal.hpp"

namespace quorl::core {

// The auto-vacuum mode is the database header's: none while the largest-root-page field is 0, else
// incremental when the incremental-vacuum field is non-zero, else full. Both auto-vacuum modes keep the
// pointer map and the b-tree roots at the front of the file (every root page before every other page but
// page 1 and the map pages), so that pages behind the roots can move without a change to the schema. This
// engine never moves them at commit: in both modes the file keeps its free pages, for later writes to
// take.
enum class AutoVacuumMode { None, Full, Incremental };

// Flags of create_btree.
inline constexpr std::uint8_t kCreateBTreeTable = 1;
inline constexpr std::uint8_t kCreateBTreeIndex = 2;

struct PagerSavepoint {
  std::string name;
  std::uint64_t wal_max_frame = 0;
  WalChecksum wal_checksum{0, 0};
  bool starts_transaction = false;
  // Taken before this connection held the log's write lock (a savepoint that has only read so far):
  // rolling back to it drops everything the write transaction wrote, whatever the log held then.
  bool before_write = false;
  // The log's undo record then (Wal::undo_mark): the frames up to wal_max_frame written over in place
  // since are given back from it.
  std::size_t undo_mark = 0;
};

enum class PagerCommitKind { WalWritten, Checkpointed };
struct PagerCommitResult {
  PagerCommitKind kind = PagerCommitKind::WalWritten;
  CheckpointResult checkpoint;
};

class Pager {
 public:
  // `committed_header`: the database's header as of the log's last commit, shared by its pagers; the
  // pager starts with a copy of it.
  Pager(std::shared_ptr<DatabaseHeader> committed_header, std::shared_ptr<DatabaseStorage> db_file,
        std::shared_ptr<Wal> wal, std::shared_ptr<IoBackend> io, std::shared_ptr<PageCache> page_cache,
        std::shared_ptr<BufferPool> buffer_pool);
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

  // --- reads, allocation, free list ---
  // The page, loaded. Corrupt when `n` is 0 or beyond the database size.
  // requires: a read transaction (begin_read_tx); without one, InternalError and nothing is read.
  EngineResult<PageRef> read_page(std::uint64_t n);
  // InternalError unless this connection holds a read snapshot: pages and header fields read outside one
  // may be of no commit at all, once other connections and processes commit and checkpoint.
  EngineStatus require_read_tx() const;
  // Whether `page` is what read_page(n) would give now (the loaded page cached under n), without taking
  // a new reference: a cursor that kept the page from an earlier walk uses it again.
  bool still_current(const PageRef& page, std::uint64_t n);
  void add_dirty(std::uint64_t n) { dirty_pages_.insert(n); }
  // A page for new content, dirty, its bytes the caller's to overwrite: a page off the free list while
  // the list holds one (free_list.cpp), else a new page at the end of the database. Its pointer-map entry
  // is the caller's to write. Corrupt when the free list names a page that cannot be free.
  EngineResult<PageRef> allocate_page();
  // A new page at the end of the database, whatever the free list holds, stepping over the lock-byte
  // page and, with auto-vacuum, placing the pointer-map pages that fall due.
  EngineResult<PageRef> allocate_page_at_end();
  EngineResult<PageRef> do_allocate_page(PageType type, std::size_t header_offset);
  EngineResult<PageRef> allocate_overflow_page();
  // Puts page `n` on the free list (with auto-vacuum, marks it free in the pointer map) and writes the
  // changed free-list fields into page 1 (free_list.cpp).
  EngineStatus free_page(PageRef page, std::uint64_t n);
  EngineStatus update_dirty_page(std::uint64_t n, PageRef page);
  // Copies the in-memory header into page 1 and makes page 1 part of the next commit.
  EngineStatus write_database_header();

  // --- b-tree roots and the pointer map (pager_autovacuum.cpp) ---
  // A new empty b-tree (kCreateBTreeTable or kCreateBTreeIndex) and its root page. With auto-vacuum the
  // root is the page after the largest root (map pages and the lock-byte page stepped over); the page
  // that was there moves to a free page or the end of the file, or leaves the free list.
  EngineResult<std::uint32_t> create_btree(std::uint8_t flags);
  // Frees the root page of a b-tree whose other pages are freed already. With auto-vacuum the page of
  // the largest root then moves into the freed root's place, and the answer is the page it came from (0
  // when none moved): the schema must name the moved tree by its new root.
  EngineResult<std::uint32_t> free_root_page(std::uint32_t root);
  // The moves of trees that freeing the roots `freed` one after the other in that order makes (as
  // free_root_page makes them), each as (freed root, root of the tree that moves into it): with
  // auto-vacuum, each freed root below the largest takes the tree of the largest root then, and the next
  // root below becomes the largest. None without auto-vacuum. A freeing that may not move a tree some
  // reader still needs is refused by these before it begins.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> roots_moved_by_freeing(const std::vector<std::uint32_t>& freed);
  // The entry of page `page`. Corrupt for a page that has none (page 1, a map page, the lock-byte page,
  // a page beyond the database) and for an entry of an unknown type.
  EngineResult<PtrmapEntry> ptrmap_get(std::uint64_t page);
  // Writes the entry of `page` (only when it changes). InternalError for a page that has none.
  EngineStatus ptrmap_put(std::uint64_t page, PtrmapType type, std::uint32_t parent);
  // With auto-vacuum, records `page` (a b-tree page) as the parent of the pages it refers to: its child
  // pages and the first overflow page of each cell on it. Cells not yet placed on it are not looked at.
  EngineStatus ptrmap_children(const PageRef& page);

  // --- transactions, savepoints, checkpoints ---
  // Starts a read transaction on the log. When a commit happened since this connection last read or
  // committed, the page cache is dropped and the header becomes the one of the snapshot's last commit
  // (header_loads() counts these).
  EngineResult<LockOutcome> begin_read_tx();
  EngineResult<LockOutcome> begin_write_tx();
  // Writes the dirty pages to the log, the last as the commit frame, syncs the log and publishes this
  // connection's header as the committed one, then checkpoints a long log. An error of that checkpoint
  // is returned, but the transaction stays committed and ended. An error before (a write or the sync)
  // leaves the transaction open for rollback_tx, which takes its frames back.
  // `keep_reading`: other statements of the connection still read; a snapshot of this very commit is
  // taken before the write lock goes back, so that no other commit comes between (none is held when
  // every reader slot is taken).
  EngineResult<PagerCommitResult> commit_tx(bool keep_reading = false);
  // Drops every change of the write transaction, takes the committed header back (a writer only) and
  // ends the transaction on the log; with `keep_reading`, the read snapshot it began in stays for the
  // statements that still read in it.
  void rollback_tx(bool keep_reading = false);
  EngineStatus clear_page_cache();
  EngineStatus begin_savepoint(const std::string& name, bool starts_transaction);
  EngineResult<bool> release_savepoint(const std::string& name);
  EngineStatus rollback_to_savepoint(const std::string& name);
  // Drops every savepoint without undoing anything: their transaction ended without a write here.
  void forget_savepoints() { savepoints_.clear(); }
  EngineResult<CheckpointResult> wal_checkpoint(CheckpointMode mode);
  EngineStatus checkpoint_shutdown();

  // --- accessors ---
  // The cursors open on this pager's b-trees, which keep their places across its writes and rollbacks.
  TreeCursors& cursors() { return cursors_; }
  DatabaseHeader& header() { return *header_; }
  const std::shared_ptr<DatabaseHeader>& header_handle() const { return header_; }
  // How often begin_read_tx took the header of a newer commit than the one this connection knew.
  std::uint64_t header_loads() const { return header_loads_; }
  // Counts the read snapshots begun: a statement that reads on across steps compares it with the count it
  // began at, and a snapshot taken since (its own ended, another statement began one) stops it. The one a
  // commit takes for the statements still reading continues theirs and is not counted.
  std::uint64_t snapshots_begun() const { return snapshots_begun_; }
  // Whether this connection's cache and header are those of the log's last commit, in this process and
  // in every other that has the file open.
  bool knows_last_commit() const { return seen_commit_ == wal_->last_commit() && !wal_->commits_unread(); }
  std::size_t usable_space() const { return header_->usable_space(); }
  std::uint32_t page_size() const { return header_->page_size_bytes(); }
  std::uint32_t database_size() const { return header_->database_size; }
  PageCache& page_cache() { return *page_cache_; }
  const std::shared_ptr<IoBackend>& io() const { return io_; }
  Wal& wal() { return *wal_; }
  BufferPool& buffer_pool() { return *buffer_pool_; }
  const std::set<std::uint64_t>& dirty_pages() const { return dirty_pages_; }
  const std::vector<PagerSavepoint>& savepoints() const { return savepoints_; }
  // Pages written to the log to make room in a full cache, since the pager was made.
  std::uint64_t spilled_pages() const { return spilled_pages_; }
  AutoVacuumMode auto_vacuum_mode() const;
  bool keeps_pointer_map() const { return auto_vacuum_mode() != AutoVacuumMode::None; }
  // 0 OFF (no syncs), 1 NORMAL, 2 FULL, 3 EXTRA; every mode but OFF syncs at commit.
  std::uint8_t synchronous() const { return synchronous_; }
  void set_synchronous(std::uint8_t mode) { synchronous_ = mode; }

 private:
  EngineStatus insert_new_page(const PageRef& page);
  // The write transaction's first look at the page object `page`, cached under `n`: unless the transaction
  // has changed it, its bytes are the page as the transaction found it, which the log keeps what it needs
  // of (Wal::keep_page_found). A page is marked dirty before any change to it, or read (and so looked at)
  // in the transaction before it is changed: a clean page at its first look is unchanged.
  void look_at(Page& page, std::uint64_t n);
  // Inserts page `n` into the cache, spilling dirty pages to the log when every slot holds one, and
  // growing the cache past its size when every page left is held elsewhere. The outer error is the
  // log's; the inner status is the cache's answer to anything but a full cache.
  EngineResult<CacheStatus> insert_into_cache(std::uint64_t n, const PageRef& page);
  // Writes the least recently used unpinned dirty pages to the log; false when there is none.
  EngineResult<bool> spill_dirty_pages();
  // Takes the page the free list gives up at least cost: the last leaf of the first trunk, or that trunk
  // itself once it holds no leaves (the next trunk then comes first).
  EngineResult<PageRef> reuse_free_page();
  // The page object for free page `n`, dirty, without reading the bytes it held: the cached one, else a
  // new one put in the cache under `n`.
  EngineResult<PageRef> claim_free_page(std::uint64_t n);
  // Corrupt unless page `n` is one the free list may hold (`what` names the list's reference to it).
  EngineStatus check_free_page_number(std::uint64_t n, const char* what) const;
  // The header of this connection's snapshot: the newest page 1 it sees in the log, else the committed
  // header when the snapshot reaches the last commit, else page 1 of the database file.
  EngineStatus load_header_of_snapshot();
  EngineResult<std::size_t> find_savepoint(const std::string& name) const;
  // Appends the pages as frames (the last one a commit frame when `commit`) and drops them from the
  // dirty set; they are clean afterwards.
  EngineStatus append_pages(const std::vector<PageRef>& pages, bool commit);
  // The pages of the dirty set, in page order (each must be cached and loaded).
  EngineResult<std::vector<PageRef>> collect_dirty_pages();
  // Mid-transaction frames (savepoints and spills): appended without a commit, visible to this
  // connection only.
  EngineStatus write_pending_frames(const std::vector<PageRef>& pages);
  // The checkpoint a commit runs once the log is long enough.
  EngineResult<PagerCommitResult> checkpoint_after_commit();
  // Takes page `n` off the free list. Corrupt when it is not on it.
  EngineStatus take_free_page(std::uint64_t n);
  // Gives page object `a` the number of `b` and `b` the number of `a`: the bytes stay with their objects,
  // so a cursor that holds one of them keeps reading the same contents under the new number.
  EngineStatus exchange_page_numbers(const PageRef& a, const PageRef& b);
  // Moves the content of page `from` (an entry `entry` in the map) to a page from allocate_page
  // and repoints its parent and its children there; `from` is left with a page object of its own, whose
  // bytes the caller formats.
  EngineResult<PageRef> move_page_away(std::uint64_t from, PtrmapEntry entry);
  // Repoints the reference that `entry.parent` holds to page `from` at page `to`.
  EngineStatus repoint_parent(PtrmapEntry entry, std::uint64_t from, std::uint64_t to);

  std::shared_ptr<DatabaseHeader> header_;     // this connection's
  std::shared_ptr<DatabaseHeader> committed_;  // the database's, as of the log's last commit
  std::shared_ptr<DatabaseStorage> db_file_;
  std::shared_ptr<Wal> wal_;
  std::shared_ptr<IoBackend> io_;
  std::shared_ptr<PageCache> page_cache_;
  std::shared_ptr<BufferPool> buffer_pool_;
  std::set<std::uint64_t> dirty_pages_;
  std::vector<PagerSavepoint> savepoints_;
  TreeCursors cursors_;
  std::uint8_t synchronous_ = 1;
  std::uint64_t spilled_pages_ = 0;
  std::uint64_t header_loads_ = 0;
  std::uint64_t snapshots_begun_ = 0;
  // The write transactions begun, and the one open now (0: none), which Page::found_in names.
  std::uint64_t write_txs_ = 0;
  std::uint64_t write_tx_ = 0;
  // The log's last commit (Wal::last_commit) that the cached pages reflect; none when unknown.
  std::optional<std::pair<std::uint64_t, WalChecksum>> seen_commit_;
};

}  // namespace quorl::core

// BTreeCursor: the engine's handle on one table or index b-tree. It keeps the path from the root to
// the entry it stands on, reads and assembles payloads (overflow chains included), seeks by rowid or
// index key, counts, and inserts and deletes entries, rebalancing the pages it changed.
// A cursor keeps its place across every write of its tree by its connection, its own and those of the
// connection's other cursors (TreeCursors): it then stands on the key of its entry, not on pages, seeks
// the key again when next used, and steps on from it as if nothing had moved. Where the entry has gone
// since, the cursor stands where it was, on no entry; next() and prev() go on to its neighbours.
// Every operation completes its I/O before it returns. Thread-safety: one statement's thread.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "sql/core/mvcc/mvcc_store.hpp"
#include "sql/core/storage/btree/entry_estimate.hpp"
#include "sql/core/storage/btree/page_ops.hpp"
#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/storage/pager/tree_cursors.hpp"
#include "sql/core/types/collation.hpp"
#include "sql/core/types/index_key.hpp"
#include "sql/core/types/record.hpp"

namespace quorl::core {

enum class SeekOperator { GE, GT, LE, LT };

// The working state of one redistribution of a page with its siblings (balance_non_root.cpp).
struct NonRootBalance;

// The key of a seek: a rowid (table trees) or the leading key values (index trees).
using CursorSeekKey = std::variant<std::int64_t, std::span<const ValueRef>>;

// The key of an insert: a table row (rowid and record payload) or an index entry (its record).
struct TableRowId {
  std::int64_t rowid;
  std::span<const std::uint8_t> payload;
};
using BTreeKey = std::variant<TableRowId, const ImmutableRecord*>;

// Whether two value sequences differ at some position: kinds, numbers (a NaN differs from itself),
// text bytes and subtypes, blob bytes. No collation applies.
bool keys_differ(std::span<const ValueRef> a, std::span<const ValueRef> b);

class BTreeCursor final : public TreeCursor {
 public:
  static constexpr int kMaxDepth = 20;

  // The cursor joins the pager's list of cursors (Pager::cursors) until it ends.
  BTreeCursor(std::shared_ptr<Pager> pager, std::uint32_t root_page,
              std::optional<IndexKeyInfo> key_info = std::nullopt, std::vector<Collation> collations = {},
              std::shared_ptr<MvccCursor> mv_cursor = nullptr);
  BTreeCursor(const BTreeCursor&) = delete;
  BTreeCursor& operator=(const BTreeCursor&) = delete;
  ~BTreeCursor();

  // --- positioning (each returns whether the cursor stands on an entry) ---
  EngineStatus move_to_root();
  EngineResult<bool> rewind();
  EngineResult<bool> last();
  EngineResult<bool> next();
  EngineResult<bool> prev();
  // Positions on the first entry >= key (GE), > key (GT), or the last entry <= key (LE), < key (LT).
  // With `eq_only` the result is true only when that entry equals the key.
  EngineResult<bool> seek(CursorSeekKey key, SeekOperator op, bool eq_only = false);
  EngineResult<bool> is_empty();
  // Table trees: positions on the row and answers whether it exists.
  EngineResult<bool> exists(std::int64_t rowid);
  // Positions after the last cell of the rightmost leaf.
  EngineStatus seek_end();
  // Index trees: whether an entry with exactly these key values (the rowid left out) exists; values
  // compare as stored, without collation.
  EngineResult<bool> key_exists_in_index(std::span<const ValueRef> key);
  // Index trees: positions on the entry equal to `key` (the rowid included) wherever it stands, walking
  // the whole tree: for an entry that no seek finds because its tree is not in this engine's order there,
  // as a NaN (read as NULL) that another program placed by an order of its own. False when there is none.
  EngineResult<bool> find_out_of_order(std::span<const ValueRef> key);
  // Number of entries of the tree.
  EngineResult<std::uint64_t> count();

  // --- the current entry (requires: has_record()) ---
  // Whether the cursor stands on an entry, or on the key of one that a write kept (which may have gone
  // since: on_entry() tells).
  bool has_record() const { return has_record_ || saved_ == Saved::OnKey; }
  // Whether the cursor stands on an entry, its kept key sought again first. Where the entry has gone,
  // the cursor stands where it was, on no entry, and next() and prev() go on to its neighbours.
  EngineResult<bool> on_entry() { return saved_ == Saved::None ? has_record_ : restore_position(); }
  // The rowid of a table entry, the trailing rowid of an index entry (absent without one).
  EngineResult<std::optional<std::int64_t>> rowid();
  // The whole payload, overflow included.
  EngineResult<std::span<const std::uint8_t>> payload();
  // The payload decoded; valid until the cursor moves. Asked again on the same entry, it gives the same
  // record without decoding it again.
  EngineResult<const ImmutableRecord*> record();

  // --- writes ---
  // Inserts the entry, replacing an entry with the same rowid (tables) or the same key (indexes); the
  // insertion point is always found from the root. The cursor then stands on the entry.
  EngineStatus insert(const BTreeKey& key);
  // Deletes the current entry; next() and prev() then continue from its neighbours.
  EngineStatus delete_current();
  // Keeps the cursor's place as its entry's key (TreeCursor): the pager asks this of every cursor on a
  // tree before another cursor writes it, and of all before a rollback.
  void keep_place() override;
  // Frees every page of the tree (root included) and the overflow chains of its cells. With auto-vacuum
  // the largest root then moves into the freed root's place: the answer is the page it came from, 0 when
  // no root moved (Pager::free_root_page).
  EngineResult<std::uint32_t> destroy();
  // Index trees: the estimated entries from the one the cursor stands on (included) to where a seek of
  // `end` by `op` would stand (excluded, an equal entry left out by GE and LE as the seek leaves it), and
  // the tree's entries (estimate_entries_between). With no `end`, to the tree's end for GE and GT, to its
  // start for LE and LT. The cursor does not move. Nothing where its position cannot tell: a
  // multi-version cursor, a position saved by a write, an entry on an interior page.
  EngineResult<std::optional<RangeEntries>> estimate_range(std::optional<std::span<const ValueRef>> end,
                                                           SeekOperator op);
  // Counts entries and, for each of the first k key columns, how often the prefix changes.
  EngineResult<std::pair<std::uint64_t, std::vector<std::uint64_t>>> collect_index_stats(std::size_t k);

  std::uint32_t root_page() const { return root_page_; }
  Pager& pager() { return *pager_; }
  // Whether the cursor reads through the multi-version store too.
  bool multi_version() const { return mv_cursor_ != nullptr; }
  // Sets the cursor back to the state of a new one on the same tree: on no entry, no position saved, no
  // record read, no page held. Opening a cursor again on the tree it is on (a trigger body's, at each
  // firing) costs this, not a new cursor.
  void forget_position();
  bool is_index() const { return key_info_.has_value(); }
  // How index keys compare (absent on a table cursor), and the key columns' collations.
  const std::optional<IndexKeyInfo>& key_info() const { return key_info_; }
  const std::vector<Collation>& collations() const { return collations_; }
  int depth() const { return depth_; }

 private:
  struct Level {
    PageRef page;
    std::int32_t idx = 0;
  };
  // Where the cursor stands when not on the path of pages: on the entry of the kept key, which may have
  // gone since (after its own insert, or a write of another cursor); where that entry was, on no entry
  // (after its own delete, or when the entry was sought and had gone); nowhere that can be told, the
  // key unreadable when it was to be kept (the error of its next use).
  enum class Saved { None, OnKey, Gap, Lost };

  // The level's page contents, read again when the page left the cache. The common case, a loaded page
  // of a known type, is inline and checks no more than that.
  EngineResult<PageContent*> load(Level& level) {
    if (level.page->is_loaded() && level.page->contents) {
      PageContent* pc = &*level.page->contents;
      if (is_page_type_byte(pc->type_byte())) return pc;
    }
    return reload(level);
  }
  EngineResult<PageContent*> reload(Level& level);
  EngineResult<PageContent*> top_contents() { return load(stack_[depth_]); }
  // Puts page_number on `level` (its page kept when still current) with the cell index idx.
  EngineStatus enter(Level& level, std::uint64_t page_number, std::int32_t idx);
  EngineStatus push(std::uint64_t page_number, std::int32_t idx);
  void pop() { stack_[depth_--] = Level{}; }
  EngineResult<BTreeCell> cell_at(const PageContent& pc, std::size_t i) const {
    return pc.cell(i, pager_->usable_space());
  }
  // The child page left of interior cell i.
  EngineResult<std::uint32_t> left_child_at(const PageContent& pc, std::size_t i) const;
  // The whole payload of cell i, overflow included (assembled in payload_buffer_).
  EngineResult<std::span<const std::uint8_t>> payload_at(const PageContent& pc, std::size_t i);
  // The contents of the page the cursor stands on when it is a loaded table or index leaf and no
  // saved position waits to be restored (nor a multi-version cursor answers instead); null otherwise.
  // What the scan's straight paths check first.
  const PageContent* loaded_leaf_on_top() const {
    if (saved_ != Saved::None || depth_ < 0 || mv_cursor_) return nullptr;
    const Page& page = *stack_[depth_].page;
    if (!page.is_loaded() || !page.contents) return nullptr;
    const PageContent* pc = &*page.contents;
    const std::uint8_t type = pc->type_byte();
    const bool leaf = type == static_cast<std::uint8_t>(PageType::TableLeaf) ||
                      type == static_cast<std::uint8_t>(PageType::IndexLeaf);
    return leaf ? pc : nullptr;
  }
  // The common step of a scan: to the next cell of the same loaded leaf, with no saved position to
  // restore. False, without moving, for every other step, which next() then takes.
  bool step_within_leaf();
  // The payload of the current entry when it lies whole on a loaded leaf page (a scan's row), read
  // with no result objects. False for anything else (a saved position, an interior entry, a payload
  // that continues on overflow pages, a damaged cell): payload() then assembles it or names the damage.
  bool leaf_payload_in_place(std::span<const std::uint8_t>& out) const;
  // The order of cell i against the key, read straight from the page bytes: the rowid alone, or as
  // many leading record columns as it takes. Damaged when the cell or its record is damaged;
  // order_error then names the damage. Builds no cell object and no result value.
  enum class Order : std::int8_t { Less, Equal, Greater, Damaged };
  Order cell_order(const PageContent& pc, std::size_t i, const CursorSeekKey& key);
  EngineError order_error(const PageContent& pc, std::size_t i, const CursorSeekKey& key);
  EngineResult<std::strong_ordering> compare_cell(const PageContent& pc, std::size_t i, const CursorSeekKey& key);
  // The first cell of the page above the key (strict) or at or above it.
  EngineResult<std::size_t> search_page(const PageContent& pc, const CursorSeekKey& key, bool strict);
  EngineResult<bool> descend_to_rightmost(std::uint64_t page_number);
  // Seeks the kept key again: whether the cursor stands on its entry (else it stays in the gap).
  EngineResult<bool> restore_position();
  CursorSeekKey saved_key() const;
  // Copies the key of the entry the cursor stands on (requires: on the path, on an entry) to the kept key.
  EngineStatus keep_key();
  EngineStatus overwrite_or_insert(PageType leaf_type, std::size_t i, bool replace, CellBytes cell);
  // Rebalances from the top of the stack upwards: a page with overflow cells, or a non-root page more
  // than two thirds free, is redistributed with its siblings and its parent examined next; the walk
  // stops at a sound page unless a level above it is marked in `edited` (changed by the caller).
  EngineStatus balance(std::vector<bool> edited);
  // Moves the overflowing root's content into a new child, leaving the root interior above it.
  EngineStatus balance_root();
  // Redistributes the child the parent's cell index designates with up to two siblings, by phases
  // (balance_non_root.cpp): the siblings are found in the parent and read, the dividers between them
  // leave the parent, their cells are gathered and split anew, the new pages get their numbers and
  // their places under the parent and are filled, and a root left with one child may take it over.
  EngineStatus balance_non_root(int parent_level);
  EngineStatus find_siblings(int parent_level, NonRootBalance& b);
  EngineStatus read_siblings(NonRootBalance& b);
  EngineStatus take_dividers(NonRootBalance& b);
  EngineStatus assign_pages(NonRootBalance& b);
  EngineStatus link_pages(NonRootBalance& b);
  EngineStatus absorb_only_child(NonRootBalance& b);
  EngineStatus record_parents(const NonRootBalance& b);
  void mark_dirty(const PageRef& page);
  // With auto-vacuum, records b-tree page `page` as the parent of the cell's first overflow page.
  EngineStatus ptrmap_cell_overflow(PageType type, const CellBytes& cell, std::uint64_t page);
  EngineStatus free_cell_overflow(PageType type, const CellBytes& cell);

  std::shared_ptr<Pager> pager_;
  std::uint32_t root_page_;
  std::optional<IndexKeyInfo> key_info_;
  std::vector<Collation> collations_;
  std::shared_ptr<MvccCursor> mv_cursor_;
  std::array<Level, kMaxDepth + 1> stack_{};
  int depth_ = -1;
  bool has_record_ = false;
  bool going_upwards_ = false;
  Saved saved_ = Saved::None;
  std::int64_t saved_rowid_ = 0;
  ImmutableRecord saved_record_;
  std::optional<EngineError> lost_;  // why the key could not be kept (Saved::Lost)
  std::vector<std::uint8_t> payload_buffer_;
  ImmutableRecord record_buffer_;
  bool record_decoded_ = false;  // record_buffer_ holds the whole decoded record of its payload
  const std::uint8_t* decoded_from_ = nullptr;  // where that payload was read (compared, never read)
};

}  // namespace quorl::core

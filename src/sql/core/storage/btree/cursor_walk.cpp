/*
 * Answers questions about a whole tree or one exact key, and gives a tree's pages back to the
 * pager. The existence tests make one equality seek and then judge the entry it landed on, while
 * the linear walks go from rewind through next until no entry is left. Freeing a tree leaves the
 * cursor's path aside and keeps its own list of pages to visit. The cursor operations here give up
 * the place the cursor had, so a caller that needs it must seek again.
 */
#include <set>
#include <string>

#include "sql/core/storage/btree/cell_helpers.hpp"
#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/types/index_key.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

// Whether two values differ as stored: kinds, numbers, bytes and text subtypes; no collation.
bool values_differ(const ValueRef& a, const ValueRef& b) {
  // Integer 1 and float 1.0 therefore differ here, while two nulls count as the same.
  if (a.kind() != b.kind()) return true;
  switch (a.kind()) {
    case ValueKind::Null: return false;
    case ValueKind::Integer: return a.as_integer() != b.as_integer();
    case ValueKind::Float: return !(a.as_float() == b.as_float());
    case ValueKind::Text: return a.as_text().bytes != b.as_text().bytes || a.as_text().subtype != b.as_text().subtype;
    case ValueKind::Blob: {
      auto x = a.as_blob(), y = b.as_blob();
      return !std::equal(x.begin(), x.end(), y.begin(), y.end());
    }
  }
  return true;
}

}  // namespace

bool keys_differ(std::span<const ValueRef> a, std::span<const ValueRef> b) {
  if (a.size() != b.size()) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (values_differ(a[i], b[i])) return true;
  }
  return false;
}

EngineResult<bool> BTreeCursor::exists(std::int64_t rowid) {
  MERIDRA_INVARIANT(!mv_cursor_, "exists on a multi-version cursor");
  MERIDRA_TRY(bool found, seek(rowid, SeekOperator::GE, true));
  // On a miss the seek still stands on the next higher row: with rows 3 and 7, asking for 5 lands
  // on 7 and returns false. Clearing has_record_ keeps 7 from being read as the row asked for.
  has_record_ = found;
  return found;
}

EngineStatus BTreeCursor::seek_end() {
  MERIDRA_INVARIANT(!mv_cursor_, "seek_end on a multi-version cursor");
  saved_ = Saved::None;
  MERIDRA_CHECK(move_to_root());
  while (true) {
    MERIDRA_TRY(PageContent * pc, top_contents());
    const std::int32_t n = pc->cell_count();
    if (pc->is_leaf()) {
      // One past the last cell, so prev() from here steps to n - 1.
      stack_[depth_].idx = n;
      return Unit{};
    }
    stack_[depth_].idx = n + 1;
    MERIDRA_CHECK(push(*pc->rightmost_pointer(), -1));
  }
}

EngineResult<bool> BTreeCursor::key_exists_in_index(std::span<const ValueRef> key) {
  // The seek's answer is dropped because it compares under the collations, while this test wants
  // values equal as stored.
  MERIDRA_TRY(bool found, seek(key, SeekOperator::GE, true));
  (void)found;
  if (!has_record_) return false;
  MERIDRA_TRY(const ImmutableRecord* rec, record());
  // The entry's last value is left out: a record of 3 values matches only a key of 2. An empty
  // record must not wrap below zero.
  const std::size_t v = rec->size() == 0 ? 0 : rec->size() - 1;
  if (v != key.size()) return false;
  return !keys_differ(rec->values().first(v), key);
}

// Visits the entries one by one instead of searching, so an entry is found even where the tree's
// order is broken. An entry that cannot be compared is passed over, and a match leaves the cursor
// on it.
EngineResult<bool> BTreeCursor::find_out_of_order(std::span<const ValueRef> key) {
  static const std::vector<bool> kAscending;
  MERIDRA_TRY(bool on, rewind());
  while (on) {
    MERIDRA_TRY(std::span<const std::uint8_t> bytes, payload());
    const std::optional<std::strong_ordering> o =
        compare_index_record(bytes, key, key_info_ ? key_info_->descending : kAscending, collations_);
    if (o && *o == 0) return true;
    MERIDRA_TRY(on, next());
  }
  return false;
}

EngineResult<std::uint32_t> BTreeCursor::destroy() {
  const std::size_t u = pager_->usable_space();
  // Collect the tree's pages first (each once: a page reached twice is a damaged tree), freeing the
  // overflow chains of their cells, then release the pages themselves.
  std::vector<std::pair<std::uint32_t, int>> pending{{root_page_, 0}};
  std::vector<PageRef> pages;
  std::set<std::uint32_t> seen;
  while (!pending.empty()) {
    auto [id, depth] = pending.back();
    pending.pop_back();
    if (depth >= kMaxDepth) return Err{EngineError::corrupt("corrupted database, stack is bigger than expected")};
    if (!seen.insert(id).second)
      return Err{EngineError::corrupt("b-tree page " + std::to_string(id) + " is referenced twice")};
    MERIDRA_TRY(PageRef page, pager_->read_page(id));
    MERIDRA_TRY(PageContent * pc, page->contents_or_err());
    MERIDRA_TRY(PageType type, pc->page_type());
    std::vector<CellBytes> cells;
    {
      MERIDRA_TRY(std::vector<CellBytes> all, logical_cells(*pc, u));
      cells = std::move(all);
    }
    for (const CellBytes& c : cells) {
      if (!is_leaf_type(type)) pending.emplace_back(cells::left_child(c), depth + 1);
      MERIDRA_CHECK(free_cell_overflow(type, c));
    }
    // Read again because freeing the overflow chains ran pager work since pc was obtained. An
    // interior page with 3 cells adds 4 children: 3 left ones and this rightmost one.
    MERIDRA_TRY(PageRef again, pager_->read_page(id));
    if (auto right = again->contents->rightmost_pointer()) pending.emplace_back(*right, depth + 1);
    pages.push_back(std::move(again));
  }
  for (const PageRef& page : pages) {
    if (page->id == root_page_) continue;
    MERIDRA_TRY(PageRef fresh, pager_->read_page(page->id));
    MERIDRA_CHECK(pager_->free_page(fresh, fresh->id));
  }
  while (depth_ >= 0) stack_[depth_--] = Level{};
  has_record_ = false;
  // The root is skipped in the loop above and released here, once the path no longer refers to the
  // tree's pages.
  return pager_->free_root_page(root_page_);
}

// Returns the entry count and, for each j below k, how often the first j + 1 columns changed from
// one entry to the next. Entries (1,1), (1,2), (2,2) with k = 2 give 3 and {1, 2}.
EngineResult<std::pair<std::uint64_t, std::vector<std::uint64_t>>> BTreeCursor::collect_index_stats(std::size_t k) {
  if (mv_cursor_) return Err{EngineError::internal("ANALYZE not supported on MVCC cursors yet")};
  std::uint64_t n = 0;
  std::vector<std::uint64_t> changes(k, 0);
  std::vector<Value> previous;
  MERIDRA_TRY(bool on, rewind());
  while (on) {
    MERIDRA_TRY(const ImmutableRecord* rec, record());
    const std::size_t m = std::min(k, rec->size());
    if (n > 0) {
      std::size_t j = 0;
      while (j < m && j < previous.size() && !values_differ(rec->get(j), ValueRef::of(previous[j]))) ++j;
      // A change in column j also changes each longer prefix; columns missing from a short record
      // count as changed.
      for (; j < k; ++j) ++changes[j];
    }
    previous.clear();
    // Owned copies, since the next record() decodes into the same buffer.
    for (std::size_t j = 0; j < m; ++j) previous.push_back(rec->get(j).to_owned());
    ++n;
    MERIDRA_TRY(bool more, next());
    on = more;
  }
  return std::pair{n, std::move(changes)};
}

}  // namespace quorl::core

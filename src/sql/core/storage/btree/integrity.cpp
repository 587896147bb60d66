/*
 * Walks one b-tree page by page, compares each page's cells, free blocks and counters with one
 * another, and words the findings as text. The tree loop calls the page check until it reports
 * that nothing is left; between calls the state carries the pages still to visit, the depth of the
 * first leaf and the page numbers already seen. Damage that can be described becomes a finding and
 * the walk goes on, while a page that cannot be read, is met twice or lies too deep returns an
 * error. The findings gathered before such an error stay in the caller's list.
 */
#include "sql/core/storage/btree/integrity.hpp"

#include <algorithm>
#include <tuple>

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;
using K = IntegrityCheckError::Kind;

// The text picks its numbers by position, so code that adds a finding must fill the fields in the
// order used here. A finding with too few fields makes at() throw.
std::string IntegrityCheckError::to_string() const {
  auto f = [&](std::size_t i) { return std::to_string(fields.at(i)); };
  switch (kind) {
    case K::CellStartOutOfBounds:
      return "Cell " + f(0) + " in page " + f(1) + " is out of range. cell_range=" + f(2) + ".." + f(3) +
             ", content_area=" + f(4) + ", usable_space=" + f(5);
    case K::CellEndBeyondPage:
      return "Cell " + f(0) + " in page " + f(1) + " extends out of page. cell_range=" + f(2) + ".." + f(3) +
             ", content_area=" + f(4) + ", usable_space=" + f(5);
    case K::RowidOrderViolation:
      return "Page " + f(0) + " cell " + f(1) + " has rowid=" + f(2) +
             " in wrong order. Parent cell has parent_rowid=" + f(3) + " and next_rowid=" + f(4);
    case K::LeafDepthDiffers:
      return "Page " + f(0) + " is at different depth from another leaf page this_page_depth=" + f(1) +
             ", other_page_depth=" + f(2) + " ";
    case K::FreeblockBeyondPage:
      return "Page " + f(0) + " detected freeblock that extends page start=" + f(1) + " end=" + f(2);
    case K::RangeOverlap:
      return "Page " + f(0) + " cell overlap detected at position=" + f(1) + " with previous_end=" + f(2) +
             ". content_area=" + f(3) + ", is_free_block=" + (fields.at(4) ? "true" : "false");
    case K::FragmentCountMismatch:
      return "Page " + f(0) + " unexpected fragmentation got=" + f(1) + ", expected=" + f(2);
    case K::PtrmapEntryMismatch:
      return "Bad pointer-map entry of page " + f(0) + ": expected=(" + f(1) + "," + f(2) + ") got=(" + f(3) + "," +
             f(4) + ")";
    case K::PageNeverUsed: return "Page " + f(0) + " is never used";
    case K::PageReferencedTwice: return "Page " + f(0) + " is referenced twice";
    case K::FreelistCountMismatch:
      return "Free-list page count in the header is " + f(0) + " but the free list holds " + f(1) + " pages";
    case K::FreelistPageOutOfRange:
      // Fields: the page, whether it is a trunk, the trunk that names it (0: the header), the database size.
      return std::string("Free-list ") + (fields.at(1) ? "trunk" : "leaf") + " page " + f(0) +
             (fields.at(1) ? (fields.at(2) ? " named by trunk page " + f(2) : " named by the header")
                           : " of trunk page " + f(2)) +
             " is not a page of the database (" + f(3) + " pages)";
    case K::LargestRootMismatch:
      return "Largest root page (" + f(0) + ") disagrees with the header (" + f(1) + ")";
    case K::RootAfterOtherPage: return "Root page " + f(0) + " lies after page " + f(1) + ", which is not a root";
    case K::IncrementalVacuumWithoutMap: return "Incremental vacuum is on while auto-vacuum is off";
  }
  return {};
}

EngineResult<bool> integrity_check_page(IntegrityCheckState& s, std::vector<IntegrityCheckError>& findings,
                                        Pager& pager) {
  if (s.page_stack.empty()) return false;
  // Plain copies, not structured bindings: the checks below capture them in lambdas, which C++20
  // allows but not every compiler of the project (clang 14, the fuzz build's) does yet.
  const auto [top_page, top_depth, top_max_rowid] = s.page_stack.back();
  const auto p = top_page;
  const auto depth = top_depth;
  const auto max_rowid = top_max_rowid;
  // The entry was copied above, so it outlives this pop and the pushes below, which may move the
  // stack's storage.
  s.page_stack.pop_back();
  if (!s.visited.insert(p).second) {
    return Err{EngineError::corrupt("b-tree page " + std::to_string(p) + " is reached twice in the integrity check")};
  }
  // The root has depth 0, so the twenty levels 0 to 19 pass.
  if (depth >= 20) return Err{EngineError::corrupt("corrupted database, stack is bigger than expected")};
  MERIDRA_TRY(PageRef page, pager.read_page(p));
  MERIDRA_TRY(PageContent * pc, page->contents_or_err());
  MERIDRA_TRY(PageType type, pc->page_type());
  const std::int64_t u = static_cast<std::int64_t>(pager.usable_space());
  // A stored 0 stands for 65536, which the 16-bit field cannot hold.
  const std::int64_t c = static_cast<std::int64_t>(pc->cell_content_area() == 0 ? 65536 : pc->cell_content_area());
  const std::size_t n = pc->cell_count();
  const auto pi = static_cast<std::int64_t>(p);
  std::int64_t next_rowid = max_rowid;
  // Pushed before the cells' children and so popped after them: as the cells run from last to
  // first, the children come off the stack left to right. No cell of this page bounds the
  // rightmost child, so it inherits the page's own limit.
  if (!is_leaf_type(type)) s.page_stack.push_back({*pc->rightmost_pointer(), depth + 1, max_rowid});
  std::vector<std::tuple<std::int64_t, std::int64_t, bool>> ranges;
  auto leaf_depth_check = [&] {
    if (!s.leaf_depth) {
      s.leaf_depth = depth;
    } else if (*s.leaf_depth != depth) {
      findings.push_back(
          {K::LeafDepthDiffers, {pi, static_cast<std::int64_t>(depth), static_cast<std::int64_t>(*s.leaf_depth)}});
    }
  };
  // Cells come in descending index, so each rowid must not exceed the one seen just before. With a
  // limit of 10 and rowids 5, 9, 7, the 7 passes, the 9 is reported against 7, and the 5 is then
  // compared with 9 and passes.
  auto rowid_check = [&](std::size_t i, std::int64_t rowid) {
    if (rowid > max_rowid || rowid > next_rowid) {
      findings.push_back({K::RowidOrderViolation, {pi, static_cast<std::int64_t>(i), rowid, max_rowid, next_rowid}});
    }
    next_rowid = rowid;
  };
  for (std::size_t i = n; i-- > 0;) {
    MERIDRA_TRY(auto range, pc->cell_extent(i, pager.usable_space()));
    const auto start = static_cast<std::int64_t>(range.first);
    const auto end = start + static_cast<std::int64_t>(range.second);
    const auto ii = static_cast<std::int64_t>(i);
    // A cell takes at least 4 bytes, so u - 4 is the last offset where one can start.
    if (start > u - 4 || start < c) findings.push_back({K::CellStartOutOfBounds, {ii, pi, start, end, c, u}});
    if (end > u) findings.push_back({K::CellEndBeyondPage, {ii, pi, start, end, c, u}});
    ranges.emplace_back(start, end, false);
    MERIDRA_TRY(BTreeCell cell, pc->cell(i, pager.usable_space()));
    if (auto* t = std::get_if<TableInteriorCell>(&cell)) {
      // The cell's rowid becomes the upper limit of its left child; a rowid equal to it is still
      // accepted there.
      s.page_stack.push_back({t->left_child_page, depth + 1, t->rowid});
      rowid_check(i, t->rowid);
    } else if (auto* l = std::get_if<TableLeafCell>(&cell)) {
      leaf_depth_check();
      rowid_check(i, l->rowid);
    } else if (auto* ii2 = std::get_if<IndexInteriorCell>(&cell)) {
      // Index pages have no rowids to compare, so the limit is only handed down unchanged.
      s.page_stack.push_back({ii2->left_child_page, depth + 1, max_rowid});
    } else {
      leaf_depth_check();
    }
  }
  // Freeblocks; a chain whose links do not ascend would never end, so the walk stops there.
  std::int64_t block = pc->first_freeblock();
  while (block != 0) {
    // The offset comes from the page and may lie past its end. The clamp keeps this read inside
    // the usable space, so the block can still be reported below with some size.
    const std::int64_t size =
        pc->read_u16_no_offset(static_cast<std::size_t>(std::min<std::int64_t>(block, u - 4) + 2));
    if (block > u - 4) {
      findings.push_back({K::FreeblockBeyondPage, {pi, block, block + size}});
      break;
    }
    ranges.emplace_back(block, block + size, true);
    const std::int64_t next = pc->read_u16_no_offset(static_cast<std::size_t>(block));
    if (next != 0 && next <= block) break;
    block = next;
  }
  std::sort(ranges.begin(), ranges.end());
  // Bytes from the content area's start to the page's end that belong to no cell or freeblock are
  // fragments. With c = 1000, u = 1024 and ranges 1000..1010 and 1012..1024, found is 2, which the
  // header's count must equal.
  std::int64_t prev_end = c;
  std::int64_t found = 0;
  for (const auto& [start, end, free_block] : ranges) {
    if (start < prev_end) {
      findings.push_back({K::RangeOverlap, {pi, start, prev_end, c, free_block ? 1 : 0}});
      break;
    }
    found += start - prev_end;
    prev_end = end;
  }
  found += u - prev_end;
  if (found != pc->num_frag_free_bytes()) {
    findings.push_back({K::FragmentCountMismatch, {pi, found, static_cast<std::int64_t>(pc->num_frag_free_bytes())}});
  }
  return !s.page_stack.empty();
}

// Starts with the root alone on the stack, so a tree of a single page takes one call.
EngineStatus integrity_check_tree(std::uint64_t root, std::vector<IntegrityCheckError>& findings, Pager& pager) {
  IntegrityCheckState state(root);
  while (true) {
    MERIDRA_TRY(bool more, integrity_check_page(state, findings, pager));
    if (!more) return Unit{};
  }
}

}  // namespace quorl::core

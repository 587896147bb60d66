/*
 * Rebuilds the role and parent of the database's pages by following references, then holds the
 * result against what the file records. check_page_usage gathers the roots and feeds one
 * ExpectedMap: first the b-trees with their overflow chains, then the free list, and compare last,
 * since it reads the expectations the walks left behind. The walks share seen_, so a page claimed
 * by two structures shows up as a second reference whichever structures they are. Inconsistencies
 * become findings and the check goes on, while pages that cannot be read or decoded end it with an
 * error.
 */
#include "sql/core/storage/btree/page_usage_check.hpp"

#include <algorithm>
#include <mutex>
#include <optional>

#include "sql/core/storage/btree/cursor.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;
using K = IntegrityCheckError::Kind;

namespace {

std::int64_t num(std::uint64_t v) { return static_cast<std::int64_t>(v); }

// The role and parent of every page, as worked out from the pages that refer to it.
class ExpectedMap {
 public:
  // The page count is taken once here. The extra slot lets page numbers index the vectors
  // directly, with slot 0 unused.
  ExpectedMap(Pager& pager, std::vector<IntegrityCheckError>& findings)
      : pager_(pager), findings_(findings), size_(pager.database_size()), expected_(size_ + 1) {}

  EngineStatus tree(std::uint64_t root) {
    if (!fresh(root)) return Unit{};
    // Page 1 is marked seen but gets no expectation: compare starts at page 2.
    if (root != 1) MERIDRA_CHECK(expect(root, {PtrmapType::RootPage, 0}));
    // An explicit stack keeps a deep tree from using up the call stack. The order of visits does
    // not matter, because each page's parent is recorded when it is pushed.
    std::vector<std::uint64_t> pending{root};
    const std::size_t u = pager_.usable_space();
    while (!pending.empty()) {
      const std::uint64_t id = pending.back();
      pending.pop_back();
      // The count runs across all trees, not per tree. fresh already stops a page from being
      // pushed twice, so this is a second bound on the walk.
      if (++pages_walked_ > size_) return Err{EngineError::corrupt("a b-tree refers to more pages than there are")};
      MERIDRA_TRY(PageRef page, pager_.read_page(id));
      MERIDRA_TRY(PageContent * pc, page->contents_or_err());
      MERIDRA_TRY(const PageType type, pc->page_type());
      const auto parent = static_cast<std::uint32_t>(id);
      // Claims the page before pushing it, so a child pointer that leads back to an ancestor is
      // reported and not followed.
      auto child = [&](std::uint32_t c) -> EngineStatus {
        if (!fresh(c)) return Unit{};
        MERIDRA_CHECK(expect(c, {PtrmapType::BTreeNode, parent}));
        pending.push_back(c);
        return Unit{};
      };
      for (std::size_t i = 0; i < pc->cell_count(); ++i) {
        MERIDRA_TRY(BTreeCell cell, pc->cell(i, u));
        if (auto* t = std::get_if<TableInteriorCell>(&cell)) MERIDRA_CHECK(child(t->left_child_page));
        if (auto* l = std::get_if<TableLeafCell>(&cell)) {
          MERIDRA_CHECK(chain(l->first_overflow_page, l->payload_size, l->payload.size(), parent));
        }
        if (auto* x = std::get_if<IndexInteriorCell>(&cell)) {
          MERIDRA_CHECK(child(x->left_child_page));
          MERIDRA_CHECK(chain(x->first_overflow_page, x->payload_size, x->payload.size(), parent));
        }
        if (auto* x = std::get_if<IndexLeafCell>(&cell)) {
          MERIDRA_CHECK(chain(x->first_overflow_page, x->payload_size, x->payload.size(), parent));
        }
      }
      // The rightmost child is held in the page header, not in a cell, so the loop above misses
      // it. The dereference relies on the type being interior, as leaves give nullopt.
      if (!is_leaf_type(type)) MERIDRA_CHECK(child(*pc->rightmost_pointer()));
    }
    return Unit{};
  }

  // Walks the free list from the header's first trunk; the number of pages it holds, trunks included. A
  // page number the database does not hold is reported (the pager would give it out, or copy a trunk's
  // into the header), and ends the walk where it is a trunk's.
  EngineResult<std::uint64_t> free_list(std::uint32_t trunk) {
    // A trunk starts with the next trunk and the leaf count, 8 bytes, followed by 4-byte leaf
    // numbers: 4096 usable bytes leave room for 1022. Checking the count against this keeps the
    // leaf reads inside the page.
    const std::size_t max_leaves = pager_.usable_space() / 4 - 2;
    std::uint64_t pages = 0;
    std::uint32_t named_by = 0;
    while (trunk != 0) {
      if (trunk > size_) {
        // The values are the page number, 1 for a trunk or 0 for a leaf, the page that names it (0
        // for the header) and the database size.
        findings_.push_back({K::FreelistPageOutOfRange, {num(trunk), 1, num(named_by), num(size_)}});
        return pages;
      }
      // This also ends a cycle of trunks. Page 1 was seen by the tree walk, so it is never read as
      // a trunk, where its header offset would shift the fields.
      if (!fresh(trunk)) return pages;
      MERIDRA_CHECK(expect(trunk, {PtrmapType::FreePage, 0}));
      MERIDRA_TRY(PageRef page, pager_.read_page(trunk));
      MERIDRA_TRY(PageContent * pc, page->contents_or_err());
      const std::uint32_t k = pc->read_u32(4);
      if (k > max_leaves) {
        return Err{EngineError::corrupt("free-list trunk page " + std::to_string(trunk) + " is damaged")};
      }
      // Counts the entries the trunk claims, even those reported below as out of range or already
      // used, so the total stays comparable with the header's count.
      pages += 1 + k;
      for (std::uint32_t j = 0; j < k; ++j) {
        const std::uint32_t leaf = pc->read_u32(8 + 4 * j);
        if (leaf == 0 || leaf > size_) {
          findings_.push_back({K::FreelistPageOutOfRange, {num(leaf), 0, num(trunk), num(size_)}});
        } else if (fresh(leaf)) {
          MERIDRA_CHECK(expect(leaf, {PtrmapType::FreePage, 0}));
        }
      }
      named_by = trunk;
      trunk = pc->read_u32(0);
    }
    return pages;
  }

  // Page by page: a page nothing refers to (the lock-byte page holds nothing, and the pointer map's own
  // pages are not referred to), and in an auto-vacuum database (`largest_root` set) the map compared
  // with the expectations.
  EngineStatus compare(std::optional<std::uint64_t> largest_root) {
    const std::uint32_t ps = pager_.page_size();
    const std::size_t u = pager_.usable_space();
    std::optional<std::uint64_t> first_other;  // the first page that is not a root
    for (std::uint64_t p = 2; p <= size_; ++p) {
      if (p == lock_byte_page(ps) || (largest_root && is_ptrmap_page(p, ps, u))) continue;
      const std::optional<PtrmapEntry>& want = expected_[p];
      if (!want) {
        findings_.push_back({K::PageNeverUsed, {num(p)}});
        continue;
      }
      if (!largest_root) continue;
      // Pages are visited in ascending order, so the first match is the lowest page that is not a
      // root.
      if (want->type != PtrmapType::RootPage && !first_other) first_other = p;
      const std::uint64_t map = ptrmap_page_of(p, ps, u);
      MERIDRA_TRY(PageRef page, pager_.read_page(map));
      MERIDRA_TRY(PageContent * pc, page->contents_or_err());
      // Entries are 5 bytes, a type and then a big-endian parent, starting with the page right
      // after the map page. With the map on page 2, page 5 has its entry at (5 - 2 - 1) * 5 = 10.
      const std::uint8_t* entry = pc->buffer->data() + (p - map - 1) * 5;
      const PtrmapEntry got{static_cast<PtrmapType>(entry[0]), get_u32(entry + 1)};
      if (got != *want) {
        findings_.push_back({K::PtrmapEntryMismatch,
                             {num(p), static_cast<std::int64_t>(want->type), num(want->parent),
                              static_cast<std::int64_t>(got.type), num(got.parent)}});
      }
    }
    // With roots 1, 3 and 7 and a tree node on page 5, 5 < 7 is reported. The largest root passed
    // in comes from the collected roots, so a wrong header field does not distort this test.
    if (largest_root && first_other && *first_other < *largest_root) {
      findings_.push_back({K::RootAfterOtherPage, {num(*largest_root), num(*first_other)}});
    }
    return Unit{};
  }

 private:
  // Claims a page for the caller: true on the first reference, after which the page counts as
  // used. A repeated reference is recorded as a finding, and the false result tells the caller not
  // to descend again.
  bool fresh(std::uint64_t p) {
    if (p >= 1 && p <= size_ && !seen_[p]) {
      seen_[p] = true;
      return true;
    }
    if (p >= 1 && p <= size_) findings_.push_back({K::PageReferencedTwice, {num(p)}});
    return false;
  }
  EngineStatus expect(std::uint64_t p, PtrmapEntry e) {
    if (p < 1 || p > size_) {
      return Err{EngineError::corrupt("page " + std::to_string(p) + " is referred to but lies beyond the database")};
    }
    seen_[p] = true;
    expected_[p] = e;
    return Unit{};
  }
  EngineStatus chain(std::optional<std::uint32_t> first, std::uint64_t payload_size, std::size_t local,
                     std::uint32_t parent) {
    if (!first) return Unit{};
    const std::size_t per_page = pager_.usable_space() - 4;
    // Rounds up the bytes left after the local part. With 4096 usable bytes, a payload of 10000
    // and 1816 local bytes, 8184 remain, which is exactly two pages of 4092. The min keeps the
    // unsigned subtraction from wrapping when the local part is larger than the payload.
    std::uint64_t pages = (payload_size - std::min<std::uint64_t>(local, payload_size) + per_page - 1) / per_page;
    PtrmapEntry role{PtrmapType::Overflow1, parent};
    std::uint32_t p = *first;
    for (; pages > 0; --pages) {
      if (!fresh(p)) return Unit{};
      MERIDRA_CHECK(expect(p, role));
      MERIDRA_TRY(PageRef page, pager_.read_page(p));
      MERIDRA_TRY(PageContent * pc, page->contents_or_err());
      // The first overflow page has the b-tree page as its parent, and later ones have the
      // overflow page before them. This must be set before p moves on.
      role = {PtrmapType::Overflow2, p};
      p = get_u32(pc->buffer->data());
    }
    return Unit{};
  }

  Pager& pager_;
  std::vector<IntegrityCheckError>& findings_;
  std::uint64_t size_;
  std::vector<std::optional<PtrmapEntry>> expected_;
  // Its initializer reads size_, so it must stay declared after it.
  std::vector<bool> seen_ = std::vector<bool>(size_ + 1, false);
  std::uint64_t pages_walked_ = 0;
};

// The root pages the schema table names (page 1, the schema table's own, first).
EngineResult<std::vector<std::uint64_t>> schema_roots(const std::shared_ptr<Pager>& pager) {
  std::vector<std::uint64_t> roots{1};
  BTreeCursor cursor(pager, 1);
  MERIDRA_TRY(bool on, cursor.rewind());
  while (on) {
    MERIDRA_TRY(const ImmutableRecord* record, cursor.record());
    // Column 3 holds the root page. Entries without a b-tree of their own, such as views and
    // triggers, have no number above 1 there, and page 1 is already in the list.
    if (record->size() > 3 && record->get(3).kind() == ValueKind::Integer && record->get(3).as_integer() > 1) {
      roots.push_back(static_cast<std::uint64_t>(record->get(3).as_integer()));
    }
    MERIDRA_TRY(on, cursor.next());
  }
  return roots;
}

}  // namespace

EngineStatus check_page_usage(const std::shared_ptr<Pager>& pager, const std::vector<std::uint64_t>& known_roots,
                              std::vector<IntegrityCheckError>& findings) {
  std::uint32_t largest = 0;
  std::uint32_t incremental = 0;
  std::uint32_t first_trunk = 0;
  std::uint32_t free_pages = 0;
  {
    // The lock covers only the copying of the four fields and is released before any page is read.
    std::lock_guard<std::mutex> lock(pager->header().lock);
    largest = pager->header().vacuum_mode_largest_root_page;
    incremental = pager->header().incremental_vacuum_enabled;
    first_trunk = pager->header().freelist_trunk_page;
    free_pages = pager->header().freelist_pages;
  }
  if (largest == 0 && incremental != 0) findings.push_back({K::IncrementalVacuumWithoutMap, {}});
  MERIDRA_TRY(std::vector<std::uint64_t> roots, schema_roots(pager));
  roots.insert(roots.end(), known_roots.begin(), known_roots.end());
  std::sort(roots.begin(), roots.end());
  // A root known to both the schema table and the connection must be walked once, or tree would
  // report it as referenced twice.
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  ExpectedMap map(*pager, findings);
  for (std::uint64_t root : roots) MERIDRA_CHECK(map.tree(root));
  MERIDRA_TRY(const std::uint64_t listed, map.free_list(first_trunk));
  if (listed != free_pages) findings.push_back({K::FreelistCountMismatch, {num(free_pages), num(listed)}});
  if (largest == 0) return map.compare(std::nullopt);
  // The list is sorted and always contains page 1, so back() exists and is the largest root.
  if (roots.back() != largest) findings.push_back({K::LargestRootMismatch, {num(roots.back()), num(largest)}});
  return map.compare(roots.back());
}

}  // namespace quorl::core

#include "sql/core/storage/btree/entry_estimate.hpp"

#include <string>

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;

// All leaves of a b-tree lie at one depth, and no sound tree is deeper than this.
constexpr int kMaxDepth = 20;

struct Tally {
  std::uint64_t leaves = 0;
  std::uint64_t sampled_leaves = 0;
  std::uint64_t sampled_entries = 0;
};

struct Walk {
  Pager& pager;
  Tally tally;

  EngineResult<PageRef> read(std::uint64_t page_number) {
    MERIDRA_TRY(PageRef page, pager.read_page(page_number));
    MERIDRA_TRY(PageContent * pc, page->contents_or_err());
    MERIDRA_CHECK(pc->page_type());
    return page;
  }

  // The child of cell i of an interior page, the rightmost pointer for i = cell count.
  EngineResult<std::uint64_t> child(const PageContent& pc, std::size_t i) {
    if (i == pc.cell_count()) return std::uint64_t{*pc.rightmost_pointer()};
    MERIDRA_TRY(BTreeCell cell, pc.cell(i, pager.usable_space()));
    if (auto* t = std::get_if<TableInteriorCell>(&cell)) return std::uint64_t{t->left_child_page};
    if (auto* x = std::get_if<IndexInteriorCell>(&cell)) return std::uint64_t{x->left_child_page};
    return Err{EngineError::corrupt("an interior b-tree page holds a leaf cell")};
  }

  EngineStatus visit(std::uint64_t page_number, int depth) {
    if (depth > kMaxDepth) return Err{EngineError::corrupt("corrupted database, b-tree deeper than expected")};
    MERIDRA_TRY(PageRef page, read(page_number));
    const PageContent& pc = *page->contents;
    if (pc.is_leaf()) {
      ++tally.leaves;
      ++tally.sampled_leaves;
      tally.sampled_entries += pc.cell_count();
      return Unit{};
    }
    const std::size_t children = std::size_t{pc.cell_count()} + 1;
    MERIDRA_TRY(std::uint64_t first, child(pc, 0));
    MERIDRA_TRY(PageRef first_page, read(first));
    if (first_page->contents->is_leaf()) {
      // The lowest interior level: its children are the leaves; the first stands for the others.
      tally.leaves += children;
      ++tally.sampled_leaves;
      tally.sampled_entries += first_page->contents->cell_count();
      return Unit{};
    }
    first_page.reset();
    for (std::size_t i = 0; i < children; ++i) {
      MERIDRA_TRY(std::uint64_t c, child(pc, i));
      MERIDRA_CHECK(visit(c, depth + 1));
    }
    return Unit{};
  }
};

}  // namespace

EngineResult<std::uint64_t> estimate_btree_entries(Pager& pager, std::uint32_t root) {
  Walk walk{pager, {}};
  MERIDRA_CHECK(walk.visit(root, 0));
  const Tally& t = walk.tally;
  if (t.sampled_leaves == 0) return std::uint64_t{0};
  return t.leaves * t.sampled_entries / t.sampled_leaves;
}

}  // namespace quorl::core

#include "sql/core/storage/btree/entry_estimate.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "common/saturating_cast.hpp"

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

// Children sampled under a page to learn the mean size of the subtrees below it.
constexpr std::size_t kSampledChildren = 8;

// The mean cell count of the pages seen at each level of a tree, the root level 0, the leaves last.
struct Shape {
  Walk& walk;
  std::vector<double> cells;
  std::vector<double> pages;

  void note(std::size_t level, std::size_t n) {
    if (level >= cells.size()) cells.resize(level + 1), pages.resize(level + 1);
    cells[level] += static_cast<double>(n);
    pages[level] += 1;
  }

  // Notes the pages of the leftmost path from `page` (at `level`) down to its leaf.
  EngineStatus note_leftmost(std::uint64_t page, std::size_t level) {
    for (;; ++level) {
      if (level > static_cast<std::size_t>(kMaxDepth))
        return Err{EngineError::corrupt("corrupted database, b-tree deeper than expected")};
      MERIDRA_TRY(PageRef p, walk.read(page));
      const PageContent& pc = *p->contents;
      note(level, pc.cell_count());
      if (pc.is_leaf()) return Unit{};
      MERIDRA_TRY(page, walk.child(pc, 0));
    }
  }

  // Samples up to kSampledChildren children lo..hi of the interior page `pc` at `level`, spread evenly.
  EngineStatus sample(const PageContent& pc, std::size_t level, std::size_t lo, std::size_t hi) {
    const std::size_t span = hi - lo + 1, n = std::min(kSampledChildren, span);
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t c = lo + (n > 1 ? j * (span - 1) / (n - 1) : 0);
      MERIDRA_TRY(std::uint64_t child, walk.child(pc, c));
      MERIDRA_CHECK(note_leftmost(child, level + 1));
    }
    return Unit{};
  }

  // The mean entries of a subtree whose root lies at each level (`divider`: an interior cell counts).
  std::vector<double> subtree_sizes(double divider) const {
    std::vector<double> t(cells.size());
    for (std::size_t l = cells.size(); l-- > 0;) {
      const double m = pages[l] > 0 ? cells[l] / pages[l] : 0;
      t[l] = l + 1 == cells.size() ? m : m * divider + (m + 1) * t[l + 1];
    }
    return t;
  }
};

}  // namespace

EngineResult<RangeEntries> estimate_entries_between(Pager& pager, std::uint32_t root, std::span<const TreeStep> from,
                                                    std::span<const TreeStep> to, bool index_tree) {
  if (from.empty() || from.size() != to.size() || from.front().page != root || to.front().page != root)
    return Err{EngineError::corrupt("the two paths of a range estimate do not meet at the root")};
  Walk walk{pager, {}};
  Shape shape{walk, {}, {}};
  const std::size_t leaf = from.size() - 1;
  // The cell counts of the pages on both paths; `q` the deepest level where they share their page.
  std::vector<std::size_t> from_cells(from.size()), to_cells(to.size());
  std::size_t q = 0;
  auto read_cells = [&](std::span<const TreeStep> path, std::size_t l) -> EngineResult<std::size_t> {
    MERIDRA_TRY(PageRef p, walk.read(path[l].page));
    if (p->contents->is_leaf() != (l == leaf))
      return Err{EngineError::corrupt("a range estimate's path does not end on a leaf")};
    shape.note(l, p->contents->cell_count());
    return std::size_t{p->contents->cell_count()};
  };
  for (std::size_t l = 0; l <= leaf; ++l) {
    MERIDRA_TRY(from_cells[l], read_cells(from, l));
    MERIDRA_TRY(to_cells[l], read_cells(to, l));
    if (from[l].page == to[l].page && q + 1 == l) q = l;
  }
  auto child_at = [](std::span<const TreeStep> path, const std::vector<std::size_t>& counts, std::size_t l) {
    return std::min(path[l].slot, counts[l]);
  };
  if (leaf > 0) {
    MERIDRA_TRY(PageRef top, walk.read(root));
    MERIDRA_CHECK(shape.sample(*top->contents, 0, 0, from_cells[0]));
    if (q < leaf) {
      MERIDRA_TRY(PageRef parted, walk.read(from[q].page));
      const std::size_t a = child_at(from, from_cells, q), b = std::max(a, child_at(to, to_cells, q));
      MERIDRA_CHECK(shape.sample(*parted->contents, q, a, b));
    }
  }
  const double divider = index_tree ? 1.0 : 0.0;
  const std::vector<double> size = shape.subtree_sizes(divider);
  const auto n0 = static_cast<double>(from_cells[0]);
  const double total = leaf == 0 ? n0 : n0 * divider + (n0 + 1) * size[1];
  double between = 0;
  if (q == leaf) {
    between = static_cast<double>(to[leaf].slot) - static_cast<double>(from[leaf].slot);
  } else {
    // The children of the parting page wholly between the paths, with the cells that divide them.
    const auto a = static_cast<double>(child_at(from, from_cells, q));
    const auto b = static_cast<double>(child_at(to, to_cells, q));
    if (b > a) between += (b - a - 1) * size[q + 1] + (b - a) * divider;
    // Below it, what lies after `from` on its pages and before `to` on its.
    for (std::size_t l = q + 1; l <= leaf; ++l) {
      const double unit = l == leaf ? 1.0 : size[l + 1] + divider;
      const auto fn = static_cast<double>(from_cells[l]);
      between += (fn - static_cast<double>(child_at(from, from_cells, l))) * unit;
      between += static_cast<double>(child_at(to, to_cells, l)) * unit;
    }
  }
  using meridra::common::saturating_cast;
  return RangeEntries{saturating_cast<std::uint64_t>(std::max(between, 0.0)), saturating_cast<std::uint64_t>(total)};
}

EngineResult<std::uint64_t> estimate_btree_entries(Pager& pager, std::uint32_t root) {
  Walk walk{pager, {}};
  MERIDRA_CHECK(walk.visit(root, 0));
  const Tally& t = walk.tally;
  if (t.sampled_leaves == 0) return std::uint64_t{0};
  return t.leaves * t.sampled_entries / t.sampled_leaves;
}

}  // namespace quorl::core

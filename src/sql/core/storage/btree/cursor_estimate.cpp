// BTreeCursor::estimate_range: a second cursor on the same tree seeks where a range read from this
// cursor's entry would end, and the entries between are estimated from the pages on the two paths.
#include <algorithm>
#include <vector>

#include "sql/core/storage/btree/cursor.hpp"

namespace quorl::core {

EngineResult<std::optional<RangeEntries>> BTreeCursor::estimate_range(std::optional<std::span<const ValueRef>> end,
                                                                      SeekOperator op) {
  using Answer = std::optional<RangeEntries>;
  if (!is_index() || mv_cursor_ || saved_ != Saved::None || !has_record_ || depth_ < 0) return Answer{};
  MERIDRA_TRY(PageContent * top, top_contents());
  if (!top->is_leaf()) return Answer{};
  auto path_of = [](const BTreeCursor& c) {
    std::vector<TreeStep> path;
    for (int l = 0; l <= c.depth_; ++l)
      path.push_back(TreeStep{c.stack_[l].page->id, static_cast<std::size_t>(std::max(c.stack_[l].idx, 0))});
    return path;
  };
  const std::vector<TreeStep> here = path_of(*this);
  const bool forward = op == SeekOperator::GE || op == SeekOperator::GT;
  BTreeCursor other(pager_, root_page_, key_info_, collations_);
  bool on = false;
  if (end) {
    MERIDRA_TRY(on, other.seek(*end, op));
  }
  // The other cursor comes to a leaf entry: `past` when the range ends just after it, `inside` when the
  // entry itself is the range's first (going backwards).
  bool past = false, inside = false;
  bool interior = false;
  if (on) {
    MERIDRA_TRY(PageContent * pc, other.top_contents());
    interior = !pc->is_leaf();
  }
  if (forward && (!on || interior)) {
    // The range runs to the tree's end, or ends at an interior entry: it ends just after the leaf entry
    // before.
    MERIDRA_TRY(on, on ? other.prev() : other.last());
    past = true;
  } else if (!forward && (!on || interior)) {
    // The range runs back to the tree's start, or ends at an interior entry: the leaf entry after it is
    // the range's first.
    MERIDRA_TRY(on, on ? other.next() : other.rewind());
    inside = true;
  }
  if (!on) return Answer{RangeEntries{0, 0}};
  MERIDRA_TRY(PageContent * there, other.top_contents());
  if (!there->is_leaf()) return Answer{};
  std::vector<TreeStep> bound = path_of(other);
  if (past) ++bound.back().slot;
  auto between = forward ? estimate_entries_between(*pager_, root_page_, here, bound, true)
                         : estimate_entries_between(*pager_, root_page_, bound, here, true);
  MERIDRA_TRY(RangeEntries r, std::move(between));
  // Going backwards the count runs from the bound to this entry, this entry left out: it stands for the
  // range when the bound lies outside it, and lacks this entry when the bound is the range's first.
  if (!forward && inside) ++r.between;
  return Answer{r};
}

}  // namespace quorl::core

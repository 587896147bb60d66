/*
 * Moves runs of cells between a balancing working set and a page. A cell names its buffer by
 * index, not by pointer, so the buffer list can grow without breaking cells already gathered.
 * Freeing goes by a cell's recorded origin, inserting by its bytes, and both stop at the first
 * error.
 */
#include "sql/core/storage/btree/cell_array.hpp"

#include "common/trace.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

void CellArray::push_owned(std::vector<std::uint8_t> bytes, std::size_t at) {
  // Taken before the move, which leaves `bytes` without its contents.
  const auto length = static_cast<std::uint32_t>(bytes.size());
  buffers.push_back(std::move(bytes));
  cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(at),
               Cell{static_cast<std::uint32_t>(buffers.size() - 1), 0, length, std::nullopt});
}

EngineResult<std::size_t> page_free_array(PageContent& pc, std::uint8_t sibling, std::size_t first, std::size_t count,
                                          const CellArray& array, std::size_t u) {
  QUORL_TRACE_EVENT(debug, "quorl_core::storage::btree", "page_free_array");
  // Neighbouring cells usually lie next to each other on the page; merging their ranges first frees
  // each run with one pass over the freeblock chain.
  constexpr std::size_t kSlots = 10;
  std::array<std::pair<std::size_t, std::size_t>, kSlots> pending{};
  std::size_t used = 0;
  std::size_t freed = 0;
  auto flush = [&]() -> EngineStatus {
    for (std::size_t j = 0; j < used; ++j) {
      MERIDRA_CHECK(free_cell_range(pc, pending[j].first, pending[j].second - pending[j].first, u));
    }
    used = 0;
    return Unit{};
  };
  for (std::size_t i = first; i < first + count; ++i) {
    const CellArray::Cell& c = array.cells[i];
    // Cells without an origin hold no space on this page, and those of other siblings are not its
    // to free.
    if (!c.origin || c.origin->sibling != sibling) continue;
    MERIDRA_INVARIANT(c.length > 0, "cell size should be greater than 0");
    const std::size_t start = c.origin->offset;
    const std::size_t end = start + c.length;
    ++freed;
    bool merged = false;
    for (std::size_t j = 0; j < used && !merged; ++j) {
      // With 100..120 pending, a cell at 80..100 turns it into 80..120, freed as one run of 40
      // bytes.
      if (end == pending[j].first) {
        pending[j].first = start;
        merged = true;
      } else if (start == pending[j].second) {
        pending[j].second = end;
        merged = true;
      }
    }
    if (merged) continue;
    // A full list is freed early, which resets `used` and makes room for this range.
    if (used == kSlots) MERIDRA_CHECK(flush());
    pending[used++] = {start, end};
  }
  MERIDRA_CHECK(flush());
  // Checked first because the subtraction below would otherwise wrap around.
  if (freed > pc.cell_count())
    return Err{EngineError::corrupt("page_free_array: more cells freed than the page holds")};
  pc.write_u16(3, static_cast<std::uint16_t>(pc.cell_count() - freed));
  return freed;
}

EngineStatus page_insert_array(PageContent& pc, std::size_t first, std::size_t count, const CellArray& array,
                               std::size_t position, std::size_t u) {
  QUORL_TRACE_EVENT(debug, "quorl_core::storage::btree", "page_insert_array");
  // Ascending order makes position + k the right slot, since the k cells before it are already in.
  for (std::size_t k = 0; k < count; ++k) MERIDRA_CHECK(insert_into_cell(pc, position + k, array.bytes(first + k), u));
  return Unit{};
}

}  // namespace quorl::core

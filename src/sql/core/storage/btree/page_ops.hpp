// Cell-level edits of a b-tree page and the building of cells with their overflow chains.
// Pages are addressed as logical cell lists: the cells on the page merged with the overflow cells
// that an insert could not place, each at its index.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sql/core/storage/btree/cell_helpers.hpp"
#include "sql/core/storage/pager/pager.hpp"

namespace quorl::core {

// The first byte of the cell content area (a stored 0 means 65536).
std::size_t content_area_start(const PageContent& pc);
// Free bytes on the page: the gap, the freeblocks and the fragments. Corrupt on a damaged chain.
EngineResult<std::size_t> compute_free_space(const PageContent& pc, std::size_t usable_space);
// Returns [o, o + len) to the page's free space, merging it with neighbouring freeblocks and
// fragments, or widening the gap when it starts the content area.
EngineStatus free_cell_range(PageContent& pc, std::size_t o, std::size_t len, std::size_t usable_space);
// Inserts the cell as logical cell `index`, in a freeblock that fits or else in the gap; when it
// does not fit it becomes an overflow cell.
EngineStatus insert_into_cell(PageContent& pc, std::size_t index, std::span<const std::uint8_t> cell,
                              std::size_t usable_space);
// Removes physical cell `index`, freeing its bytes (the page must hold no overflow cells).
EngineStatus drop_cell(PageContent& pc, std::size_t index, std::size_t usable_space);
// Moves every cell to the end of the page so that all free space is one gap.
EngineStatus defragment_page(PageContent& pc, std::size_t usable_space);
// The logical cells of a page, copied.
EngineResult<std::vector<CellBytes>> logical_cells(const PageContent& pc, std::size_t usable_space);
// Builds the cell of a payload, writing the part that does not stay local into new overflow pages.
EngineResult<CellBytes> fill_cell_payload(Pager& pager, PageType type, std::optional<std::int64_t> rowid,
                                          std::span<const std::uint8_t> payload);
// Where a cell's payload continues, when it overflows.
struct OverflowInfo {
  std::uint32_t first_page;
  std::uint64_t payload_size;
  std::size_t local;
};
EngineResult<std::optional<OverflowInfo>> cell_overflow(PageType type, const CellBytes& cell, std::size_t usable_space);
// The cell resized to the length the format gives it (trailing bytes dropped, at least 4 bytes).
EngineResult<CellBytes> normalize_cell(PageType type, CellBytes cell, std::size_t usable_space);
// Frees an overflow chain of a payload of `payload_size` bytes. Page numbers are checked against the
// database and the walk is bounded by the pages the payload can need, so a cycle cannot loop.
EngineStatus clear_overflow_pages(Pager& pager, std::uint32_t first, std::uint64_t payload_size, std::size_t local);
// Reads the whole payload: the local bytes followed by the overflow chain, with the same checks.
EngineStatus read_overflow_payload(Pager& pager, std::span<const std::uint8_t> local, std::uint32_t first,
                                   std::uint64_t payload_size, std::vector<std::uint8_t>& out);

}  // namespace quorl::core

// The working set of balancing: every cell of the sibling pages (and the dividers between them) in key
// order, each referring to bytes in a copy of its page or in a buffer of its own, and the page-level
// operations that free or insert a run of those cells. Thread-safety: one statement's thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sql/core/storage/btree/page_ops.hpp"

namespace quorl::core {

struct CellArray {
  struct Origin {
    std::uint16_t offset;  // where the cell lies on its sibling page
    std::uint8_t sibling;
  };
  struct Cell {
    std::uint32_t buffer;
    std::uint32_t offset;
    std::uint32_t length;
    std::optional<Origin> origin;  // absent for overflow cells and dividers taken from the parent
  };

  std::vector<std::vector<std::uint8_t>> buffers;
  std::vector<Cell> cells;
  // Cumulative cell counts: index in `cells` one past the last cell of sibling i.
  std::array<std::uint16_t, 5> number_of_cells_per_page{};

  std::span<const std::uint8_t> bytes(std::size_t i) const {
    const Cell& c = cells[i];
    return std::span<const std::uint8_t>(buffers[c.buffer]).subspan(c.offset, c.length);
  }
  // Adds a cell held in a buffer of its own.
  void push_owned(std::vector<std::uint8_t> bytes, std::size_t at);
};

// Frees from the page every cell of cells[first, first + count) that lies on sibling `sibling`, adjacent
// ranges merged before they are freed; lowers the cell count by the number freed and returns it. The
// pointer array is left for the caller to compact.
EngineResult<std::size_t> page_free_array(PageContent& pc, std::uint8_t sibling, std::size_t first, std::size_t count,
                                          const CellArray& cells, std::size_t usable_space);
// Inserts cells[first, first + count) as cells position, position + 1, ... of the page.
EngineStatus page_insert_array(PageContent& pc, std::size_t first, std::size_t count, const CellArray& cells,
                               std::size_t position, std::size_t usable_space);

}  // namespace quorl::core

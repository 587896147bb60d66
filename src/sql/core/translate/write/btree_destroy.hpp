// Freeing the b-trees of a dropped table or index. With auto-vacuum, freeing a root moves the largest
// root of the database into the freed page: the trees go largest root first (so none of them is moved
// before it is freed), and after each the schema rows that named the moved root are rewritten to name the
// freed page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// Emits the refusal of the drop while another statement of the connection reads a tree whose root is in
// `roots` (database `db`), or one that freeing them moves. A drop emits it before its first write, so a
// refused drop changes nothing.
void emit_require_trees_freeable(vdbe::ProgramBuilder& b, std::size_t db, std::vector<std::uint64_t> roots);

// Emits the freeing of every b-tree whose root is in `roots` (database `db`).
void emit_destroy_btrees(vdbe::ProgramBuilder& b, const Schema& schema, std::size_t db,
                         std::vector<std::uint64_t> roots);

}  // namespace quorl::core

// The instruction for each comparison of a seek: the seek that positions the cursor at the start key, and
// the test that ends the range at the end key, on an index record or on the rowid.
#pragma once

#include <cstddef>
#include <optional>

#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// SeekGE/GT/LE/LT on the cursor with the key in registers start..start+n-1; `target` when nothing is found.
vdbe::Insn seek_insn(SeekKeyOperator op, bool is_index, std::size_t cursor, std::size_t start, std::size_t n,
                     BranchOffset target);

// IdxGE/GT/LE/LT: jumps to `target` when the index record at the cursor compares so against the key.
vdbe::Insn idx_end_insn(SeekKeyOperator op, std::size_t cursor, std::size_t start, std::size_t n, BranchOffset target);

// Ge/Gt/Le/Lt of two registers: jumps to `target` when lhs compares so against rhs.
vdbe::Insn rowid_end_insn(SeekKeyOperator op, std::size_t lhs, std::size_t rhs, BranchOffset target,
                          vdbe::CmpInsFlags flags, std::optional<Collation> coll);

}  // namespace quorl::core

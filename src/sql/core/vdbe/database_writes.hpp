// Which database an instruction changes: the file of main, of the temporary database or of an attached
// one. The builder decides from it which lock of main a program takes; a failed statement, whether it
// wrote at all.
#pragma once

#include <cstddef>
#include <optional>

#include "sql/core/vdbe/program.hpp"

namespace quorl::core::vdbe {

// The database whose file the instruction changes (a b-tree opened for writing, created or destroyed, its
// schema or its header), if it changes one; virtual-table changes name main.
std::optional<std::size_t> written_database(const Insn& i);

}  // namespace quorl::core::vdbe

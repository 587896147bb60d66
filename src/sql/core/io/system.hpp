// The operating system's clock and random source, as every I/O back end offers them.
#pragma once

#include <cstdint>

#include "sql/core/io/io.hpp"

namespace quorl::core {

WallClock system_wall_clock();
// The operating system's id of this process: it changes in a child made by fork, which inherits the
// parent's memory but none of its file locks.
std::uint64_t system_process_id();
// A random 64-bit value; an error when the source fails.
EngineResult<std::uint64_t> system_random_u64();

}  // namespace quorl::core

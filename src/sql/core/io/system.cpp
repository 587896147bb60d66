#include "sql/core/io/system.hpp"

#include <chrono>
#include <random>
#include <string>

namespace quorl::core {

WallClock system_wall_clock() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(now);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - secs);
  return {static_cast<std::int64_t>(secs.count()), static_cast<std::uint32_t>(micros.count())};
}

EngineResult<std::uint64_t> system_random_u64() {
  // A failing random source is reported to the caller instead of ending the process.
  try {
    std::random_device rd;
    std::uint64_t v = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    return v;
  } catch (const std::exception& e) {
    return meridra::common::Err{EngineError::internal(std::string("random source failed: ") + e.what())};
  }
}

}  // namespace quorl::core

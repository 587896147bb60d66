#include "sql/core/io/system.hpp"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "common/os_random.hpp"

namespace quorl::core {

WallClock system_wall_clock() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(now);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - secs);
  return {static_cast<std::int64_t>(secs.count()), static_cast<std::uint32_t>(micros.count())};
}

namespace {

std::atomic<std::uint64_t> process_id{0};

void note_process_id() { process_id.store(static_cast<std::uint64_t>(::getpid()), std::memory_order_relaxed); }

}  // namespace

// Asked for at every write and lock of a shared file, so it is kept rather than asked of the system: a
// child made by fork notes its own before fork returns in it.
std::uint64_t system_process_id() {
  static const bool noted = [] {
    note_process_id();
    ::pthread_atfork(nullptr, nullptr, &note_process_id);
    return true;
  }();
  (void)noted;
  return process_id.load(std::memory_order_relaxed);
}

EngineResult<std::uint64_t> system_random_u64() {
  // Straight from the operating system's source: a random_device would be built (and its source probed)
  // on every call, which every database open and checkpoint pays for its log salts.
  std::uint8_t bytes[8];
  if (!meridra::common::fill_os_random(bytes)) {
    return meridra::common::Err{EngineError::internal("random source failed")};
  }
  std::uint64_t v = 0;
  for (std::uint8_t b : bytes) v = (v << 8) | b;
  return v;
}

}  // namespace quorl::core

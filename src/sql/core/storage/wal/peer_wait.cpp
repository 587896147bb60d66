/*
 * Fixes a deadline at construction; pause() never checks it, so callers must ask expired() between
 * pauses.
 */
#include "sql/core/storage/wal/peer_wait.hpp"

#include <algorithm>
#include <thread>

namespace quorl::core {

PeerWait::PeerWait(std::chrono::steady_clock::duration limit) : deadline_(std::chrono::steady_clock::now() + limit) {}

bool PeerWait::expired() const { return std::chrono::steady_clock::now() >= deadline_; }

void PeerWait::pause() {
  if (pauses_++ < kYields) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(sleep_);
  // Sleeps run 20, 40, 80 up to 1280 microseconds, then stay at 2000.
  sleep_ = std::min(sleep_ * 2, std::chrono::microseconds(kLongestSleep));
}

}  // namespace quorl::core

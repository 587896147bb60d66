// StampCheck: whether the stamped EPSG code of a CRS value that never changes counts as its code
// (crs::stamp_holds), looked up once and kept with the value.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace meridra::python {

// Any thread: two that look at once find the same answer.
class StampCheck {
 public:
  StampCheck() = default;
  StampCheck(const StampCheck& other) noexcept : state_(other.state_.load()) {}
  StampCheck& operator=(const StampCheck& other) noexcept {
    state_.store(other.state_.load());
    return *this;
  }

  // None until it is known.
  std::optional<bool> known() const noexcept {
    const std::uint8_t s = state_.load(std::memory_order_acquire);
    if (s == kUnknown) return std::nullopt;
    return s == kHolds;
  }
  void keep(bool holds) noexcept { state_.store(holds ? kHolds : kFails, std::memory_order_release); }

 private:
  static constexpr std::uint8_t kUnknown = 0, kHolds = 1, kFails = 2;
  std::atomic<std::uint8_t> state_{kUnknown};
};

}  // namespace meridra::python

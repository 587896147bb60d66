// A seeded random source for the SQL generators. The draws are made from the raw 64-bit output of
// mt19937_64 (whose sequence the C++ standard fixes), never through the library's distributions, so that
// a seed names the same case on every compiler and platform.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace quorl::metamorphic {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : engine_(seed) {}

  std::uint64_t next() { return engine_(); }
  // A number in [0, n). requires: n > 0
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  int below(int n) { return static_cast<int>(below(static_cast<std::uint64_t>(n))); }
  // True with probability num/den.
  bool chance(int num, int den) { return below(den) < num; }
  // A number in [lo, hi].
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(hi - lo) + 1));
  }
  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[below(static_cast<std::uint64_t>(items.size()))];
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace quorl::metamorphic

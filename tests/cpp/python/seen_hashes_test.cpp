// The table of hashes given once against a plain set with a queue of their order: the same answers over
// long runs of notes, with hashes crowded onto a few home slots (runs that wrap round the table's end and
// are cut by the oldest leaving), and 0, which the table keeps as 1.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <unordered_set>

#include <gtest/gtest.h>

#include "python/seen_hashes.hpp"

namespace meridra::python {
namespace {

template <std::size_t kSeen>
class PlainSeen {
 public:
  bool contains(std::size_t hash) const { return set_.contains(hash == 0 ? 1 : hash); }
  void note(std::size_t hash) {
    hash = hash == 0 ? 1 : hash;
    if (order_.size() == kSeen) {
      set_.erase(order_.front());
      order_.pop_front();
    }
    set_.insert(hash);
    order_.push_back(hash);
  }

 private:
  std::unordered_set<std::size_t> set_;
  std::deque<std::size_t> order_;
};

template <std::size_t kSeen>
void same_as_plain(std::uint32_t seed, std::size_t homes, std::size_t spread) {
  std::mt19937_64 rng(seed);
  SeenHashes<kSeen> table;
  PlainSeen<kSeen> plain;
  for (int step = 0; step < 20000; ++step) {
    // A home slot among a few, the last slots of the table among them, with high bits that tell the
    // hashes apart (or not: a hash given again).
    const std::size_t home = (rng() % homes) * 37 + 100;
    const std::size_t hash = step % 97 == 0 ? 0 : ((rng() % spread) << 12) + home;
    const bool seen = plain.contains(hash);
    ASSERT_EQ(table.contains(hash), seen) << "step " << step << " hash " << hash;
    if (!seen) {
      table.note(hash);
      plain.note(hash);
    }
  }
}

TEST(SeenHashes, AnswersAsAPlainSetWithItsOrder) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    same_as_plain<64>(seed, 1, 200);    // one run of every hash, round the table's end
    same_as_plain<64>(seed, 3, 100);    // runs that meet
    same_as_plain<64>(seed, 40, 3000);  // spread, few given again
    same_as_plain<5>(seed, 2, 12);      // a small table, most hashes given again
  }
}

}  // namespace
}  // namespace meridra::python

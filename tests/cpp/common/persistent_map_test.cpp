// A persistent map answers as a std::map of the same changes does, and every copy taken on the way keeps
// answering as the std::map did when the copy was taken: random sets, updates and erases over a small key
// space (so that keys come back after they were erased), with a snapshot kept every few steps and all of
// them compared again at the end; iterators made by find walk on in key order from their key.
#include "common/persistent_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace meridra::common {
namespace {

using Plain = std::map<std::string, int>;

void expect_same(const PersistentMap<int>& map, const Plain& plain, const std::string& where) {
  SCOPED_TRACE(where);
  ASSERT_EQ(map.size(), plain.size());
  // Walked in ascending byte order, as std::map orders its keys.
  std::vector<std::pair<std::string, int>> walked;
  for (const auto& [key, value] : map) walked.emplace_back(key, value);
  const std::vector<std::pair<std::string, int>> ordered(plain.begin(), plain.end());
  ASSERT_EQ(walked, ordered);
  for (int k = 0; k < 64; ++k) {
    const std::string key = "k" + std::to_string(k);
    const auto it = plain.find(key);
    ASSERT_EQ(map.contains(key), it != plain.end()) << key;
    if (it == plain.end()) {
      EXPECT_EQ(map.get(key), nullptr);
      EXPECT_EQ(map.find(key), map.end());
      EXPECT_THROW((void)map.at(key), std::out_of_range);
      continue;
    }
    EXPECT_EQ(map.at(key), it->second);
    // From a found key the walk goes on through the rest in order.
    auto found = map.find(key);
    for (auto expected = it; expected != plain.end(); ++expected, ++found) {
      ASSERT_NE(found, map.end());
      EXPECT_EQ(found->first, expected->first);
      EXPECT_EQ(found->second, expected->second);
    }
    EXPECT_EQ(found, map.end());
  }
}

TEST(PersistentMap, AnswersAsAPlainMapAndEveryCopyKeepsItsState) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    PersistentMap<int> map;
    Plain plain;
    std::vector<std::pair<PersistentMap<int>, Plain>> snapshots;
    for (int step = 0; step < 3000; ++step) {
      const std::string key = "k" + std::to_string(random() % 64);
      switch (random() % 4) {
        case 0:
        case 1: {
          const int value = static_cast<int>(random() % 1000);
          map.set(key, value);
          plain[key] = value;
          break;
        }
        case 2:
          map.update(key, [](int& v) { v += 7; });
          plain[key] += 7;
          break;
        default:
          EXPECT_EQ(map.erase(key), plain.erase(key));
          break;
      }
      if (step % 97 == 0) snapshots.emplace_back(map, plain);
      if (step % 251 == 0) {
        const std::size_t removed = erase_if(map, [](const auto& entry) { return entry.second % 5 == 0; });
        EXPECT_EQ(removed, std::erase_if(plain, [](const auto& entry) { return entry.second % 5 == 0; }));
      }
    }
    expect_same(map, plain, "seed " + std::to_string(seed) + ", at the end");
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
      expect_same(snapshots[i].first, snapshots[i].second,
                  "seed " + std::to_string(seed) + ", copy " + std::to_string(i));
    }
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.begin(), map.end());
    expect_same(snapshots.back().first, snapshots.back().second, "the last copy after the map was cleared");
  }
}

}  // namespace
}  // namespace meridra::common

// The estimate of a range of an index from the paths to its two ends (BTreeCursor::estimate_range), against
// the entries counted: an index of 20,000 integer keys inserted in a scattered order on 512-byte pages, three
// levels deep, so that ranges part at every level and some end on interior entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/types/value.hpp"
#include "test_tree.hpp"

namespace quorl::core {
namespace {

constexpr std::int64_t kKeys = 20000;

struct Case {
  std::int64_t lo, hi;  // the range lo <= k < hi; -1 for no bound on that side
  bool backwards;
};

TEST(IndexRangeEstimate, EstimatesTheEntriesBetweenTheRangesEndsWithinAQuarter) {
  Tree t(512, true);
  BTreeCursor c(t.pager, t.root, IndexKeyInfo{{}, 2, true}, {Collation::Binary});
  for (std::int64_t i = 0; i < kKeys; ++i) {
    const std::int64_t k = i * 7919 % kKeys;
    std::vector<Value> values{Value::integer(k), Value::integer(i)};
    auto rec = ImmutableRecord::from_values(values);
    ASSERT_TRUE(c.insert(&rec).ok()) << i;
  }
  ASSERT_GE(c.depth(), 2);  // a root, interior pages, leaves
  const Case cases[] = {{0, 100, false},     {5000, 5040, false},   {1234, 2034, false}, {3000, 3800, false},
                        {9000, 10000, false}, {100, 6100, false},   {19000, -1, false},  {7000, -1, false},
                        {0, -1, false},       {11111, 11311, true}, {2000, 2900, true},  {-1, 700, true},
                        {-1, 15000, true},    {400, 4400, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.lo << ".." << k.hi << (k.backwards ? " backwards" : ""));
    const std::int64_t first = k.backwards ? (k.hi < 0 ? kKeys : k.hi) : (k.lo < 0 ? 0 : k.lo);
    const std::int64_t exact = (k.hi < 0 ? kKeys : k.hi) - (k.lo < 0 ? 0 : k.lo);
    // The cursor on the range's first entry, as a seek puts it; the end as the loop's end test has it:
    // k >= hi stops a forward walk (GE), k < lo a backward one (LT, equal entries inside).
    std::vector<ValueRef> start{ValueRef::integer(first)};
    ASSERT_TRUE(*c.seek(std::span<const ValueRef>(start), k.backwards ? SeekOperator::LT : SeekOperator::GE));
    std::vector<ValueRef> end{ValueRef::integer(k.backwards ? k.lo : k.hi)};
    std::optional<std::span<const ValueRef>> bound;
    if ((k.backwards ? k.lo : k.hi) >= 0) bound = std::span<const ValueRef>(end);
    auto r = c.estimate_range(bound, k.backwards ? SeekOperator::LT : SeekOperator::GE);
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    ASSERT_TRUE(r->has_value());
    const auto between = static_cast<double>((*r)->between), total = static_cast<double>((*r)->total);
    EXPECT_NEAR(between, static_cast<double>(exact), 0.25 * static_cast<double>(exact) + 8);
    EXPECT_NEAR(total, static_cast<double>(kKeys), 0.25 * kKeys);
    // The cursor stands where it stood.
    EXPECT_EQ((*c.record())->get(0).as_integer(), k.backwards ? first - 1 : first);
  }
}

}  // namespace
}  // namespace quorl::core

#include "sql/core/json/cache.hpp"

#include "common/invariant.hpp"
#include "json_test_util.hpp"

namespace quorl::core {
namespace {

using json_test::text_of;

Value doc(int i) { return Value::text("[" + std::to_string(i) + "]"); }

TEST(JsonCache, LeastRecentlyUsedIsReplaced) {
  JsonCache cache;
  EXPECT_FALSE(cache.created());
  for (int i = 1; i <= 4; ++i) ASSERT_TRUE(cache.get_or_convert(doc(i)).ok());
  EXPECT_TRUE(cache.created());
  // A hit refreshes 1, so 5 replaces 2.
  const JsonCache::Document one = cache.lookup(doc(1));
  ASSERT_TRUE(one);
  ASSERT_TRUE(cache.get_or_convert(doc(5)).ok());
  EXPECT_TRUE(cache.lookup(doc(1)));
  EXPECT_FALSE(cache.lookup(doc(2)));
  EXPECT_TRUE(cache.lookup(doc(3)));
  EXPECT_TRUE(cache.lookup(doc(5)));
  // Five in turn: the first is gone.
  JsonCache fresh;
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(fresh.get_or_convert(doc(i)).ok());
  EXPECT_FALSE(fresh.lookup(doc(1)));
}

TEST(JsonCache, KeysCompareAsValues) {
  JsonCache cache;
  auto from_int = cache.get_or_convert(Value::integer(1));
  ASSERT_TRUE(from_int.ok());
  // The float 1.0 hits the integer's entry.
  EXPECT_EQ(text_of(**cache.get_or_convert(Value::real(1.0))), "1");
  // Plain and JSON text with the same bytes are one key; a blob with those bytes is another.
  ASSERT_TRUE(cache.get_or_convert(Value::text("[2]")).ok());
  EXPECT_TRUE(cache.lookup(Value::text("[2]", TextSubtype::Json)));
  EXPECT_FALSE(cache.lookup(Value::blob({'[', '2', ']'})));
  EXPECT_EQ(text_of(**cache.get_or_convert(Value::null())), "null");
}

TEST(JsonCache, FailuresAreNotStoredAndEntriesAreShared) {
  JsonCache cache;
  for (int round = 0; round < 2; ++round) {
    auto r = cache.get_or_convert(Value::text("{"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "malformed JSON");
  }
  EXPECT_FALSE(cache.lookup(Value::text("{")));
  // A document handed out stays valid after its entry is replaced.
  auto first = cache.get_or_convert(doc(1));
  for (int i = 2; i <= 6; ++i) ASSERT_TRUE(cache.get_or_convert(doc(i)).ok());
  EXPECT_FALSE(cache.lookup(doc(1)));
  EXPECT_EQ(text_of(**first), "[1]");
}

TEST(JsonCache, ClearForgetsEntries) {
  JsonCache never_used;
  never_used.clear();
  EXPECT_FALSE(never_used.created());
  JsonCache cache;
  ASSERT_TRUE(cache.get_or_convert(doc(1)).ok());
  cache.clear();
  EXPECT_FALSE(cache.lookup(doc(1)));
  ASSERT_TRUE(cache.get_or_convert(doc(2)).ok());
  EXPECT_TRUE(cache.lookup(doc(2)));
}

}  // namespace
}  // namespace quorl::core

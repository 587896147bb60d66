/*
 * Feeds rows of table name, index name and stat text from a fake source to load_stat1_rows and
 * checks which of them reach the schema's statistics, including when a step fails.
 */
#include "sql/core/schema/stat1_loader.hpp"

#include <gtest/gtest.h>

#include "fake_rows.hpp"

namespace quorl::core {
namespace {

using testing::FakeRows;
using testing::text;

TEST(Stat1Loader, ReadsTextRowsAndSkipsOthers) {
  FakeRows rows({
      {text("t"), text("i"), text("100 10 1")},
      {text("t"), Value::null(), text("250")},
      {Value::integer(1), text("i"), text("5 5")},
      {text("u"), text("j"), Value::integer(3)},
      {text("u"), Value::blob({1}), text("7 1")},
  });
  Schema schema;
  ASSERT_TRUE(load_stat1_rows(&rows, schema).ok());
  // The row with the null index name carries only a table count, and its 250 replaces the 100 read
  // earlier.
  EXPECT_EQ(schema.statistics().at("t").row_count, 250);
  EXPECT_EQ(*stat1_lookup(schema.statistics(), "t", "i"), (std::vector<std::int64_t>{10, 1}));
  // A blob index name counts as no index, so "7 1" sets just the row count.
  EXPECT_EQ(schema.statistics().at("u").row_count, 7);
  EXPECT_TRUE(schema.statistics().at("u").index_stats.empty());
  EXPECT_EQ(schema.statistics().size(), 2u);
  EXPECT_EQ(rows.io_runs_, 6);
  EXPECT_TRUE(load_stat1_rows(nullptr, schema).ok());
}

TEST(Stat1Loader, StepFailureIsTheError) {
  FakeRows rows({{text("t"), text("i"), text("1")}});
  rows.fail_at_step_ = 3;
  Schema schema;
  auto st = load_stat1_rows(&rows, schema);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().to_string(), "Internal error: step failed");
  EXPECT_EQ(schema.statistics().at("t").row_count, 1);  // rows read before the failure stay
}

}  // namespace
}  // namespace quorl::core

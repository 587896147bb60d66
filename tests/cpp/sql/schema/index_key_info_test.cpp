// The key description an index tree is opened with, derived from the index definition.
#include <gtest/gtest.h>

#include <string>

#include "sql/core/schema/index.hpp"

namespace quorl::core {
namespace {

TEST(IndexKeyInfo, FromIndexDefinition) {
  Index index;
  for (int i = 0; i < 70; ++i)
    index.columns.push_back(IndexColumn{"c" + std::to_string(i), SortOrder::Desc, 0, {}, {}});
  auto info = index_key_info(index);
  EXPECT_EQ(info.descending, std::vector<bool>(70, true));  // every column keeps its direction, the 65th too
  EXPECT_EQ(info.column_count, 71u);
  index.has_rowid = false;
  EXPECT_EQ(index_key_info(index).column_count, 70u);
}

}  // namespace
}  // namespace quorl::core

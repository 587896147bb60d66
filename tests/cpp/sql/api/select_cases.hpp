// Tables of SELECTs through the API, each with the rows it must give (as query_text writes them).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.hpp"

namespace quorl::testing {

struct SelectCase {
  std::string sql;  // what follows SELECT
  const char* want;
};

inline void expect_selects(Connection& c, const std::vector<SelectCase>& cases) {
  for (const SelectCase& k : cases) EXPECT_EQ(query_text(c, "SELECT " + k.sql), k.want) << k.sql;
}

}  // namespace quorl::testing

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

// The first value of the first row of `sql`, with `bound` as parameter ?1 when given; a failure, or no
// row, is the text "error: " and what went wrong.
inline core::Value first_value(Connection& c, const std::string& sql, const core::Value* bound = nullptr) {
  auto s = c.prepare(sql);
  if (!s.ok()) return core::Value::text("error: " + s.error().to_string());
  if (bound) (*s)->bind_at(1, *bound);
  for (;;) {
    auto r = (*s)->step();
    if (!r.ok()) return core::Value::text("error: " + r.error().to_string());
    if (*r == StepResult::IO) {
      if (auto io = (*s)->run_once(); !io.ok()) return core::Value::text("error: " + io.error().to_string());
      continue;
    }
    if (*r != StepResult::Row) return core::Value::text("error: no row");
    return (*s)->row_value(0);
  }
}

}  // namespace quorl::testing

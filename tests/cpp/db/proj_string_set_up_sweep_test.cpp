// Every current projected CRS of the dataset, written as a PROJ string and read back, is accepted for use
// (or refused, with the same message) with the reader's set-up of its projection standing in for the check
// as with the full check, which compiles the projection's step; and the set-up stands in for most.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "../crs/factory/set_up_against_full_check.hpp"
#include "crs/proj_string_writer.hpp"
#include "db/crs_by_code.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"

namespace meridra::db {
namespace {

using testing::embedded;

TEST(ProjStringSetUpSweep, EveryProjectedCrsAnswersAsTheFullCheck) {
  auto rows = embedded().query(
      "SELECT code FROM projected_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code");
  ASSERT_TRUE(rows.ok());
  crs::testing::SetUpTally tally;
  int written = 0;
  for (const SqlRow& row : *rows) {
    const std::string code = column_text(row, 0).value_or("");
    auto crs = crs_record_by_code(embedded(), "EPSG", code);
    if (!crs.ok()) continue;
    auto text = crs::to_proj_string(*crs);
    if (!text.ok()) continue;
    ++written;
    crs::testing::compare_with_full_check(*text, tally);
  }
  std::cout << written << " PROJ strings: the set-up stood in for " << tally.answered << ", the step was compiled for "
            << tally.compiled << ", " << tally.refused << " refused\n";
  EXPECT_GT(written, 5300);
  EXPECT_EQ(tally.answered + tally.compiled, written);
  EXPECT_GT(tally.answered, 3000);
}

}  // namespace
}  // namespace meridra::db

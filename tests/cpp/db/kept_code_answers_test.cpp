// What a handle keeps of crs_is_current and datum_code for the image gives what the look-ups give when
// asked afresh: over every geodetic and projected CRS of the dataset (deprecated ones among them), a few
// vertical and compound CRSs, codes the dataset lacks and texts that are no code, each asked twice (the
// second answer is the kept one) and by a second handle that shares what the first kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/crs_database.hpp"
#include "db/crs_lookups.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"

namespace meridra::db {
namespace {

struct CodeRow {
  std::string code;
  bool deprecated = false;
};

std::vector<CodeRow> codes_of(const std::string& table) {
  std::vector<CodeRow> out;
  for (const SqlRow& row : testing::embedded_rows("SELECT code, deprecated FROM " + table +
                                                  " WHERE auth_name = 'EPSG'")) {
    out.push_back({column_text(row, 0).value_or(""), column_number(row, 1).value_or(0) != 0});
  }
  return out;
}

TEST(KeptCodeAnswers, EveryCodeIsAnsweredAsTheLookUpsAnswerIt) {
  auto second = CrsDatabase::open();
  ASSERT_TRUE(second.ok());
  std::vector<CodeRow> rows = codes_of("geodetic_crs");
  const std::size_t geodetic = rows.size();
  for (CodeRow& row : codes_of("projected_crs")) rows.push_back(std::move(row));
  ASSERT_GT(geodetic, 1000u);
  ASSERT_GT(rows.size() - geodetic, 4000u);
  std::size_t deprecated = 0;
  for (const CodeRow& row : rows) {
    deprecated += row.deprecated;
    // The truth of the table itself, asked afresh and from the keep, by both handles.
    for (CrsDatabase* db : {&testing::embedded(), &testing::embedded(), second->get()}) {
      ASSERT_EQ(db->crs_is_current(row.code), !row.deprecated) << row.code;
    }
    const engine::OpResult<std::optional<std::string>> datum = query_datum_code_of_crs(testing::embedded(), row.code);
    ASSERT_TRUE(datum.ok()) << row.code;
    for (CrsDatabase* db : {&testing::embedded(), &testing::embedded(), second->get()}) {
      ASSERT_EQ(db->datum_code(row.code), *datum) << row.code;
    }
  }
  EXPECT_GT(deprecated, 100u);
}

TEST(KeptCodeAnswers, CodesOfNoGeodeticOrProjectedCrsAreAnsweredAsTheLookUpsAnswerThem) {
  // A vertical and a compound CRS, codes the dataset lacks, and texts that are no code.
  for (const std::string code : {"5703", "9528", "0", "99999999", "", "a b", "4326'"}) {
    const engine::OpResult<bool> current = query_crs_is_current(testing::embedded(), code);
    ASSERT_TRUE(current.ok()) << code;
    EXPECT_TRUE(*current) << code;
    const engine::OpResult<std::optional<std::string>> datum = query_datum_code_of_crs(testing::embedded(), code);
    const std::optional<std::string> plain = datum.ok() ? *datum : std::nullopt;
    EXPECT_EQ(plain, std::nullopt) << code;
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(testing::embedded().crs_is_current(code)) << code;
      EXPECT_EQ(testing::embedded().datum_code(code), plain) << code;
    }
  }
}

}  // namespace
}  // namespace meridra::db

// Reading result columns, the token checks that guard every code placed into SQL, and the code predicate.
#include "db/sql_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "db/allowed_authorities.hpp"

namespace meridra::db {
namespace {

namespace sv = strellum::sql_value;

TEST(SqlRows, ColumnsReadAsTextOrNumber) {
  // Six columns, one per value kind, at indexes 0 to 5; the loops below also read index 6, one
  // past the end.
  const SqlRow row = {{sv::Text{"EPSG"}}, {sv::I64{-5}}, {sv::F64{2.5}}, {sv::Null{}}, {sv::Bool{true}},
                      {sv::Blob{{1, 2}}}};
  EXPECT_EQ(column_text(row, 0), "EPSG");
  EXPECT_EQ(column_text(row, 1), "-5");
  // A float has no text form here, unlike the integer -5, and a missing column gives nullopt just
  // as a null one does.
  for (std::size_t i : {2u, 3u, 4u, 5u, 6u}) EXPECT_EQ(column_text(row, i), std::nullopt) << i;
  EXPECT_EQ(column_number(row, 1), -5.0);
  EXPECT_EQ(column_number(row, 2), 2.5);
  for (std::size_t i : {0u, 3u, 4u, 5u, 6u}) EXPECT_EQ(column_number(row, i), std::nullopt) << i;
  // The null and the row without columns are skipped, so four rows give two texts and positions in
  // the result need not match row numbers.
  EXPECT_EQ(first_column_texts({{{sv::I64{1149}}}, {{sv::Null{}}}, {{sv::Text{"x"}}}, {}}),
            (std::vector<std::string>{"1149", "x"}));
}

TEST(SqlRows, TokensAdmitOnlyLettersDigitsAndUnderscores) {
  struct Case {
    const char* text;
    bool code, name;
  };
  // The underscore is accepted in a name but not in a code. A trailing space is refused rather
  // than trimmed, and the last case is a UTF-8 letter outside ASCII.
  const Case cases[] = {
      {"4326", true, true},     {"EPSG", true, true},        {"EXTENT_UNKNOWN", false, true},
      {"", false, false},       {"4326 ", false, false},     {"43-26", false, false},
      {"1'; DROP", false, false}, {"a;b", false, false},     {"\xc3\xa9", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_code_token(c.text), c.code) << c.text;
    EXPECT_EQ(is_name_token(c.text), c.name) << c.text;
  }
}

TEST(SqlRows, CodePredicateCastsAllDigitCodes) {
  // The code's text only decides the form of the comparison: the placeholder, not 4326 itself,
  // goes into the SQL.
  EXPECT_EQ(code_predicate("object_code", "4326", "$1"), "object_code=CAST($1 AS INTEGER)");
  EXPECT_EQ(code_predicate("code", "EXTENT_UNKNOWN", "$2"), "code=$2");
  // One letter among the digits is enough to drop the cast.
  EXPECT_EQ(code_predicate("code", "12a", "$1"), "code=$1");
  EXPECT_EQ(code_predicate("code", "", "$1"), "code=CAST($1 AS INTEGER)");
  // Equal authorities collapse to one entry; different ones keep the argument order.
  EXPECT_EQ(authority_pair("EPSG", "EPSG"), (std::vector<std::string>{"EPSG"}));
  EXPECT_EQ(authority_pair("EPSG", "IGNF"), (std::vector<std::string>{"EPSG", "IGNF"}));
}

TEST(SqlRows, AuthorityListsAreTrimmedAndEmptyPiecesDropped) {
  // The middle piece is blank once trimmed, so it is dropped instead of becoming an empty
  // authority.
  EXPECT_EQ(split_authority_list(" PROJ , ,EPSG "), (std::vector<std::string>{"PROJ", "EPSG"}));
  EXPECT_EQ(split_authority_list("PROJ,EPSG,NKG"), (std::vector<std::string>{"PROJ", "EPSG", "NKG"}));
  EXPECT_TRUE(split_authority_list(" , ").empty());
}

}  // namespace
}  // namespace meridra::db

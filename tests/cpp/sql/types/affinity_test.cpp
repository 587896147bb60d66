/*
 * Pins down how a declared column type is read in two separate ways: as an affinity, with its
 * one-letter code, and as a column type class. The two readings disagree on purpose-built cases
 * such as lower-case names and ANY, so one cannot stand in for the other.
 */
#include "sql/core/types/affinity.hpp"

#include <gtest/gtest.h>

namespace quorl::core {
namespace {

// CHARINT holds both CHAR and INT and comes out as Integer, so INT is tested first; POINT is
// Integer for the INT inside it. Matching is case-sensitive: `integer` falls through to Numeric.
TEST(Affinity, FromTypeNameFirstMatchWins) {
  struct Case { const char* name; Affinity want; };
  const Case cases[] = {
      {"INTEGER", Affinity::Integer}, {"BIGINT", Affinity::Integer}, {"POINT", Affinity::Integer},
      {"CHARINT", Affinity::Integer}, {"VARCHAR(10)", Affinity::Text}, {"CLOB", Affinity::Text},
      {"BLOB", Affinity::Blob}, {"", Affinity::Blob}, {"ANY", Affinity::Blob}, {"REAL", Affinity::Real},
      {"FLOAT", Affinity::Real}, {"DOUBLE PRECISION", Affinity::Real}, {"DECIMAL", Affinity::Numeric},
      {"BOOLEAN", Affinity::Numeric}, {"DATE", Affinity::Numeric}, {"integer", Affinity::Numeric},
  };
  for (const Case& c : cases) EXPECT_EQ(affinity_from_type_name(c.name), c.want) << c.name;
}

// The two arrays run in parallel, so a new affinity needs an entry at the same index in both, and
// a larger loop bound.
TEST(Affinity, LettersRoundTrip) {
  const char letters[] = {'A', 'B', 'C', 'D', 'E'};
  const Affinity order[] = {Affinity::Blob, Affinity::Text, Affinity::Numeric, Affinity::Integer, Affinity::Real};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(affinity_letter(order[i]), letters[i]);
    EXPECT_EQ(affinity_from_letter(letters[i]), order[i]);
  }
  EXPECT_EQ(affinity_from_letter('F'), std::nullopt);
}

// Here case does not matter, and a missing type (Null) differs from an empty one (Blob).
TEST(ColumnType, DeclaredTypeClasses) {
  struct Case { std::optional<std::string_view> name; ColumnType want; };
  const Case cases[] = {
      {std::nullopt, ColumnType::Null}, {"ANY", ColumnType::Numeric}, {"integer", ColumnType::Integer},
      {"Varchar", ColumnType::Text}, {"", ColumnType::Blob}, {"blob", ColumnType::Blob},
      {"double", ColumnType::Real}, {"datetime", ColumnType::Numeric},
  };
  for (const Case& c : cases) EXPECT_EQ(column_type_from_declared(c.name), c.want) << c.name.value_or("<none>");
  EXPECT_STREQ(column_type_name(ColumnType::Integer), "INTEGER");
  EXPECT_STREQ(column_type_name(ColumnType::Null), "");
}

}  // namespace
}  // namespace quorl::core

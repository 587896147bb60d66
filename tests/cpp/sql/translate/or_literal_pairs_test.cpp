// An OR whose arms compare a column with two literals is the union of the two comparisons, whatever the
// planner makes of it (conjuncts shared by every arm lifted out of the OR, an index seek): two literals are
// one term only when they are the same value of the same kind. -9223372036854775808 (the smallest integer)
// and -9223372036854775808.0 (a real) are different values, and under TEXT affinity different texts, though
// 9223372036854775808 and 9223372036854775808.0 alone are the same real. Each form is held, on columns of
// every affinity with and without an index, to the comparisons made one row at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../api/select_cases.hpp"

namespace quorl {
namespace {

using testing::query_rows;
using testing::query_text;

std::string joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += (out.empty() ? "" : ",") + r;
  return out;
}

TEST(OrLiteralPairs, EachArmKeepsItsOwnLiteral) {
  auto c = testing::memory_connection();
  const char* stored[] = {"-9223372036854775808", "-9223372036854775808.0", "9223372036854775808",
                          "9223372036854775807", "'-9223372036854775808'", "'-9.22337203685478e+18'",
                          "1", "1.0", "'1'", "'1.0'", "0", "-0.0", "'0'", "'0.0'", "100", "'100.0'", "'1e2'",
                          "0.1", "'0.1'", "'abc'", "'ABC'", "x'31'", "NULL", "-1", "'-1'", "16"};
  const char* affinities[] = {"TEXT", "INTEGER", "REAL", "NUMERIC", "BLOB"};
  const char* literals[][2] = {
      {"-9223372036854775808", "-9223372036854775808.0"}, {"-9223372036854775808.0", "-9223372036854775808"},
      {"9223372036854775808", "9223372036854775808.0"},   {"-9223372036854775807", "-9223372036854775807.0"},
      {"-(9223372036854775808)", "-9223372036854775808"}, {"-9223372036854775808", "- 9223372036854775808"},
      {"1", "1.0"},   {"'1'", "1"},   {"'1'", "1.0"},   {"1", "0x1"},   {"1e0", "1.0"},  {"-0.0", "0.0"},
      {"-0", "0"},    {"-0.0", "-0"}, {"0.1", "0.10"},  {"100", "1e2"}, {"-1", "-1.0"},  {"-1", "'-1'"},
      {"'abc'", "'ABC'"}, {"x'31'", "'1'"}, {"16", "0x10"}, {"-16", "-0x10"}, {"NULL", "'abc'"},
  };
  int compared = 0;
  for (const char* affinity : affinities) {
    ASSERT_EQ(query_text(*c, "DROP TABLE IF EXISTS t"), "");
    ASSERT_EQ(query_text(*c, std::string("CREATE TABLE t(c ") + affinity + ", d)"), "");
    for (const char* v : stored) ASSERT_EQ(query_text(*c, std::string("INSERT INTO t VALUES (") + v + ", 1)"), "");
    auto rowids = query_rows(*c, "SELECT rowid FROM t ORDER BY rowid");
    ASSERT_TRUE(rowids.ok());
    for (bool indexed : {false, true}) {
      if (indexed) {
        ASSERT_EQ(query_text(*c, "CREATE INDEX t_c ON t(c, d)"), "");
      }
      for (const auto& [a, b] : literals) {
        // The plain form: each comparison of each row alone, no OR for the planner to work on.
        std::vector<std::string> want;
        for (const std::string& r : *rowids) {
          const std::string both = query_text(*c, "SELECT coalesce(c = " + std::string(a) + ", 0), coalesce(c = " +
                                                      b + ", 0) FROM t WHERE rowid = " + r);
          if (both != "0|0") want.push_back(r);
        }
        const std::string ea = std::string("c = ") + a, eb = std::string("c = ") + b;
        const std::string forms[] = {
            ea + " OR " + eb,
            eb + " OR " + ea,
            "(" + ea + " AND d = 1) OR (" + eb + " AND d = 1)",
            "(d = 1 AND " + ea + ") OR (" + eb + ")",
            ea + " OR " + eb + " OR " + ea,
            "c IN (" + std::string(a) + ", " + b + ")",
        };
        for (const std::string& where : forms) {
          for (const char* from : {"t", "t NOT INDEXED"}) {
            auto got =
                query_rows(*c, std::string("SELECT rowid FROM ") + from + " WHERE " + where + " ORDER BY rowid");
            ASSERT_TRUE(got.ok()) << where;
            EXPECT_EQ(joined(*got), joined(want))
                << affinity << (indexed ? " indexed: " : ": ") << from << " WHERE " << where;
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 2000);
}

}  // namespace
}  // namespace quorl

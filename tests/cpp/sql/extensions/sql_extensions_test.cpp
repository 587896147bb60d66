// The UUID and date-time extensions as SQL sees them: registered on a new connection by whoever makes it
// (the system's connections all get them) and called through the Function instruction, their errors
// reaching the statement.
#include <gtest/gtest.h>

#include "../api/api_fixture.hpp"
#include "sql/extensions/builtin_extensions.hpp"

namespace quorl {
namespace {

TEST(SqlExtensions, RegisteredByWhoeverConnects) {
  // The engine itself names no extension: a connection given none knows none of their functions.
  auto bare = testing::memory_connection();
  EXPECT_EQ(testing::query_text(*bare, "SELECT length(uuid4_str())"), "error: Parse error: unknown function uuid4_str");
  auto c = testing::connect(Database::open_memory(), core::builtin_extensions());
  EXPECT_EQ(testing::query_text(*c, "SELECT length(uuid4_str()), time_fmt_date(make_date(2024, 5, 17))"),
            "36|2024-05-17");
}

TEST(SqlExtensions, UuidAndTime) {
  auto c = testing::connect(Database::open_memory(), core::builtin_extensions());
  struct Case { const char* sql; const char* want; };
  const Case cases[] = {
      {"SELECT length(uuid4_str()), length(gen_random_uuid()), length(uuid4())", "36|36|16"},
      {"SELECT uuid7_timestamp_ms(uuid7(1700000000)), uuid_str(uuid_blob('{0189F7E2-8C1A-7B3E-9F00-0123456789AB}'))",
       "1700000000000|0189f7e2-8c1a-7b3e-9f00-0123456789ab"},
      {"SELECT uuid7(-5) IS NULL", "1"},
      {"SELECT uuid7_str('0')", "error: Extension error: Invalid timestamp"},
      {"SELECT uuid7_str(1.5)", "error: Extension error: Invalid Argument"},
      {"SELECT time_fmt_iso(time_parse('2024-03-05T10:20:30.5+02:00'))", "2024-03-05T08:20:30.500000000Z"},
      {"SELECT time_fmt_date(date_trunc(make_date(2024, 5, 17), 'quarter')), date_part(make_date(2024, 5, 17), "
       "'isodow')",
       "2024-04-01|5"},
      {"SELECT age(make_date(2024, 1, 2), make_date(2024, 1, 1)) / dur_h()", "24"},
      {"SELECT time_fmt_datetime(date_add(to_timestamp(0), dur_m()))", "1970-01-01 00:01:00"},
      {"SELECT time_get_year('2024-01-01')", "error: Extension error: invalid time blob size"},
      {"SELECT dur_h(1)", "error: Extension error: Invalid Argument"},
  };
  for (const Case& k : cases) EXPECT_EQ(testing::query_text(*c, k.sql), k.want) << k.sql;
}

}  // namespace
}  // namespace quorl

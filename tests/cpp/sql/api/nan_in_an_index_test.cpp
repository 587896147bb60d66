// A file another program wrote with a NaN in an indexed column (this engine never writes one: a NaN is
// NULL here). The NaN reads as NULL through the table and through the index alike, and the file stays
// writable: the rows that hold it are updated and deleted, with their index entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::query_text;

// Every big-endian 1.5 in the closed file at `path` becomes a quiet NaN, as another program wrote it.
int turn_one_and_a_half_into_nan(const std::string& path) {
  std::vector<char> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::array<char, 8> one_and_a_half = {0x3F, static_cast<char>(0xF8), 0, 0, 0, 0, 0, 0};
  int found = 0;
  for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), one_and_a_half.begin(), one_and_a_half.end())) !=
                                bytes.end();
       at += 8, ++found) {
    at[0] = 0x7F;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return found;
}

TEST(NanInAnIndex, ReadsAsNullEveryWayAndTheRowsStayWritable) {
  testing::TempDir dir;
  const std::string path = dir.file("nan.db");
  {
    auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
    const char* sql[] = {"CREATE TABLE t(k INTEGER PRIMARY KEY, a REAL, b TEXT)", "CREATE INDEX t_a ON t(a)",
                         "INSERT INTO t VALUES (1, 1.5, 'one'), (2, 2.5, 'two'), (3, NULL, 'three'), (4, 1.5, 'four')"};
    for (const char* s : sql) ASSERT_EQ(query_text(*c, s), "") << s;
  }
  // The two rows and their two index entries.
  ASSERT_EQ(turn_one_and_a_half_into_nan(path), 4);
  auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
  EXPECT_EQ(query_text(*c, "SELECT k, a IS NULL, typeof(a) FROM t ORDER BY k"),
            "1|1|null\n2|0|real\n3|1|null\n4|1|null");
  const struct {
    const char* where;
    const char* rows;
  } reads[] = {{"a IS NULL", "1\n3\n4"}, {"a IS NOT NULL", "2"}, {"a > 0", "2"}, {"a < 2", ""}, {"a = 2.5", "2"}};
  for (const auto& r : reads) {
    for (const char* way : {"INDEXED BY t_a", "NOT INDEXED"}) {
      EXPECT_EQ(query_text(*c, std::string("SELECT k FROM t ") + way + " WHERE " + r.where + " ORDER BY k"), r.rows)
          << way << " WHERE " << r.where;
    }
  }
  // The rows that hold a NaN are written, their index entries taken from where that program put them
  // (after the NULL of row 3, where no seek of a NULL looks): the file keeps no NaN, and is sound.
  EXPECT_EQ(query_text(*c, "UPDATE t SET a = 4.5 WHERE k = 1"), "");
  EXPECT_EQ(query_text(*c, "UPDATE t SET b = 'vier' WHERE k = 4"), "");
  EXPECT_EQ(query_text(*c, "DELETE FROM t WHERE k = 4"), "");
  EXPECT_EQ(query_text(*c, "INSERT INTO t VALUES (5, NULL, 'five')"), "");
  EXPECT_EQ(query_text(*c, "SELECT k, a, b FROM t INDEXED BY t_a WHERE a > 0 ORDER BY a"), "2|2.5|two\n1|4.5|one");
  EXPECT_EQ(query_text(*c, "SELECT k FROM t INDEXED BY t_a WHERE a IS NULL ORDER BY k"), "3\n5");
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl

// An UPDATE rewrites the whole row, but a column it does not assign keeps the value as stored: a file
// written elsewhere may hold a value its column's affinity would now store in another form (the real
// 1000.0 in an INTEGER column), and an index entry made from that value must keep matching the row.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::connect;
using testing::query_text;

// The bytes of a database file holding `rows` in table u(a BLOB, b), its schema text then changed to
// declare `a INTX` (INTEGER affinity, same length): the values stay as the BLOB column stored them.
std::vector<std::uint8_t> image_with_foreign_values(const std::string& rows) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quorl_update_stored_" + std::to_string(::getpid()) + "_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "u.db").string();
  {
    auto c = connect(Database::open_file(std::make_shared<core::FileIo>(), path));
    for (const std::string sql : {std::string("CREATE TABLE u(a BLOB, b)"), "INSERT INTO u VALUES " + rows,
                                  std::string("PRAGMA wal_checkpoint")}) {
      const std::string out = query_text(*c, sql);
      EXPECT_EQ(out.rfind("error", 0), std::string::npos) << sql << ": " << out;
    }
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  const std::string from = "a BLOB", to = "a INTX";
  auto at = std::search(image.begin(), image.end(), from.begin(), from.end());
  EXPECT_NE(at, image.end());
  if (at != image.end()) std::copy(to.begin(), to.end(), at);
  return image;
}

TEST(UpdateStoredValues, UnassignedColumnsKeepTheirStoredForm) {
  const auto image = image_with_foreign_values("(1000.0, 1), (12.0, 2), ('7', 3), (1000.5, 4)");
  auto c = connect(Database::open_from_memory(image));
  const char* const rows = "SELECT b, typeof(a), a FROM u ORDER BY b";
  const std::string stored = "1|real|1000.0\n2|real|12.0\n3|text|7\n4|real|1000.5";
  ASSERT_EQ(query_text(*c, rows), stored);
  ASSERT_EQ(query_text(*c, "CREATE INDEX ui ON u(a)"), "");

  // Each assignment leaves column a alone; through the table and through the index the row is found
  // with the value it had.
  const char* const updates[] = {"UPDATE u SET b = b + 10", "UPDATE u SET b = b - 10 WHERE a > 0",
                                 "UPDATE u SET b = b WHERE a = 1000"};
  for (const char* update : updates) {
    ASSERT_EQ(query_text(*c, update), "") << update;
    const bool shifted = std::string(update).find("+ 10") != std::string::npos;
    const std::string expected = shifted ? "11|real|1000.0\n12|real|12.0\n13|text|7\n14|real|1000.5" : stored;
    EXPECT_EQ(query_text(*c, rows), expected) << update;
    EXPECT_EQ(query_text(*c, "SELECT typeof(a), b % 10 FROM u INDEXED BY ui WHERE a = 1000"), "real|1") << update;
    // The text sorts after every number, in the index as in the table.
    EXPECT_EQ(query_text(*c, "SELECT b % 10, typeof(a) FROM u INDEXED BY ui WHERE a > 1e18"), "3|text") << update;
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok") << update;
  }

  // An assigned column takes its affinity: the real 12.0 given again is stored as the integer 12.
  ASSERT_EQ(query_text(*c, "UPDATE u SET a = a WHERE b = 2"), "");
  EXPECT_EQ(query_text(*c, "SELECT typeof(a), a FROM u INDEXED BY ui WHERE a = 12"), "integer|12");
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl

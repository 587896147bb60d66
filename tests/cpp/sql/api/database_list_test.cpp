// PRAGMA database_list and pragma_database_list(): the connection's databases by index, with the
// absolute path of each database file ("" for one in memory); temp shows once it has been opened.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <random>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::connect;
using testing::query_text;

TEST(DatabaseList, ShowsEveryOpenDatabaseWithItsFile) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quorl_database_list_" + std::to_string(::getpid()) + "_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir / "sub");
  const std::string main_file = (dir / "main.db").string();
  const std::string other_file = (dir / "other.db").string();
  {
    // The path as written ("sub/.." in it) is shown as the file's absolute, normal path.
    auto c = connect(Database::open_file(std::make_shared<core::FileIo>(), (dir / "sub" / ".." / "main.db").string()));
    const struct {
      std::string sql;
      std::string rows;
    } steps[] = {
        {"PRAGMA database_list", "0|main|" + main_file},
        {"ATTACH ':memory:' AS Aux", ""},
        {"ATTACH '" + other_file + "' AS other", ""},
        {"PRAGMA database_list", "0|main|" + main_file + "\n2|Aux|\n3|other|" + other_file},
        {"CREATE TEMP TABLE scratch(x)", ""},
        {"SELECT seq, name, file FROM pragma_database_list() ORDER BY seq DESC",
         "3|other|" + other_file + "\n2|Aux|\n1|temp|\n0|main|" + main_file},
        {"PRAGMA other.database_list", "0|main|" + main_file + "\n1|temp|\n2|Aux|\n3|other|" + other_file},
        {"DETACH aux", ""},
        {"SELECT name FROM pragma_database_list() WHERE file <> ''", "main\nother"},
        {"ATTACH '' AS again", ""},
        {"SELECT seq, name FROM pragma_database_list() WHERE seq > 1", "2|again\n3|other"},
    };
    for (const auto& step : steps) EXPECT_EQ(query_text(*c, step.sql), step.rows) << step.sql;
    auto s = c->prepare("PRAGMA database_list");
    ASSERT_TRUE(s.ok());
    ASSERT_EQ((*s)->column_count(), 3u);
    EXPECT_EQ((*s)->column_name(0) + "," + (*s)->column_name(1) + "," + (*s)->column_name(2), "seq,name,file");
  }
  // A database in memory has no file.
  EXPECT_EQ(query_text(*testing::memory_connection(), "PRAGMA database_list"), "0|main|");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorl

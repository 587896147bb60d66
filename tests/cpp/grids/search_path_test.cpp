#include "grids/search_path.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace meridra::grids {
namespace {

namespace fs = std::filesystem;

// Sets the grid variables for one test and restores a clean environment after it.
class SearchPath : public ::testing::Test {
 protected:
  static constexpr const char* kVars[] = {"PROJ_DATA", "PROJ_LIB", "PROJ_USER_WRITABLE_DIRECTORY", "LOCALAPPDATA",
                                          "USERPROFILE"};
  void SetUp() override {
    for (const char* v : kVars) unsetenv(v);
  }
  void TearDown() override {
    for (const char* v : kVars) unsetenv(v);
  }
};

TEST_F(SearchPath, OrderAndDuplicates) {
  setenv("PROJ_DATA", "/a:/b", 1);
  setenv("PROJ_LIB", "/b", 1);
  EXPECT_EQ(grid_search_paths(), (std::vector<std::string>{"/a", "/b", "/a:/b"}));
  setenv("PROJ_DATA", "/grids/", 1);
  setenv("PROJ_LIB", "/grids", 1);
  EXPECT_EQ(grid_search_paths(), (std::vector<std::string>{"/grids/"}));
  setenv("PROJ_DATA", "/x/./y//::", 1);
  setenv("PROJ_LIB", "/x/y", 1);
  // Empty entries are skipped and "." or doubled separators make no difference; the user-writable
  // directory is PROJ_DATA taken whole, a path of its own.
  EXPECT_EQ(grid_search_paths(), (std::vector<std::string>{"/x/./y//", "/x/./y//::"}));
}

TEST_F(SearchPath, UserWritableDirectoryFallbacks) {
  EXPECT_FALSE(user_writable_directory().has_value());
  EXPECT_TRUE(grid_search_paths().empty());
  setenv("USERPROFILE", "/home/u", 1);
  EXPECT_EQ(*user_writable_directory(), "/home/u/proj");
  setenv("LOCALAPPDATA", "/local", 1);
  EXPECT_EQ(grid_search_paths(), (std::vector<std::string>{"/local/proj"}));
  setenv("PROJ_USER_WRITABLE_DIRECTORY", "", 1);
  EXPECT_EQ(*user_writable_directory(), "/local/proj");
  setenv("PROJ_LIB", "/lib", 1);
  EXPECT_EQ(*user_writable_directory(), "/lib");
}

TEST_F(SearchPath, FileExistence) {
  const fs::path dir = fs::temp_directory_path() / "meridra_search_path_test";
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "g.gtx") << "x";
  setenv("PROJ_DATA", ("/nonexistent:" + dir.string()).c_str(), 1);
  EXPECT_TRUE(grid_file_exists("g.gtx"));
  EXPECT_FALSE(grid_file_exists("sub"));  // a directory is not a grid file
  EXPECT_FALSE(grid_file_exists(""));
  EXPECT_FALSE(grid_file_exists("missing.gtx"));
  EXPECT_TRUE(grid_file_exists((dir / "g.gtx").string()));  // absolute names are tested as they are
  EXPECT_EQ(*find_grid_file("g.gtx"), (dir / "g.gtx").string());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace meridra::grids

// The name a database file is known by to other processes: every symbolic link on the way followed, so
// that each way of reaching the file names the same log beside it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "sql/core/io/file_io.hpp"

namespace quorl::core {
namespace {

namespace fs = std::filesystem;

// A fresh directory, under its resolved name (the system's temporary directory may itself be a link).
struct Tree {
  fs::path root;
  Tree() {
    char pattern[] = "/tmp/quorl_names_test.XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    root = fs::canonical(pattern);
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
};

TEST(FileNames, EveryLinkOnTheWayIsFollowed) {
  Tree tree;
  const fs::path& r = tree.root;
  std::ofstream(r / "real.db") << "x";
  fs::create_directories(r / "sub" / "inner");
  fs::create_symlink("real.db", r / "link.db");                // relative, beside its file
  fs::create_symlink(r / "real.db", r / "absolute.db");        // absolute
  fs::create_symlink("link.db", r / "chain.db");               // a link to a link
  fs::create_symlink("../real.db", r / "sub" / "up.db");       // relative to its own directory
  fs::create_symlink("sub", r / "linked_dir");                 // a directory reached through a link
  fs::create_symlink("sub/inner", r / "inner_link");           // whose ".." is not the link's directory
  fs::create_symlink("made.db", r / "dangling.db");            // a link to a file not made yet
  fs::create_symlink("sub/../later.db", r / "dangling_up.db");  // the same, through another directory
  fs::create_symlink("loop_b", r / "loop_a");
  fs::create_symlink("loop_a", r / "loop_b");

  struct Case {
    fs::path given;
    fs::path resolved;
  };
  const Case cases[] = {
      {r / "real.db", r / "real.db"},
      {r / "link.db", r / "real.db"},
      {r / "absolute.db", r / "real.db"},
      {r / "chain.db", r / "real.db"},
      {r / "sub" / "up.db", r / "real.db"},
      {r / "sub" / ".." / "real.db", r / "real.db"},
      {r / "linked_dir" / "up.db", r / "real.db"},
      // Files not there yet: the directory resolved, the name kept, or the file the link would create.
      {r / "new.db", r / "new.db"},
      {r / "linked_dir" / "new.db", r / "sub" / "new.db"},
      {r / "inner_link" / ".." / "new.db", r / "sub" / "new.db"},
      {r / "dangling.db", r / "made.db"},
      {r / "linked_dir" / ".." / "dangling.db", r / "made.db"},
      {r / "dangling_up.db", r / "later.db"},
      // Nothing to resolve into: the open fails on the name as given.
      {r / "loop_a", r / "loop_a"},
      {r / "missing" / "x.db", r / "missing" / "x.db"},
  };
  FileIo io;
  for (const Case& c : cases) EXPECT_EQ(io.resolve_path(c.given.string()), c.resolved.string()) << c.given;
}

}  // namespace
}  // namespace quorl::core

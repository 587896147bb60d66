// An independent reader of the database file format for tests: it reads a closed database file byte by
// byte, by the rules of the format alone (none of the engine's code), and lists every rule the file
// breaks. It checks that the header vouches for its page count (the version-valid-for number equals the
// change counter), follows the b-trees that the schema table names, their overflow chains and the free
// list, and gives every page a role; in an auto-vacuum file it also checks each pointer-map entry against
// that role, that every root lies before every other page and that the header names the largest root.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorl::testing {

struct FileCheck {
  std::vector<std::string> problems;  // empty for a sound file
  // What the walk found, for the tests' own checks.
  std::uint32_t page_size = 0;
  std::uint32_t page_count = 0;
  std::uint32_t largest_root_field = 0;  // header offset 52
  std::uint32_t incremental_field = 0;   // header offset 64
  std::map<std::string, std::uint32_t> roots;  // schema object name -> root page
  std::uint32_t overflow_pages = 0;
  std::uint32_t interior_pages = 0;
  std::uint32_t free_pages = 0;
  std::vector<std::uint32_t> free_list;  // its pages as the list holds them: each trunk, then its leaves
  std::uint32_t map_pages = 0;
};

FileCheck check_database_file(const std::vector<std::uint8_t>& bytes);
FileCheck check_database_file(const std::string& path);

// All problems on one line each (empty for none), for an assertion message.
std::string problems_text(const FileCheck& check);

}  // namespace quorl::testing

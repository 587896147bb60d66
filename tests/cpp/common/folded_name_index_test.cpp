// A name index finds, for a name in any case, the first row of that name in table order, as a walk of the
// table with a folded comparison finds it: over a table of many names, some repeated in other cases, and
// names that differ from a row's only outside A-Z (where folding must not make them equal).
#include "common/folded_name_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace meridra::common {
namespace {

struct Row {
  std::string name;
  int id = 0;
};

const Row* walk(const std::vector<Row>& rows, std::string_view name) {
  for (const Row& row : rows) {
    if (equals_ignore_ascii_case(row.name, name)) return &row;
  }
  return nullptr;
}

TEST(FoldedNameIndex, FindsTheFirstRowOfANameInAnyCaseAsAWalkOfTheTable) {
  std::vector<Row> rows;
  for (int i = 0; i < 300; ++i) {
    rows.push_back({"Parameter " + std::to_string(i * 7919 % 1000) + (i % 3 == 0 ? " of origin" : ""), i});
  }
  // Repeats in other cases come after their first spelling; "@" and "`" are one bit from "A" and "a"
  // (0x40 and 0x60 against 0x41 and 0x61): a hash that sets the case bit alone lets them collide.
  for (const char* name : {"PARAMETER 7", "parameter 14 of origin", "", "A", "@", "`", "a", "Zone_", "zone_"}) {
    rows.push_back({name, static_cast<int>(rows.size())});
  }
  // Names of 8 to 24 bytes that differ in one byte at every place: a letter against its other case, and the
  // bytes beside A-Z and a-z and their copies above 0x80 ("@[`{" and 0xC1, 0xDA, 0xE1, 0xFA), which are no
  // letters.
  std::vector<std::string> near_letters;
  for (std::size_t size : {8u, 9u, 15u, 16u, 24u}) {
    for (std::size_t at = 0; at < size; ++at) {
      for (char c : std::string("AZaz@[`{\xC1\xDA\xE1\xFA")) {
        std::string name(size, 'k');
        name[at] = c;
        near_letters.push_back(name);
      }
    }
  }
  // One of each pair is a row (A, z, @, {, 0xC1, 0xFA), the other is only asked.
  for (std::size_t i = 0; i < near_letters.size(); ++i) {
    if (i % 4 == 0 || i % 4 == 3) rows.push_back({near_letters[i], static_cast<int>(rows.size())});
  }
  const FoldedNameIndex<Row> index(rows, [](const Row& row) { return std::string_view(row.name); });
  std::vector<std::string> asked;
  for (const Row& row : rows) {
    asked.push_back(row.name);
    asked.push_back(to_ascii_upper(row.name));
    asked.push_back(to_ascii_lower(row.name));
    asked.push_back(row.name + " ");
  }
  for (const char* name : {"[", "{", "parameter 7 ", "Parameter", "ZONE_", "zone-", "\xC3\xA9"}) asked.push_back(name);
  for (const std::string& name : near_letters) asked.push_back(name);
  for (const std::string& name : asked) {
    const Row* expected = walk(rows, name);
    const Row* found = index.find(name);
    EXPECT_EQ(found, expected) << '"' << name << '"';
  }
}

TEST(FoldedNameIndex, AnEmptyTableFindsNothing) {
  const std::vector<Row> rows;
  const FoldedNameIndex<Row> index(rows, [](const Row& row) { return std::string_view(row.name); });
  EXPECT_EQ(index.find(""), nullptr);
  EXPECT_EQ(index.find("x"), nullptr);
}

}  // namespace
}  // namespace meridra::common

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/core/schema/joined_table_display.hpp"

namespace quorl::core {
namespace {

struct FakeEntry {
  std::string identifier;
  bool outer;
  std::string reference_text;
};

class FakePlan : public JoinedTablesView {
 public:
  FakePlan(std::vector<FakeEntry> entries, std::vector<std::string> names)
      : entries_(std::move(entries)), names_(std::move(names)) {}
  std::size_t joined_table_count() const override { return entries_.size(); }
  std::string_view joined_table_identifier(std::size_t i) const override { return entries_[i].identifier; }
  bool joined_table_is_outer(std::size_t i) const override { return entries_[i].outer; }
  std::string table_reference_sql_text(std::size_t i) const override { return entries_[i].reference_text; }
  std::span<const std::string> name_list() const override { return names_; }

 private:
  std::vector<FakeEntry> entries_;
  std::vector<std::string> names_;
};

TEST(JoinedTableDisplay, IdentifierOrReferenceTextWithJoinPrefixes) {
  const FakePlan plan({{"a", false, "crs"},
                       {"\"Unit\"", true, "unit_of_measure"},
                       {"s", false, "SCAN extent"},
                       {"[Area]", false, "area"}},
                      {"A", "unit", "area"});
  struct Case {
    std::size_t entry, position;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {0, 0, "a"},                      // in the name list, case ignored
      {0, 2, "JOIN a"},                 // after the first position
      {1, 1, "OUTER JOIN \"Unit\""},    // quoted identifier matches once normalised; shown as written
      {1, 0, "\"Unit\""},               // the first position never carries a JOIN
      {2, 1, "JOIN SCAN extent"},       // not a plan name: the reference's text
      {3, 3, "JOIN [Area]"},            // bracket quotes
      {4, 0, std::nullopt},             // no such entry
  };
  for (const Case& c : cases) {
    EXPECT_EQ(joined_table_display_text(plan, c.entry, c.position), c.text) << c.entry << " " << c.position;
  }
  const FakePlan unnamed({{"x", true, "t"}}, {});
  EXPECT_EQ(joined_table_display_text(unnamed, 0, 1), "OUTER JOIN t");
}

}  // namespace
}  // namespace quorl::core

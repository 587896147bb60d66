/*
 * Tests two functions that work on the SQL text of a virtual table: one takes the module name
 * after USING, the other splits the argument list in parentheses into text values.
 */
#include "sql/core/schema/module_args.hpp"

#include <gtest/gtest.h>

namespace quorl::core {
namespace {

using Args = std::vector<std::string>;

TEST(ModuleName, AfterUsing) {
  struct Case { const char* sql; const char* name; };
  // A bracket, a semicolon or the end of the text ends the name. A second blank after USING gives
  // an empty name, not an error.
  const Case cases[] = {
      {"CREATE VIRTUAL TABLE t USING fts5(a, b)", "fts5"},
      {"CREATE VIRTUAL TABLE t USING series;", "series"},
      {"CREATE VIRTUAL TABLE t USING  two", ""},
      {"CREATE VIRTUAL TABLE t USING mod", "mod"},
      {"CREATE VIRTUAL TABLE t USING", ""},
  };
  for (const Case& c : cases) {
    auto name = parse_module_name(c.sql);
    ASSERT_TRUE(name.ok()) << c.sql;
    EXPECT_EQ(*name, c.name) << c.sql;
  }
  auto lower = parse_module_name("create virtual table t using m");
  ASSERT_FALSE(lower.ok());
  EXPECT_EQ(lower.error().to_string(), "Invalid argument supplied: Expected 'USING' in module name");
}

TEST(ModuleArguments, SplitsQuotesAndErrors) {
  struct Case { const char* sql; Args args; };
  // A trailing comma adds no argument, but an explicit '' adds an empty one. The list runs to the
  // last closing bracket, so "(a) trailing ) end" gives "a) trailing".
  const Case cases[] = {
      {"USING m( a , 'b c' , 'it''s' , )", {"a", "b c", "it's"}},
      {"USING m", {}},
      {"USING m()", {}},
      {"USING m('x(y)', z)", {"x(y)", "z"}},
      {"USING m(a) trailing ) end", {"a) trailing"}},
      {"USING m('')", {""}},
      {"USING m('a,b')", {"a,b"}},
  };
  for (const Case& c : cases) {
    auto args = parse_module_arguments(c.sql);
    ASSERT_TRUE(args.ok()) << c.sql;
    std::vector<std::string> texts;
    for (const ExtValue& v : *args) texts.push_back(std::string(v.text()));
    EXPECT_EQ(texts, c.args) << c.sql;
  }
  struct Bad { const char* sql; const char* message; };
  // In the last row the only closing bracket stands before the opening one, so it cannot end the
  // list.
  const Bad bad[] = {
      {"USING m('x' y)", "Unexpected characters after quoted argument"},
      {"USING m('x)", "Unterminated string literal in module arguments"},
      {"USING m(a", "Expected ')' in module argument list"},
      {"USING m) (a", "Expected ')' in module argument list"},
  };
  for (const Bad& c : bad) {
    auto args = parse_module_arguments(c.sql);
    ASSERT_FALSE(args.ok()) << c.sql;
    EXPECT_EQ(args.error().message(), c.message);
  }
}

}  // namespace
}  // namespace quorl::core

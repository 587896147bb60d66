/*
 * Checks when two SQL expressions count as the same expression. Both texts of a pair are wrapped
 * in a SELECT and parsed, and their first result columns go to expressions_equivalent, whose
 * answer must match the table. The pairs show that names ignore case and quoting, that outer
 * parentheses drop away, and that operands may swap for + and = but not for - or AND.
 */
#include "sql/core/schema/expr_equivalence.hpp"

#include <gtest/gtest.h>

#include "sql/core/schema/entry_reader.hpp"

namespace quorl::core {
namespace {

// Keeps the parsed statement alive and hands out the first result column of "SELECT <expr>".
struct Parsed {
  // Empty when there is no statement to look into; expr() must not be called then, because it
  // follows the command without a check.
  std::optional<parser::ParsedCommand> command;
  // The reference points into command, so it stays good only while this Parsed is alive and its
  // command is left in place.
  const parser::Expr& expr() {
    auto* select = plain_statement<parser::ParsedStatement::Select>(command);
    auto& inner = std::get<std::unique_ptr<parser::SelectInner>>(select->select->body.select.v);
    return std::get<parser::SelectColumn::ExprColumn>(inner->columns.at(0).v).expr;
  }
};

Parsed parse(const std::string& expr) {
  auto command = parse_first_statement("SELECT " + expr);
  EXPECT_TRUE(command.ok()) << expr << ": " << (command.ok() ? "" : command.error().to_string());
  // A failed parse turns into an empty command once the EXPECT above has recorded it, so the
  // caller can go on with the next pair.
  return Parsed{command.ok() ? std::move(*command) : std::nullopt};
}

TEST(ExpressionsEquivalent, Table) {
  struct Case { const char* a; const char* b; bool equivalent; };
  const Case cases[] = {
      {"a + b", "b + a", true},
      {"a - b", "b - a", false},
      {"a AND b", "b AND a", false},
      {"a = 1", "1 = a", true},
      {"(a)", "a", true},
      {"((a))", "A", true},
      {"(a, b)", "(a, b)", true},
      {"(a, b)", "(b, a)", false},
      // Literals are one expression only when they make one value: an integer and a real differ, and
      // so do two integers that share a nearest double, or two texts that differ in case.
      {"1", "1.0", false},
      {"1.0", "1e0", true},
      {"0x10", "16", true},
      {"9007199254740993", "9007199254740992.0", false},
      {"9007199254740993", "9007199254740992", false},
      {"1", "2", false},
      {"'abc'", "'ABC'", false},
      {"'abc'", "'abc'", true},
      {"current_time", "CURRENT_TIME", true},
      {"x COLLATE NOCASE", "x collate nocase", true},
      {"CAST(x AS INT)", "CAST(x AS int(10))", true},
      {"CAST(x AS INT)", "CAST(x AS TEXT)", false},
      {"?", "?", false},
      {"?1", "?1", true},
      {"t.a", "T.\"A\"", true},
      {"a BETWEEN 1 AND 2", "a BETWEEN 1 AND 2.0", false},
      {"a BETWEEN 1 AND 2.0", "a BETWEEN 1 AND 2e0", true},
      {"a NOT BETWEEN 1 AND 2", "a BETWEEN 1 AND 2", false},
      {"a IN (1, 2)", "A IN (1, 2)", true},
      {"a IN (1, 2)", "A IN (1.0, 2)", false},
      {"a IS NULL", "(a) IS NULL", true},
      {"-a", "-a", true},
      {"-a", "+a", false},
      {"CASE WHEN a THEN 1 ELSE 2 END", "CASE WHEN A THEN 1 ELSE 2 END", true},
      {"CASE WHEN a THEN 1 ELSE 2 END", "CASE WHEN a THEN 1.0 ELSE 2 END", false},
      {"lower(a)", "LOWER(a)", true},
      {"lower(a)", "lower(b)", false},
      {"count(*)", "COUNT(*)", true},
      {"count(*) FILTER (WHERE a > 1)", "count(*) FILTER (WHERE 1 < a)", false},
      {"count(*) FILTER (WHERE a = 1)", "count(*) FILTER (WHERE 1 = a)", true},
      {"count(*)", "count(*) FILTER (WHERE a = 1)", false},
      {"a", "b", false},
      {"a", "1", false},
  };
  for (const Case& c : cases) {
    Parsed a = parse(c.a);
    Parsed b = parse(c.b);
    // An empty command has no expression to reach, so the pair is passed over and the rest of the
    // table still runs.
    if (!a.command || !b.command) continue;
    EXPECT_EQ(expressions_equivalent(a.expr(), b.expr()), c.equivalent) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace quorl::core

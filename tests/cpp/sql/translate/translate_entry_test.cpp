// The translate entry and the shape of the programs it builds: the Init prologue, the transaction the
// epilogue starts (none, read or write), change counting by statement kind, instruction comments only
// for EXPLAIN, refusals of the statement kinds that have no translator here, and where a constant
// LIMIT 0 leaves no loop at all.
#include <gtest/gtest.h>

#include "engine_harness.hpp"
#include "sql/core/translate/explain_statement.hpp"
#include "sql/core/translate/statements/select_translate.hpp"
#include "sql/parser/parser/statement_reader.hpp"

namespace quorl::core {
namespace {

using testing::Engine;

// The instruction names of a program, in order.
std::vector<std::string> names(const vdbe::Program& p) {
  std::vector<std::string> out;
  for (auto& i : p.instructions) out.emplace_back(i.insn.name());
  return out;
}

bool has(const vdbe::Program& p, const char* name) {
  auto n = names(p);
  return std::find(n.begin(), n.end(), name) != n.end();
}

Engine small() {
  Engine e;
  e.table("CREATE TABLE t(a INTEGER, b TEXT)", {{Value::integer(1), Value::text("x")}});
  return e;
}

TEST(TranslateEntry, PrologueEpilogueAndTransactions) {
  Engine e = small();
  auto no_table = e.prepare("SELECT 1");
  ASSERT_TRUE(no_table.ok());
  EXPECT_EQ(names(*no_table).front(), "Init");
  EXPECT_FALSE(has(*no_table, "Transaction"));
  EXPECT_FALSE(no_table->change_cnt_on);

  auto read = e.prepare("SELECT a FROM t");
  ASSERT_TRUE(read.ok());
  EXPECT_TRUE(has(*read, "Transaction"));
  EXPECT_TRUE(has(*read, "OpenRead"));

  // A constant LIMIT 0 emits no loop and opens no cursor, but still reads in a transaction.
  auto zero = e.prepare("SELECT a FROM t LIMIT 0");
  ASSERT_TRUE(zero.ok());
  EXPECT_EQ(names(*zero), (std::vector<std::string>{"Init", "Halt", "Transaction", "Goto"}));
}

TEST(TranslateEntry, CommentsOnlyForExplain) {
  Engine e = small();
  auto plain = e.prepare("SELECT a, count(*) FROM t GROUP BY a");
  auto explained = e.prepare("SELECT a, count(*) FROM t GROUP BY a", TranslationMode::Explain);
  ASSERT_TRUE(plain.ok() && explained.ok());
  EXPECT_FALSE(plain->comments.has_value() && !plain->comments->empty());
  ASSERT_TRUE(explained->comments.has_value());
  EXPECT_FALSE(explained->comments->empty());
}

TEST(TranslateEntry, StatementKindsWithoutTranslatorAreRefused) {
  Engine e = small();
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"VACUUM", "Parse error: VACUUM not supported yet"},
      {"REINDEX t", "Parse error: REINDEX not supported yet"},
      {"PRAGMA nosuch", "Parse error: Not a valid pragma name"},
      {"SELECT a FROM missing", "Parse error: Table missing not found"},
      {"SELECT nofunc(a) FROM t", "Parse error: no such function: nofunc"},
      {"SELECT a + nofunc(a) FROM t", "Parse error: unknown function nofunc"},
      {"SELECT x FROM t", "Parse error: Column x not found"},
  };
  for (auto& c : cases) EXPECT_EQ(e.error(c.sql), c.error) << c.sql;
}

TEST(TranslateEntry, CoroutineRowsStandAfterTheYieldRegister) {
  // INSERT ... SELECT reads each row from the registers after the yield register it allocated.
  Engine e = small();
  vdbe::ProgramBuilder b(vdbe::BuilderOptions{});
  b.emit_prologue();
  b.nesting_depth = 1;
  const std::size_t y = b.alloc_register();
  const BranchOffset start = b.allocate_label();
  parser::SqlStatementReader reader("SELECT b, a FROM t WHERE a > 0 LIMIT 5");
  auto next = reader.next();
  auto& stmt = std::get<std::optional<parser::ParsedCommand>>(next)->statement;
  auto* select = stmt.get<parser::ParsedStatement::Select>();
  QueryDestination dest{QueryDestination::CoroutineYield{y, start}};
  auto done = translate_select(*e.conn->main_schema, std::move(*select->select), nullptr, std::move(b), dest);
  ASSERT_TRUE(done.ok()) << done.error().to_string();
  EXPECT_EQ(done->second, 2u);
  bool wrote_first_column = false, yielded = false;
  for (std::size_t i = 0; i < done->first.offset(); ++i) {
    const vdbe::Insn& insn = done->first.insn_at(i);
    if (auto* c = insn.get_if<vdbe::insn::Column>(); c && c->dest == y + 1) wrote_first_column = true;
    if (auto* yi = insn.get_if<vdbe::insn::Yield>(); yi && yi->yield_reg == y) yielded = true;
  }
  EXPECT_TRUE(wrote_first_column);
  EXPECT_TRUE(yielded);
}

std::string explain(const Engine& e, const char* sql) {
  parser::SqlStatementReader reader(sql);
  auto next = reader.next();
  auto r = explain_query_plan_statement(
      *e.conn->main_schema, std::move(std::get<std::optional<parser::ParsedCommand>>(next)->statement), nullptr);
  return r.ok() ? *r : r.error().to_string();
}

TEST(TranslateEntry, ExplainQueryPlanOfAStatement) {
  Engine e = small();
  EXPECT_EQ(explain(e, "SELECT a FROM t WHERE a = 1"), "QUERY PLAN\n`--SCAN t\n");
  EXPECT_EQ(explain(e, "INSERT INTO t VALUES (1, 'y')"),
            "Parse error: EXPLAIN QUERY PLAN is not supported for INSERT statements");
  EXPECT_EQ(explain(e, "CREATE TABLE u(x)"),
            "Parse error: EXPLAIN QUERY PLAN is only supported for SELECT, UPDATE, and DELETE statements");
}

}  // namespace
}  // namespace quorl::core

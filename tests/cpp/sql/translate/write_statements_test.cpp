// UPDATE and DELETE programs run over small tables (plans from the test planner): rows changed, index
// entries kept in step, constraint stops, LIMIT, OFFSET and RETURNING.
#include <gtest/gtest.h>

#include "engine_harness.hpp"
#include "write_plans.hpp"

namespace quorl::core {
namespace {

using testing::Engine;
using testing::I;
using testing::N;
using testing::T;
using testing::Rows;
using testing::rows_text;
using V = std::vector<std::string>;


Engine people() {
  Engine e;
  e.table("CREATE TABLE p(id INTEGER PRIMARY KEY, code INTEGER, name TEXT NOT NULL, email TEXT UNIQUE)",
          {{I(1), I(10), T("ann"), T("a@x")}, {I(2), I(20), T("bob"), T("b@x")}, {I(3), I(30), T("cid"), T("c@x")},
           {I(4), I(40), T("dan"), T("d@x")}});
  e.index("CREATE INDEX p_code ON p(code)");
  e.index("CREATE UNIQUE INDEX p_email ON p(email)");
  return e;
}

// Runs an UPDATE or DELETE; its RETURNING rows, or the error that stopped it.
EngineResult<Rows> write(Engine& e, const std::string& sql) {
  MERIDRA_TRY(Plan plan, testing::plan_write(e.schema(), sql));
  MERIDRA_TRY(vdbe::Program p, e.program_of(std::move(plan)));
  return e.run(p);
}

std::string write_error(Engine& e, const std::string& sql) {
  auto r = write(e, sql);
  return r.ok() ? std::string() : r.error().to_string();
}

TEST(WriteStatements, UpdateChangesRowsAndKeepsIndexesInStep) {
  Engine e = people();
  ASSERT_TRUE(write(e, "UPDATE p SET code = '25', name = 'bobby' WHERE id = 2").ok());
  // The new value took the column's INTEGER affinity: found through the index by the number.
  EXPECT_EQ(rows_text(e.rows("SELECT id, name FROM p WHERE code = 25")), V{"2|bobby"});
  EXPECT_EQ(rows_text(e.rows("SELECT count(*) FROM p WHERE code = 20")), V{"0"});
  ASSERT_TRUE(write(e, "UPDATE p SET id = 9 WHERE id = 4").ok());
  EXPECT_EQ(rows_text(e.rows("SELECT id FROM p WHERE code = 40")), V{"9"});
  EXPECT_EQ(rows_text(e.rows("SELECT id FROM p WHERE email = 'd@x'")), V{"9"});
  // The row's own unique entry is no conflict.
  ASSERT_TRUE(write(e, "UPDATE p SET email = email").ok());
  EXPECT_EQ(rows_text(e.rows("SELECT id FROM p ORDER BY id")), (V{"1", "2", "3", "9"}));
  // A constant new value gets the column affinity afresh for every row (the first row's conversion was
  // applied again to the next rows: text '3.5' stored as 3.5, then the real 3.5 again).
  ASSERT_TRUE(write(e, "UPDATE p SET code = '3.5'").ok());
  EXPECT_EQ(rows_text(e.rows("SELECT DISTINCT typeof(code), code FROM p")), V{"real|3.5"});
  // INTEGER stores a text that reads as a whole number as the integer, on every row.
  ASSERT_TRUE(write(e, "UPDATE p SET code = '3.0'").ok());
  EXPECT_EQ(rows_text(e.rows("SELECT DISTINCT typeof(code), code FROM p")), V{"integer|3"});
}

TEST(WriteStatements, UpdateConstraintStops) {
  Engine e = people();
  EXPECT_EQ(write_error(e, "UPDATE p SET name = NULL WHERE id = 1"),
            "Runtime error: NOT NULL constraint failed: p.name (19)");
  EXPECT_EQ(write_error(e, "UPDATE p SET email = 'a@x' WHERE id = 2"),
            "Runtime error: UNIQUE constraint failed: p.email (19)");
  EXPECT_EQ(write_error(e, "UPDATE p SET id = 1 WHERE id = 2"), "Runtime error: UNIQUE constraint failed: p.id (19)");
  // The failed statements changed nothing.
  EXPECT_EQ(rows_text(e.rows("SELECT id, name, email FROM p WHERE id <= 2 ORDER BY id")),
            (V{"1|ann|a@x", "2|bob|b@x"}));
}

TEST(WriteStatements, UpdateLimitOffsetAndReturning) {
  Engine e = people();
  auto r = write(e, "UPDATE p SET code = code + 1 WHERE code > 10 RETURNING id, code LIMIT 2 OFFSET 1");
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(rows_text(*r), (V{"3|31", "4|41"}));
  EXPECT_EQ(rows_text(e.rows("SELECT code FROM p ORDER BY id")), (V{"10", "20", "31", "41"}));
  EXPECT_TRUE(write(e, "UPDATE p SET code = 0 LIMIT 0")->empty());
  EXPECT_EQ(rows_text(e.rows("SELECT count(*) FROM p WHERE code = 0")), V{"0"});
}

TEST(WriteStatements, DeleteRemovesRowsAndIndexEntries) {
  Engine e = people();
  auto r = write(e, "DELETE FROM p WHERE code >= 20 RETURNING name LIMIT 2");
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(rows_text(*r), (V{"bob", "cid"}));
  EXPECT_EQ(rows_text(e.rows("SELECT id FROM p ORDER BY id")), (V{"1", "4"}));
  EXPECT_EQ(rows_text(e.rows("SELECT count(*) FROM p WHERE code = 20")), V{"0"});
  EXPECT_EQ(rows_text(e.rows("SELECT count(*) FROM p WHERE email = 'c@x'")), V{"0"});
  ASSERT_TRUE(write(e, "DELETE FROM p WHERE 0").ok());
  ASSERT_TRUE(write(e, "DELETE FROM p").ok());
  EXPECT_EQ(rows_text(e.rows("SELECT count(*) FROM p")), V{"0"});
}

}  // namespace
}  // namespace quorl::core

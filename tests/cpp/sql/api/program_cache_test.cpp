// Compiled programs shared between the connections of databases over one constant image: a text
// translated on one connection runs on another with that connection's own state, parameters and rows,
// also from several threads at once; nothing compiled against another schema, cookie or connection is
// ever handed out.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "api_fixture.hpp"

namespace quorl {
namespace {

using core::vdbe::Program;

const char* const kCrsName =
    "SELECT coord_ref_sys_name FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code = ?1";

// The rows of `sql` with `code` bound at 1.
std::vector<std::string> rows_for(Connection& c, std::string_view sql, std::int64_t code) {
  auto s = c.prepare(sql);
  if (!s.ok()) return {"error: " + s.error().to_string()};
  (*s)->bind_at(1, core::Value::integer(code));
  auto rows = testing::rows_of(**s);
  if (!rows.ok()) return {"error: " + rows.error().to_string()};
  return *rows;
}

TEST(ProgramCache, SameTextOnTwoConnectionsGivesTheRowsOfOneProgram) {
  // Texts that use sorters, pseudo cursors, index seeks, joins, aggregates and a subquery's coroutine.
  const std::vector<std::string> texts = {
      "SELECT coord_ref_sys_name FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code = 4326",
      "SELECT d.datum_name, c.coord_ref_sys_name FROM epsg_coordinatereferencesystem c JOIN epsg_datum d "
      "ON d.datum_code = c.datum_code WHERE c.coord_ref_sys_code IN (4258, 4326, 4277) ORDER BY 2",
      "SELECT coord_ref_sys_kind, count(*) FROM epsg_coordinatereferencesystem GROUP BY 1 ORDER BY 2 DESC, 1",
      "SELECT datum_name FROM epsg_datum WHERE datum_code IN (SELECT datum_code FROM "
      "epsg_coordinatereferencesystem WHERE coord_ref_sys_code BETWEEN 4250 AND 4260) ORDER BY datum_name LIMIT 5",
  };
  testing::SharedImage image;
  auto first = image.connection();
  auto second = image.connection();
  auto unshared = testing::epsg_connection();
  for (const std::string& sql : texts) {
    auto a = first->prepare(sql);
    auto b = second->prepare(sql);
    ASSERT_TRUE(a.ok() && b.ok()) << sql;
    EXPECT_EQ(&(*a)->program(), &(*b)->program()) << sql;
    auto rows_a = testing::rows_of(**a);
    auto rows_b = testing::rows_of(**b);
    auto expected = testing::query_rows(*unshared, sql);
    ASSERT_TRUE(rows_a.ok() && rows_b.ok() && expected.ok()) << sql;
    EXPECT_FALSE(expected->empty()) << sql;
    EXPECT_EQ(*rows_a, *expected) << sql;
    EXPECT_EQ(*rows_b, *expected) << sql;
  }
  EXPECT_EQ(image.programs->size(), texts.size());
  // The kept program holds no connection: it keeps neither alive, and runs on whichever prepared it.
  first.reset();
  EXPECT_EQ(testing::query_text(*second, texts[0]), "WGS 84");
}

TEST(ProgramCache, KeptProgramRunsWithItsOwnParametersAndState) {
  testing::SharedImage image;
  auto a = image.connection();
  auto b = image.connection();
  auto on_a = a->prepare(kCrsName);
  auto on_b = b->prepare(kCrsName);
  auto again_on_a = a->prepare(kCrsName);
  ASSERT_TRUE(on_a.ok() && on_b.ok() && again_on_a.ok());
  ASSERT_EQ(&(*on_a)->program(), &(*on_b)->program());
  (*on_a)->bind_at(1, core::Value::integer(4326));
  (*on_b)->bind_at(1, core::Value::integer(4258));
  (*again_on_a)->bind_at(1, core::Value::integer(27700));
  // Interleaved: each statement's cursors and registers are its own.
  ASSERT_EQ(*(*on_b)->step(), StepResult::Row);
  ASSERT_EQ(*(*on_a)->step(), StepResult::Row);
  ASSERT_EQ(*(*again_on_a)->step(), StepResult::Row);
  EXPECT_EQ((*on_a)->row_value(0).display_text(), "WGS 84");
  EXPECT_EQ((*on_b)->row_value(0).display_text(), "ETRS89");
  EXPECT_EQ((*again_on_a)->row_value(0).display_text(), "OSGB36 / British National Grid");
  EXPECT_EQ(*(*on_a)->step(), StepResult::Done);
  EXPECT_EQ(*(*on_b)->step(), StepResult::Done);
  // A reset statement takes new bindings; the others keep theirs.
  (*on_b)->reset();
  (*on_b)->bind_at(1, core::Value::integer(4277));
  EXPECT_EQ(*testing::rows_of(**on_b), std::vector<std::string>{"OSGB36"});
  EXPECT_EQ(*testing::rows_of(**again_on_a), std::vector<std::string>{});
  EXPECT_EQ(rows_for(*b, kCrsName, -1), std::vector<std::string>{});
}

TEST(ProgramCache, ThreadsRunKeptProgramsAtOnce) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {4326, "WGS 84"}, {4258, "ETRS89"}, {4277, "OSGB36"}, {27700, "OSGB36 / British National Grid"}};
  testing::SharedImage image;
  ASSERT_EQ(rows_for(*image.connection(), kCrsName, 4326), std::vector<std::string>{"WGS 84"});
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        const auto& [code, name] = cases[(t + round) % cases.size()];
        auto c = image.connection();
        if (rows_for(*c, kCrsName, code) != std::vector<std::string>{name}) ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(image.programs->size(), 1u);
}

std::shared_ptr<const Program> program_on(std::shared_ptr<const core::Schema> schema) {
  auto p = std::make_shared<Program>();
  p->schema = std::move(schema);
  return p;
}

TEST(ProgramCache, ServesOnlyItsSchemaAndCookieAndForgetsTheLeastRecentlyUsed) {
  auto schema = std::make_shared<const core::Schema>();
  auto other_schema = std::make_shared<const core::Schema>();
  ProgramCache cache(2);
  auto a = program_on(schema);
  cache.insert("a", 7, a);
  EXPECT_EQ(cache.find("a", schema.get(), 7), a);
  EXPECT_EQ(cache.find("a", other_schema.get(), 7), nullptr);
  EXPECT_EQ(cache.find("a", schema.get(), 8), nullptr);
  EXPECT_EQ(cache.find("b", schema.get(), 7), nullptr);

  // A new translation of a text replaces the old one.
  auto a_after_change = program_on(other_schema);
  cache.insert("a", 8, a_after_change);
  EXPECT_EQ(cache.find("a", schema.get(), 7), nullptr);
  EXPECT_EQ(cache.find("a", other_schema.get(), 8), a_after_change);
  EXPECT_EQ(cache.size(), 1u);

  auto b = program_on(schema);
  auto c = program_on(schema);
  cache.insert("b", 7, b);
  EXPECT_NE(cache.find("a", other_schema.get(), 8), nullptr);  // "a" is now the more recent
  cache.insert("c", 7, c);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.find("b", schema.get(), 7), nullptr);
  EXPECT_EQ(cache.find("a", other_schema.get(), 8), a_after_change);
  EXPECT_EQ(cache.find("c", schema.get(), 7), c);
}

TEST(ProgramCache, WhatIsNeverShared) {
  testing::SharedImage image;
  // Only a database over an image with a given schema shares programs; one that does is read-only, so
  // its schema never changes under what it compiled.
  auto without_schema = Database::open_over_image(testing::epsg_image(), nullptr, image.programs);
  ASSERT_TRUE(without_schema.ok());
  EXPECT_EQ((*without_schema)->program_cache(), nullptr);
  auto c = image.connection();
  auto create = testing::query_rows(*c, "CREATE TABLE t(x)");
  ASSERT_FALSE(create.ok());
  EXPECT_EQ(create.error().kind(), EngineError::Kind::ReadOnly);

  // Statements other than a plain SELECT are translated for their connection alone.
  for (const char* sql : {"EXPLAIN SELECT 1", "PRAGMA user_version", "SELECT 1 UNION SELECT 2"}) {
    auto s = c->prepare(sql);
    ASSERT_TRUE(s.ok()) << sql << ": " << s.error().to_string();
    ASSERT_TRUE(testing::rows_of(**s).ok()) << sql;
  }
  EXPECT_EQ(image.programs->size(), 1u);  // the compound SELECT

  // With another database attached, names may resolve elsewhere: nothing is taken or kept.
  auto attached = image.connection();
  ASSERT_EQ(testing::query_text(*attached, "ATTACH ':memory:' AS aux"), "");
  EXPECT_EQ(testing::query_text(*attached, "SELECT count(*) FROM aux.sqlite_schema"), "0");
  EXPECT_EQ(image.programs->size(), 1u);
  auto kept = image.connection()->prepare(kCrsName);
  auto not_taken = attached->prepare(kCrsName);
  ASSERT_TRUE(kept.ok() && not_taken.ok());
  EXPECT_NE(&(*kept)->program(), &(*not_taken)->program());
}

}  // namespace
}  // namespace quorl

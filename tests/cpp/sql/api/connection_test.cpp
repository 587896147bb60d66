/*
 * Checks what a connection takes from its database and what it keeps to itself, then how a
 * prepared statement describes its columns. Databases are either empty in memory or opened from a
 * shared image, and each test builds its own connections. Results are dereferenced unchecked where
 * a failure would only mean broken set-up.
 */
#include <gtest/gtest.h>

#include "api_fixture.hpp"

namespace quorl {
namespace {

TEST(Connection, CacheSizeComesFromTheHeader) {
  EXPECT_EQ(testing::memory_connection()->cache_size(), -2000);
  EXPECT_EQ(testing::epsg_connection()->cache_size(), -2000);  // a stored 0 reads as the default
}

TEST(Connection, PagesAreCachedPerConnection) {
  auto db = *Database::open_from_memory(testing::epsg_image());
  auto a = *db->connect();
  auto b = *db->connect();
  // Addresses are compared, so both connections must be alive here; a freed pager's address could
  // be reused.
  EXPECT_NE(&a->pager()->page_cache(), &b->pager()->page_cache());
  EXPECT_NE(a->pager(), b->pager());
}

TEST(Connection, CloseRunsOnce) {
  auto c = testing::memory_connection();
  // Without this attachment the lookup of aux after the close would find nothing anyway and prove
  // nothing.
  ASSERT_TRUE(c->attach_database("", "aux").ok());
  c->close();
  EXPECT_TRUE(c->is_closed());
  EXPECT_EQ(c->database_index("aux"), std::nullopt);  // the attached list was released
  c->close();
  EXPECT_TRUE(c->is_closed());
}

TEST(Connection, OpenLoadsTheSchemaAndStatistics) {
  auto db = *Database::open_from_memory(testing::epsg_image());
  auto schema = db->schema().read();
  EXPECT_NE(schema->get_table("epsg_coordinatereferencesystem"), nullptr);
  EXPECT_NE(schema->get_table("sqlite_schema"), nullptr);
  auto empty = *Database::open_memory();
  EXPECT_EQ(empty->schema().read()->tables().size(), 1u);  // sqlite_schema alone
}

TEST(Connection, StatementsOutliveNothingUnsafely) {
  // Declared outside the block so that it outlives c, the caller's only handle on the connection.
  std::unique_ptr<Statement> statement;
  {
    auto c = testing::epsg_connection();
    statement =
        *c->prepare("SELECT coord_ref_sys_name FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code = 4326");
  }
  // The program holds the connection: the statement still runs after the caller let go of it.
  EXPECT_EQ(*testing::rows_of(*statement), (std::vector<std::string>{"WGS 84"}));
}

TEST(Statement, ColumnNamesAndDeclaredTypes) {
  auto c = testing::epsg_connection();
  // The code -1 matches no row, so names and types must come from preparing the statement, not
  // from a row.
  auto s = *c->prepare(
      "SELECT c.coord_ref_sys_code AS x, 2, c.coord_ref_sys_name, c.coord_ref_sys_code + 1, c.rowid "
      "FROM epsg_coordinatereferencesystem c WHERE c.coord_ref_sys_code = -1");
  ASSERT_EQ(s->column_count(), 5u);
  EXPECT_EQ(s->column_name(0), "x");
  EXPECT_EQ(s->column_name(1), "2");
  EXPECT_EQ(s->column_name(2), "coord_ref_sys_name");
  EXPECT_EQ(s->column_name(3), "c.coord_ref_sys_code + 1");
  EXPECT_EQ(s->column_name(4), "coord_ref_sys_code");  // the rowid alias
  EXPECT_EQ(s->column_decltype(0), "INTEGER");
  EXPECT_EQ(s->column_decltype(1), std::nullopt);
  EXPECT_EQ(s->column_decltype(2), "TEXT");
  EXPECT_EQ(s->column_decltype(3), std::nullopt);
  // Index 9 is past the five columns and gives no type, as an expression does.
  EXPECT_EQ(s->column_decltype(9), std::nullopt);
  // No row matches: Done without a row, the names still there.
  EXPECT_EQ(*s->step(), StepResult::Done);
  // Stepping a finished statement again stays at Done.
  EXPECT_EQ(*s->step(), StepResult::Done);
  EXPECT_FALSE(s->has_row());
}

}  // namespace
}  // namespace quorl

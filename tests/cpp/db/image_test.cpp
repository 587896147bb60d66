// The embedded CRS database image as a file: its header, its layout rules (no triggers, no column the
// compatibility layer would read as a date, time or UUID, statistics present), its metadata, and every
// tree whole by the engine's integrity check.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "db/embedded_image.hpp"
#include "db_fixture.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/storage/btree/integrity.hpp"
#include "sql/core/storage/database.hpp"

namespace meridra::db {
namespace {

using testing::embedded;

TEST(EmbeddedImage, HeaderMarksARollbackJournalDatabaseOf4096BytePages) {
  const std::span<const std::uint8_t> image = embedded_crs_database();
  ASSERT_GT(image.size(), 100u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), 16), std::string("SQLite format 3\0", 16));
  EXPECT_EQ(image[16] * 256 + image[17], 4096);
  EXPECT_EQ(image[18], 1);
  EXPECT_EQ(image[19], 1);
  EXPECT_EQ(image.size() % 4096, 0u);
}

TEST(EmbeddedImage, LayoutRulesAndMetadata) {
  auto objects = embedded().query("SELECT type, name, sql FROM sqlite_schema");
  ASSERT_TRUE(objects.ok());
  std::set<std::string> tables;
  const std::regex date_like(R"(\b(DATE|TIME|TIMESTAMP|DATETIME|UUID)\b)", std::regex::icase);
  for (const SqlRow& row : *objects) {
    const std::string type = *column_text(row, 0), name = *column_text(row, 1);
    EXPECT_NE(type, "trigger") << name;
    if (type == "table") tables.insert(name);
    if (std::optional<std::string> sql = column_text(row, 2)) EXPECT_FALSE(std::regex_search(*sql, date_like)) << *sql;
  }
  for (const char* t : {"geodetic_crs", "projected_crs", "vertical_crs", "compound_crs", "usage", "extent",
                        "helmert_transformation_table", "grid_alternatives", "unsupported_crs", "deprecation",
                        "sqlite_stat1"}) {
    EXPECT_TRUE(tables.count(t)) << t;
  }
  auto metadata = embedded().query("SELECT key, value FROM metadata");
  ASSERT_TRUE(metadata.ok());
  std::map<std::string, std::string> m;
  for (const SqlRow& row : *metadata) m[*column_text(row, 0)] = *column_text(row, 1);
  EXPECT_EQ(m["DATABASE.LAYOUT.VERSION.MAJOR"], "1");
  EXPECT_EQ(m["DATABASE.LAYOUT.VERSION.MINOR"], "6");
  EXPECT_EQ(m["EPSG.VERSION"], "v12.057");
  EXPECT_EQ(m["EPSG.DATE"], "2026-06-17");
  EXPECT_TRUE(embedded().query("SELECT * FROM grid_alternatives")->empty());
  auto preference = embedded().query("SELECT * FROM authority_to_authority_preference");
  ASSERT_EQ(preference->size(), 1u);
  EXPECT_EQ(column_text(preference->front(), 2), "PROJ,EPSG,NKG");
}

// The engine registers no extension by itself; the handle's connection gets the system's two, on either
// road to the image.
TEST(EmbeddedImage, ItsConnectionCarriesTheUuidAndDateTimeFunctions) {
  for (bool shared : {true, false}) {
    auto handle = shared ? CrsDatabase::open() : CrsDatabase::open_image(embedded_crs_database());
    ASSERT_TRUE(handle.ok()) << shared;
    auto rows = (*handle)->query("SELECT length(uuid4_str()), time_fmt_date(make_date(2024, 5, 17))");
    ASSERT_TRUE(rows.ok()) << shared;
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(column_text(rows->front(), 0), "36") << shared;
    EXPECT_EQ(column_text(rows->front(), 1), "2024-05-17") << shared;
  }
}

TEST(EmbeddedImage, CodesMeetTextAndIntegerComparisons) {
  for (const char* where : {"code='4326'", "code=CAST('4326' AS INTEGER)", "code=4326"}) {
    auto rows = embedded().query(std::string("SELECT name FROM geodetic_crs WHERE auth_name='EPSG' AND ") + where);
    ASSERT_TRUE(rows.ok()) << where;
    ASSERT_EQ(rows->size(), 1u) << where;
  }
  // Codes come back as integers, so they read as the same decimal text either way.
  auto code = embedded().query("SELECT code FROM extent WHERE code='1262'");
  ASSERT_EQ(code->size(), 1u);
  EXPECT_TRUE(code->front()[0].is<strellum::sql_value::I64>());
}

TEST(EmbeddedImage, EveryTreePassesTheIntegrityCheck) {
  auto storage = quorl::core::StorageDatabase::open_over_image(embedded_crs_database());
  ASSERT_TRUE(storage.ok());
  auto roots = embedded().query("SELECT name, rootpage FROM sqlite_schema WHERE rootpage > 0");
  ASSERT_TRUE(roots.ok());
  std::vector<std::pair<std::string, std::uint64_t>> trees = {{"sqlite_schema", 1}};
  for (const SqlRow& row : *roots) {
    trees.emplace_back(*column_text(row, 0), static_cast<std::uint64_t>(*column_number(row, 1)));
  }
  auto pager = (*storage)->connect();
  // A pager reads pages only inside a read snapshot.
  ASSERT_TRUE(pager->begin_read_tx().ok());
  for (const auto& [name, root] : trees) {
    std::vector<quorl::core::IntegrityCheckError> findings;
    EXPECT_TRUE(quorl::core::integrity_check_tree(root, findings, *pager).ok()) << name;
    EXPECT_TRUE(findings.empty()) << name << ": " << findings.front().to_string();
  }
}

}  // namespace
}  // namespace meridra::db

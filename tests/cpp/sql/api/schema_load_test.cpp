// The schema load at open over a database file whose schema table is written here through the b-tree
// layer: a virtual table whose module nobody registered is left out with a warning and the tables after
// it load; a schema row that cannot be read fails the open.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/core/schema/statistics.hpp"
#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/types/record.hpp"

namespace quorl {
namespace {

using core::Value;

class SchemaLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("quorl_schema_load_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A new database file whose schema table holds `rows` (type, name, tbl_name, rootpage, sql); a row
  // whose rootpage is -1 gets a new table b-tree holding the rows `contents` gives for its name.
  std::string database_with(std::vector<std::vector<Value>> rows,
                            const std::map<std::string, std::vector<std::vector<Value>>>& contents = {}) {
    const std::string path = (dir_ / ("db" + std::to_string(++count_) + ".db")).string();
    auto io = std::make_shared<core::FileIo>();
    auto storage = *core::StorageDatabase::open_file(io, path, core::kOpenCreate);
    auto pager = storage->connect();
    EXPECT_EQ(*pager->begin_read_tx(), core::LockOutcome::Ok);
    EXPECT_EQ(*pager->begin_write_tx(), core::LockOutcome::Ok);
    {
      core::BTreeCursor schema(pager, 1);
      std::int64_t rowid = 0;
      for (auto& row : rows) {
        if (row[3].is_integer() && row[3].as_integer() == -1) {
          const std::uint32_t root = *pager->create_btree(core::kCreateBTreeTable);
          row[3] = Value::integer(root);
          if (auto it = contents.find(std::string(row[1].text_bytes())); it != contents.end()) {
            core::BTreeCursor table(pager, root);
            std::int64_t id = 0;
            for (const auto& values : it->second) {
              core::ImmutableRecord rec = core::ImmutableRecord::from_values(std::span<const Value>(values));
              EXPECT_TRUE(table.insert(core::TableRowId{++id, rec.payload()}).ok());
            }
          }
        }
        core::ImmutableRecord rec = core::ImmutableRecord::from_values(std::span<const Value>(row));
        EXPECT_TRUE(schema.insert(core::TableRowId{++rowid, rec.payload()}).ok());
      }
    }
    EXPECT_TRUE(pager->commit_tx().ok());
    EXPECT_TRUE(pager->checkpoint_shutdown().ok());
    return path;
  }

  std::filesystem::path dir_;
  int count_ = 0;
};

std::vector<Value> row(const char* type, const char* name, std::int64_t root, const char* sql) {
  return {Value::text(type), Value::text(name), Value::text(name), Value::integer(root), Value::text(sql)};
}

TEST_F(SchemaLoad, UnregisteredModuleWarnsAndTheRestLoads) {
  const std::string path = database_with({
      row("table", "vt", 0, "CREATE VIRTUAL TABLE vt USING no_such_module(1)"),
      row("table", "after", -1, "CREATE TABLE after(a INTEGER, b TEXT)"),
  });
  // The warning is the caller's to show: the open hands it over and writes nothing itself.
  ::testing::internal::CaptureStderr();
  auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(db.ok()) << db.error().to_string();
  const std::vector<std::string> left_out{"Virtual table module not found: no_such_module"};
  EXPECT_EQ((*db)->open_warnings(), left_out);
  auto schema = (*db)->schema().read();
  EXPECT_EQ(schema->get_table("vt"), nullptr);
  ASSERT_NE(schema->get_table("after"), nullptr);
  auto c = *(*db)->connect();
  auto rows = testing::query_rows(*c, "SELECT count(*) FROM after");
  ASSERT_TRUE(rows.ok()) << rows.error().to_string();
  EXPECT_EQ(*rows, (std::vector<std::string>{"0"}));

  // Attached, the same file's warning waits on the attaching connection until taken, once.
  auto memory = testing::memory_connection();
  ::testing::internal::CaptureStderr();
  auto attached = testing::query_rows(*memory, "ATTACH '" + path + "' AS aux");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(attached.ok()) << attached.error().to_string();
  EXPECT_EQ(memory->take_warnings(), left_out);
  EXPECT_TRUE(memory->take_warnings().empty());
  EXPECT_EQ(*testing::query_rows(*memory, "SELECT count(*) FROM aux.after"), (std::vector<std::string>{"0"}));
}

TEST_F(SchemaLoad, AnUnreadableSchemaRowFailsTheOpen) {
  const std::string path = database_with({row("table", "t", -1, "CREATE TABLE t(a COLLATE klingon)")});
  auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.error().to_string(),
            "Corrupt database: malformed database schema (t): no such collation sequence: klingon");
}

// Rows that another writer left damaged: the open, and ATTACH, fail with an error naming the row's object,
// never with a bare conversion error that leaves the reader to guess which of the rows is at fault.
TEST_F(SchemaLoad, ADamagedSchemaRowIsNamed) {
  using V = Value;
  struct Case {
    std::vector<Value> damaged;
    std::string error;
  };
  const Case cases[] = {
      {{V::text("table"), V::text("t_a"), V::text("t_a"), V::null(), V::text("CREATE TABLE t_a(x)")},
       "Corrupt database: malformed database schema (t_a): Expected integer value"},
      {{V::text("table"), V::text("t_b"), V::text("t_b"), V::text("3"), V::text("CREATE TABLE t_b(x)")},
       "Corrupt database: malformed database schema (t_b): Expected integer value"},
      {{V::text("index"), V::text("i_a"), V::text("t"), V::real(2.5), V::text("CREATE INDEX i_a ON t(a)")},
       "Corrupt database: malformed database schema (i_a): Expected integer value"},
      {{V::text("table"), V::text("t_c"), V::text("t_c"), V::integer(5), V::null()},
       "Corrupt database: malformed database schema (t_c): Expected text value"},
      {{V::integer(7), V::text("t_d"), V::text("t_d"), V::integer(5), V::text("CREATE TABLE t_d(x)")},
       "Corrupt database: malformed database schema (t_d): Expected text value"},
      {{V::text("table"), V::null(), V::text("t_e"), V::integer(5), V::text("CREATE TABLE")},
       "Corrupt database: malformed database schema (NULL): "},
      {{V::text("index"), V::text("i_f"), V::text("gone"), V::integer(5), V::text("CREATE INDEX i_f ON gone(a)")},
       "Corrupt database: malformed database schema (i_f): invariant: table must exist before index is added"},
  };
  for (const Case& c : cases) {
    const std::string path = database_with({row("table", "t", -1, "CREATE TABLE t(a)"), c.damaged});
    auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
    ASSERT_FALSE(db.ok()) << c.error;
    EXPECT_EQ(db.error().to_string().substr(0, c.error.size()), c.error);
    auto attached = testing::query_rows(*testing::memory_connection(), "ATTACH '" + path + "' AS aux");
    ASSERT_FALSE(attached.ok()) << c.error;
    EXPECT_EQ(attached.error().to_string().substr(0, c.error.size()), c.error);
  }
}

// A trigger another writer stored, whose body writes the schema table, is refused when it would fire: the
// statement that fires it fails and writes nothing.
TEST_F(SchemaLoad, AStoredTriggerMayNotWriteTheSchemaTable) {
  const std::string path = database_with(
      {row("table", "t", -1, "CREATE TABLE t(a)"),
       {Value::text("trigger"), Value::text("wipe"), Value::text("t"), Value::integer(0),
        Value::text("CREATE TRIGGER wipe AFTER INSERT ON t BEGIN UPDATE sqlite_master SET rootpage = NULL; END")}});
  auto c = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
  auto inserted = testing::query_rows(*c, "INSERT INTO t VALUES (1)");
  ASSERT_FALSE(inserted.ok());
  // The write fails naming the trigger that cannot run, and the statement in it.
  EXPECT_EQ(inserted.error().to_string(), "Parse error: trigger wipe cannot run UPDATE sqlite_master SET rootpage = "
                                          "NULL: table sqlite_master may not be modified");
  EXPECT_EQ(*testing::query_rows(*c, "SELECT count(*) FROM t"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(*testing::query_rows(*c, "SELECT count(*) FROM sqlite_schema WHERE rootpage IS NULL"),
            (std::vector<std::string>{"0"}));
}

TEST_F(SchemaLoad, StatisticsLoadWhenTheTableExists) {
  // Without sqlite_stat1 nothing is read; with it, its text rows become the schema's statistics.
  const std::string plain = database_with({row("table", "t", -1, "CREATE TABLE t(a)")});
  EXPECT_TRUE((*Database::open_file(std::make_shared<core::FileIo>(), plain))->schema().read()->statistics().empty());
  const std::string analysed =
      database_with({row("table", "t", -1, "CREATE TABLE t(a)"),
                     row("table", "sqlite_stat1", -1, "CREATE TABLE sqlite_stat1(tbl,idx,stat)")},
                    {{"sqlite_stat1",
                      {{Value::text("t"), Value::text("i"), Value::text("10 2")},
                       {Value::text("t"), Value::null(), Value::text("10")},
                       {Value::integer(1), Value::text("x"), Value::text("5")}}}});
  auto db = Database::open_file(std::make_shared<core::FileIo>(), analysed);
  ASSERT_TRUE(db.ok()) << db.error().to_string();
  const auto& stats = (*db)->schema().read()->statistics();
  const auto* numbers = core::stat1_lookup(stats, "t", "i");
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(*numbers, (std::vector<std::int64_t>{2}));
  EXPECT_EQ(stats.at("t").row_count, 10);
  EXPECT_EQ(stats.size(), 1u);  // the row whose table is not text is skipped
}

}  // namespace
}  // namespace quorl

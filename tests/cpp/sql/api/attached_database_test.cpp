/*
 * Exercises attaching and detaching databases on one connection, mostly through its C++ calls and
 * at the end through SQL text. The cases share one numbering: index 0 is main, index 1 is the
 * temporary database, and attached databases start at 2. They compare whole error messages, so a
 * change of wording in the engine fails here too. Each test opens its own connection, so no
 * attachment carries over from one to the next.
 */
#include <gtest/gtest.h>

#include <random>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using core::vdbe::TransactionState;
using testing::memory_connection;

// Success maps to "ok", so a call that should have been refused shows up as a plain text mismatch
// instead of an error being read from a status that has none.
std::string error_text(const EngineStatus& st) { return st.ok() ? "ok" : st.error().to_string(); }

TEST(AttachedDatabases, NamesNormaliseAndRefuseDuplicates) {
  auto c = memory_connection();
  ASSERT_TRUE(c->attach_database(":memory:", "Aux").ok());
  // Quotes are stripped and case is folded before names are compared, so all five spellings find
  // the database attached as "Aux", and the message shows the folded form.
  for (const char* name : {"aux", "AUX", "[aux]", "`aux`", "\"Aux\""}) {
    EXPECT_EQ(c->database_index(name), 2u) << name;
    EXPECT_EQ(error_text(c->attach_database(":memory:", name)),
              "Invalid argument supplied: database aux is already in use")
        << name;
  }
  // The name is reserved even though this connection has not opened its temporary database.
  EXPECT_EQ(error_text(c->attach_database(":memory:", "sqlite_temp")),
            "Invalid argument supplied: database sqlite_temp is already in use");
  EXPECT_EQ(error_text(c->attach_database(":memory:", "MAIN")),
            "Invalid argument supplied: database main is already in use");
  EXPECT_EQ(c->database_name(2), "aux");
  EXPECT_EQ(c->database_index("main"), 0u);
  EXPECT_EQ(c->database_index("sqlite_temp"), 1u);
  EXPECT_EQ(c->database_index("other"), std::nullopt);
}

TEST(AttachedDatabases, LimitAndSlotReuse) {
  auto c = memory_connection();
  // Main and temp do not count towards the limit: db0 to db9 take indexes 2 to 11, and the
  // eleventh attach is refused.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(c->attach_database("", "db" + std::to_string(i)).ok()) << i;
  EXPECT_EQ(error_text(c->attach_database("", "one_more")),
            "Invalid argument supplied: too many attached databases - max 10");
  // Detaching leaves a free slot that the next attach fills. Were the later databases moved down
  // instead, "again" would land at index 11.
  ASSERT_TRUE(c->detach_database("db3").ok());
  ASSERT_TRUE(c->attach_database("", "again").ok());
  EXPECT_EQ(c->database_index("again"), 5u);  // db3 sat in slot 5
}

TEST(AttachedDatabases, DetachRefusals) {
  auto c = memory_connection();
  // Main and temp under every name and quoting they answer to.
  const std::pair<const char*, const char*> own[] = {
      {"main", "main"},        {"MAIN", "main"},        {"[Main]", "main"},
      {"TEMP", "temp"},        {"\"temp\"", "temp"},    {"sqlite_temp", "sqlite_temp"},
      {"`SQLITE_TEMP`", "sqlite_temp"}, {"[Sqlite_Temp]", "sqlite_temp"}};
  for (const auto& [name, normalised] : own) {
    // The message carries the name unquoted and in lower case, but sqlite_temp is not rewritten to
    // temp.
    EXPECT_EQ(error_text(c->detach_database(name)),
              std::string("Invalid argument supplied: cannot detach database ") + normalised)
        << name;
  }
  EXPECT_EQ(error_text(c->detach_database("nope")), "Invalid argument supplied: no such database: nope");
  ASSERT_TRUE(c->attach_database("", "aux").ok());
  // Clearing the flag by hand stands for an open transaction; no BEGIN is run.
  c->auto_commit = false;
  EXPECT_EQ(error_text(c->detach_database("aux")), "Transaction error: cannot DETACH database within transaction");
  EXPECT_EQ(error_text(c->attach_database("", "aux2")), "Transaction error: cannot ATTACH database within transaction");
  // The flag must be set again first, or the next refusal would report the connection's
  // transaction and not the lock on aux.
  c->auto_commit = true;
  // A database holding a transaction stays attached.
  ASSERT_TRUE(c->begin_database_transaction(2, true).ok());
  EXPECT_EQ(c->database_transaction_state(2), TransactionState::Write);
  EXPECT_EQ(error_text(c->detach_database("aux")), "Transaction error: database aux is locked");
  EXPECT_EQ(c->database_index("aux"), 2u);
  ASSERT_TRUE(c->commit_database_transaction(2, false).ok());
  EXPECT_EQ(c->database_transaction_state(2), TransactionState::None);
  EXPECT_TRUE(c->detach_database("aux").ok());
  EXPECT_EQ(c->database_index("aux"), std::nullopt);
}

TEST(AttachedDatabases, TempDatabaseAndIndexErrors) {
  auto c = memory_connection();
  // Slot 1 has its name from the start, but no pager until ensure_temp_index makes one.
  EXPECT_EQ(c->database_name(1), "temp");
  EXPECT_EQ(c->database_pager(1).error().to_string(), "Internal error: no such database: index 1");
  EXPECT_EQ(c->begin_database_transaction(4, false).error().to_string(), "Internal error: no such database: index 4");
  EXPECT_EQ(error_text(c->set_database_transaction_state(3, TransactionState::Read)),
            "Internal error: no such database: index 3");
  EXPECT_EQ(error_text(c->reload_database_schema(2, std::nullopt)), "Internal error: no such database: index 2");
  ASSERT_EQ(*c->ensure_temp_index(), 1u);
  EXPECT_TRUE(c->database_pager(1).ok());
  // A second call returns the same index, so callers need not check whether the temporary database
  // exists.
  EXPECT_EQ(*c->ensure_temp_index(), 1u);
  // The temporary database is the connection's own under its other name too: DETACH sqlite_temp is
  // refused as DETACH temp is, and leaves it there.
  EXPECT_EQ(error_text(c->detach_database("sqlite_temp")),
            "Invalid argument supplied: cannot detach database sqlite_temp");
  EXPECT_TRUE(c->database_pager(1).ok());
}

TEST(AttachedDatabases, TranslationSeesAttachedTablesByBareName) {
  auto c = memory_connection();
  auto main_only = c->translation_schema();
  ASSERT_TRUE(main_only.ok());
  EXPECT_EQ(main_only->get(), c->database()->schema().read().get());  // read in place
  // A private copy: attaching opens the file for writing, and its log must not land beside the dataset.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("meridra_attach_epsg_" + std::to_string(std::random_device{}()) + ".sqlite");
  std::filesystem::copy_file(MERIDRA_EPSG_SOURCE, path, std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(c->attach_database(path.string(), "epsg").ok());
  auto combined = *c->translation_schema();
  // With something attached, the result is a separate schema object and no longer main's own.
  EXPECT_NE(combined.get(), c->database()->schema().read().get());
  ASSERT_NE(combined->get_table("epsg_datum"), nullptr);
  ASSERT_NE(combined->get_table("epsg.epsg_datum"), nullptr);
  // No database qualifier is given, so the bare name alone must resolve to the attached database's
  // index.
  EXPECT_EQ(combined->get_table_database_id(std::nullopt, "epsg_datum"), 2u);
  auto rows = testing::query_rows(*c, "SELECT datum_name FROM epsg_datum WHERE datum_code = 6326");
  ASSERT_TRUE(rows.ok()) << rows.error().to_string();
  EXPECT_EQ(*rows, (std::vector<std::string>{"World Geodetic System 1984 ensemble"}));
  ASSERT_TRUE(c->detach_database("epsg").ok());
  std::filesystem::remove(path);
  // Removing a file that does not exist returns false without throwing, so a missing log is no
  // failure.
  std::filesystem::remove(path.string() + "-wal");
}

// ATTACH takes a file name written as a bare or quoted name as its text, in the case written: "Aux.db" opens
// the file Aux.db beside it, never a new aux.db.
TEST(AttachedDatabases, AFileNameKeepsItsCaseHoweverItIsQuoted) {
  testing::TempDir dir;
  const std::string path = dir.file("Aux.db");
  {
    // The connection closes at the end of this block, before the file is attached below.
    auto made = testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
    ASSERT_EQ(testing::query_text(*made, "CREATE TABLE kept(x)"), "");
    ASSERT_EQ(testing::query_text(*made, "INSERT INTO kept VALUES ('in Aux.db')"), "");
  }
  // Three of these forms are identifier quotes, whose text is folded to lower case when it names a
  // database; the path must escape that.
  for (const std::string& written : {"'" + path + "'", "\"" + path + "\"", "`" + path + "`", "[" + path + "]"}) {
    auto c = memory_connection();
    ASSERT_EQ(testing::query_text(*c, "ATTACH " + written + " AS aux"), "") << written;
    // The row proves that the existing file was opened, since a newly created one would have no
    // table kept.
    EXPECT_EQ(testing::query_text(*c, "SELECT x FROM aux.kept"), "in Aux.db") << written;
    ASSERT_EQ(testing::query_text(*c, "DETACH aux"), "") << written;
  }
  // Where file names are case-sensitive, a folded path would leave a second file here. The list
  // also shows that no log file remains.
  EXPECT_EQ(testing::names_in(dir.path), (std::vector<std::string>{"Aux.db"}));
}

}  // namespace
}  // namespace quorl

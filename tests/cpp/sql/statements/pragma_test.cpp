// PRAGMA statements: names and qualifiers, the settings (read and changed only when the statement runs),
// the header values, the integrity check, the schema listings and the pragma table-valued functions.
#include "statement_fixture.hpp"

#include "sql/core/storage/pager/pager.hpp"
#include "sql/core/translate/pragma/pragma_table_valued.hpp"

namespace quorl::core::testing {
namespace {

TEST(Pragma, NamesAndQualifiers) {
  StatementDb db;
  const std::string list = db.query("PRAGMA pragma_list");
  // Only the two ends of the list are compared, so a name added in the middle needs no edit here.
  // The 35 characters run up to the first letter of the third name, and the last 16 are
  // wal_checkpoint with its two quotes.
  EXPECT_EQ(list.substr(0, 35), "'application_id'; 'auto_vacuum'; 'c");
  EXPECT_EQ(list.substr(list.size() - 16), "'wal_checkpoint'");
  // This one name matches in any case and ignores its argument. TABLE_INFO below is refused, so
  // case folding is not general.
  EXPECT_EQ(db.query("PRAGMA main.PRAGMA_LIST(5)"), list);
  EXPECT_EQ(db.column_names("PRAGMA pragma_list"), "pragma_list");
  EXPECT_EQ(db.exec_error("PRAGMA TABLE_INFO(t)"), "Parse error: Not a valid pragma name");
  EXPECT_EQ(db.exec_error("PRAGMA \"page_size\""), "Parse error: Not a valid pragma name");
  EXPECT_EQ(db.exec_error("PRAGMA aux.user_version"), "Parse error: unknown database aux");
  EXPECT_EQ(db.query("PRAGMA main.page_size"), "4096");
  // Asking for another journal mode is no error: the statement answers with the mode still in
  // force.
  EXPECT_EQ(db.query("PRAGMA journal_mode; PRAGMA journal_mode = delete"), "'wal'; 'wal'");
  // query() returns the error text on failure, so an empty string means that the statement
  // succeeded and gave no rows.
  EXPECT_EQ(db.query("PRAGMA legacy_file_format"), "");
}

// A setting changes when its statement runs, every time it runs, and not before.
TEST(Pragma, SettingsChangeWhenTheStatementRuns) {
  StatementDb db;
  // translate() builds the program and never steps it, so neither setting may have moved when the
  // next query reads them.
  ASSERT_TRUE(db.translate("PRAGMA cache_size = 3000").ok());
  ASSERT_TRUE(db.translate("PRAGMA synchronous = OFF").ok());
  EXPECT_EQ(db.query("PRAGMA cache_size; PRAGMA synchronous"), "0; 1");
  // Each case gives the value set, the value read back and the page cache's capacity in pages. A
  // negative size counts KiB: 2000 * 1024 / 4096 gives 500 pages. Sizes under 10 pages are raised
  // to 10, and the raised number is what reads back: -20 would be 5 pages, so it reads 10 and not
  // -20.
  const struct {
    const char* set;
    const char* read;
    std::size_t capacity;
  } cases[] = {{"5", "10", 10}, {"0", "10", 10}, {"3000", "3000", 3000},
               {"-2000", "-2000", 500}, {"-20", "10", 10}, {"2.9", "10", 10}};
  // The cases share one connection, so each must also replace the one before: -20 has to bring the
  // capacity down from 500 to 10.
  for (const auto& c : cases) {
    db.exec_ok(std::string("PRAGMA cache_size = ") + c.set);
    EXPECT_EQ(db.query("PRAGMA cache_size"), c.read) << c.set;
    // The capacity is asked of the pager itself, which proves that the setting reached the cache
    // and was not just remembered for reading back.
    EXPECT_EQ(db.pager->page_cache().capacity(), c.capacity) << c.set;
  }
  // Setting gives no row, so four statements leave two values. The parenthesised form sets just as
  // the equals sign does.
  EXPECT_EQ(db.query("PRAGMA synchronous = FULL; PRAGMA synchronous; PRAGMA synchronous(3); PRAGMA synchronous"),
            "2; 3");
  // A number out of range and an unknown word have separate messages, each naming the refused
  // value.
  EXPECT_EQ(db.exec_error("PRAGMA synchronous = 4"), "Invalid argument supplied: invalid synchronous mode value: 4");
  EXPECT_EQ(db.exec_error("PRAGMA synchronous = maybe"), "Invalid argument supplied: invalid synchronous mode: maybe");
  EXPECT_EQ(db.exec_error("PRAGMA cache_size = 'x'"),
            "Invalid argument supplied: signed-number must follow the format: ([+|-] numeric-literal)");
  // The page size of an existing database never changes.
  EXPECT_EQ(db.query("PRAGMA page_size = 8192; PRAGMA page_size = abc; PRAGMA page_size"), "4096");
}

TEST(Pragma, HeaderValuesPersist) {
  StatementDb db;
  db.exec_ok("PRAGMA user_version = 7; PRAGMA application_id = 1");
  EXPECT_EQ(db.query("PRAGMA user_version; PRAGMA application_id"), "7; 1");
  // A negative value must come back with its sign, although the header field is just four bytes.
  db.exec_ok("PRAGMA application_id = -1");
  EXPECT_EQ(db.query("PRAGMA application_id"), "-1");
  // The header's four bytes read back signed: a value outside them is refused, not stored as another.
  EXPECT_EQ(db.exec_error("PRAGMA application_id = 4294967297"),
            "Invalid argument supplied: application_id must be between -2147483648 and 2147483647, got 4294967297");
  // A real too large for any integer meets the same range check, and the message prints it as a
  // real.
  EXPECT_EQ(db.exec_error("PRAGMA application_id = 1e20"),
            "Invalid argument supplied: application_id must be between -2147483648 and 2147483647, got 1e+20");
  // Neither refused statement may have written. 4294967297 is 2^32 + 1, so cutting it to four
  // bytes would have left 1 here instead of -1.
  EXPECT_EQ(db.query("PRAGMA application_id"), "-1");
  EXPECT_EQ(db.exec_error("PRAGMA application_id = 'x'"),
            "Invalid argument supplied: signed-number must follow the format: ([+|-] numeric-literal)");
  db.exec_ok("CREATE TABLE t(a)");
  const std::string version = db.query("PRAGMA schema_version");
  EXPECT_EQ(version, "1");
  // The second connection has its own pager and schema, so the values below must come from the
  // stored database. Two pages are page 1 and the root of t.
  db.reopen();
  EXPECT_EQ(db.query("PRAGMA user_version; PRAGMA schema_version; PRAGMA page_count"), "7; 1; 2");
}

// The mode lives in the header: offset 52 non-zero for auto-vacuum (the largest root page, 1 before any
// table), offset 64 non-zero for incremental. On and off switch only before the first page after page 1.
TEST(Pragma, AutoVacuumAndCheckpoint) {
  StatementDb db;
  auto fields = [&] {
    return std::to_string(db.pager->header().vacuum_mode_largest_root_page) + "," +
           std::to_string(db.pager->header().incremental_vacuum_enabled);
  };
  EXPECT_EQ(db.query("PRAGMA auto_vacuum"), "0");
  db.exec_ok("PRAGMA auto_vacuum = FULL");
  EXPECT_EQ(db.query("PRAGMA auto_vacuum"), "1");
  EXPECT_EQ(fields(), "1,0");
  db.exec_ok("PRAGMA auto_vacuum = none");
  EXPECT_EQ(db.query("PRAGMA auto_vacuum"), "0");
  EXPECT_EQ(fields(), "0,0");
  db.exec_ok("PRAGMA auto_vacuum = incremental");
  EXPECT_EQ(db.query("PRAGMA auto_vacuum"), "2");
  EXPECT_EQ(fields(), "1,1");
  // Going from incremental to full clears the second field and keeps the first: 1,1 becomes 1,0.
  db.exec_ok("PRAGMA auto_vacuum = 1");
  EXPECT_EQ(fields(), "1,0");
  // The quoted 'full' is refused although the bare word is accepted above.
  for (const char* bad : {"PRAGMA auto_vacuum = 3", "PRAGMA auto_vacuum = sideways", "PRAGMA auto_vacuum = 'full'"}) {
    EXPECT_EQ(db.exec_error(bad), "Invalid argument supplied: invalid auto vacuum mode") << bad;
  }
  db.exec_ok("CREATE TABLE t(a)");
  EXPECT_EQ(fields(), "3,0");  // page 2 is the pointer map, page 3 the table's root
  // With a table in place, turning the mode off is ignored without an error, and the query still
  // reads 1. Moving between full and incremental still works, as the next change shows.
  db.exec_ok("PRAGMA auto_vacuum = none");
  EXPECT_EQ(db.query("PRAGMA auto_vacuum"), "1");
  db.exec_ok("PRAGMA auto_vacuum = incremental");
  EXPECT_EQ(fields(), "3,1");
  // Just the busy column is compared, since the other two count frames and would tie the test to
  // how much was written before.
  EXPECT_EQ(db.query("PRAGMA wal_checkpoint").substr(0, 2), "0|");
  EXPECT_EQ(db.query("PRAGMA wal_checkpoint(PASSIVE)").substr(0, 2), "0|");
  EXPECT_EQ(db.column_names("PRAGMA wal_checkpoint"), "busy,log,checkpointed");
  // A mode that is known but not supported gets a different message from a word that is no mode at
  // all.
  EXPECT_EQ(db.exec_error("PRAGMA wal_checkpoint(full)"), "Parse error: only Passive mode supported");
  EXPECT_EQ(db.exec_error("PRAGMA wal_checkpoint(sideways)"),
            "Parse error: Unknown Checkpoint Mode: Matching variant not found");
}

TEST(Pragma, IntegrityCheckCoversTablesAndIndexes) {
  StatementDb db;
  // UNIQUE makes an index of its own, so with tb the check has a table and two indexes to walk.
  db.exec_ok("CREATE TABLE t(a UNIQUE, b); CREATE INDEX tb ON t(b); INSERT INTO t VALUES (1, 2), (3, 4)");
  EXPECT_EQ(db.query("PRAGMA integrity_check"), "'ok'");
  EXPECT_EQ(db.query("PRAGMA integrity_check(5)"), "'ok'");
  EXPECT_EQ(db.column_names("PRAGMA integrity_check"), "integrity_check");
}

TEST(Pragma, SchemaListings) {
  StatementDb db;
  // The schema packs the odd cases together: a two-column foreign key, one naming no parent
  // columns and a table q that does not exist, an INTEGER PRIMARY KEY that gets no index of its
  // own, and a view that renames a column.
  db.exec_ok("CREATE TABLE p(x, y, PRIMARY KEY(x, y));"
             "CREATE TABLE t(id INTEGER NOT NULL DEFAULT 5 PRIMARY KEY, name TEXT UNIQUE, px, py, "
             "FOREIGN KEY (px, py) REFERENCES p(x, y) ON DELETE CASCADE, FOREIGN KEY (name) REFERENCES q);"
             "CREATE INDEX t_name_px ON t(name, px DESC); CREATE VIEW v AS SELECT id AS p, name FROM t");
  EXPECT_EQ(db.column_names("PRAGMA table_info(t)"), "cid,name,type,notnull,dflt_value,pk");
  // The lookup ignores case even for a quoted name. The default is listed as its SQL text, '5',
  // not as the integer.
  EXPECT_EQ(db.query("PRAGMA table_info(\"T\")"),
            "0|'id'|'INTEGER'|1|'5'|1; 1|'name'|'TEXT'|0|NULL|0; 2|'px'|''|0|NULL|0; 3|'py'|''|0|NULL|0");
  EXPECT_EQ(db.query("PRAGMA table_info = t"), db.query("PRAGMA table_info(t)"));
  // View columns are listed without a type, even p, which comes from an INTEGER column.
  EXPECT_EQ(db.query("PRAGMA table_info(v)"), "0|'p'|''|0|NULL|0; 1|'name'|''|0|NULL|0");
  // An unknown table and a missing argument both give no rows rather than an error.
  EXPECT_EQ(db.query("PRAGMA table_info(nosuch); PRAGMA table_info"), "");
  // The newest index first, as a load of the schema rows orders them: the same on a connection reading the
  // file anew.
  EXPECT_EQ(db.query("PRAGMA index_list(t)"), "0|'t_name_px'|0|'c'|0; 1|'sqlite_autoindex_t_1'|1|'u'|0");
  // The middle value is the column's position in the table, counted from 0: name is 1 and px is 2.
  EXPECT_EQ(db.query("PRAGMA index_info(t_name_px)"), "0|1|'name'; 1|2|'px'");
  EXPECT_EQ(db.query("PRAGMA index_info(nosuch)"), "");
  // Both columns of the first key share id 0 and are numbered 0 and 1. The second key names no
  // parent column, so that field is NULL.
  EXPECT_EQ(db.query("PRAGMA foreign_key_list(t)"),
            "0|0|'p'|'px'|'x'|'NO ACTION'|'CASCADE'|'NONE'; 0|1|'p'|'py'|'y'|'NO ACTION'|'CASCADE'|'NONE'; "
            "1|0|'q'|'name'|NULL|'NO ACTION'|'NO ACTION'|'NONE'");
  EXPECT_EQ(db.query("PRAGMA foreign_key_list(v)"), "");
  // Taken while the schema is still the one built by the CREATE statements, to compare with one
  // loaded from the stored schema rows.
  const std::string listed = db.query("PRAGMA index_list(t)");
  db.reopen();
  EXPECT_EQ(db.query("PRAGMA index_list(t)"), listed);
}

TEST(Pragma, TableValuedFunctions) {
  auto info = pragma_table_valued_function("table_info");
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->declared_schema,
            "CREATE TABLE x(cid, name, type, \"notnull\", dflt_value, pk, arg HIDDEN, schema HIDDEN)");
  // The two hidden columns, arg and schema, are the arguments and are not counted as visible: 8
  // declared, 6 visible.
  EXPECT_EQ(info->visible_column_count, 6u);
  EXPECT_EQ(info->max_arg_count, 2u);
  EXPECT_TRUE(info->has_pragma_arg);
  EXPECT_EQ(pragma_table_valued_function("page_count")->declared_schema, "CREATE TABLE x(page_count, schema HIDDEN)");
  EXPECT_EQ(pragma_table_valued_function("user_version")->declared_schema,
            "CREATE TABLE x(user_version, schema HIDDEN)");
  EXPECT_EQ(pragma_table_valued_function("pragma_list")->declared_schema, "CREATE TABLE x(name)");
  for (const char* name : {"wal_checkpoint", "legacy_file_format", "nosuch", "TABLE_INFO", "PRAGMA_LIST"}) {
    auto r = pragma_table_valued_function(name);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), std::string("Parse error: No such table-valued function: pragma_") + name);
  }
}

}  // namespace
}  // namespace quorl::core::testing

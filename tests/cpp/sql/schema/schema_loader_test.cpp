/*
 * Runs the schema loader over rows made up in memory and checks the Schema it fills. Each test
 * lists its rows, passes them through load(), which wraps them in a FakeRows source, and then
 * looks at the tables, indexes, triggers and notes. Bad rows meet one of three ends: passed over
 * silently, skipped with a note, or stopping the load with an error that names the object. Virtual
 * tables go through a registry, played here by FakeRegistry.
 */
#include "sql/core/schema/schema_loader.hpp"

#include <gtest/gtest.h>

#include "fake_rows.hpp"

namespace quorl::core {
namespace {

using testing::FakeRows;
using testing::text;
using Row = std::vector<Value>;

// The cells are in the order the loader reads them: type, name, table name, root page, statement.
// A null sql becomes an SQL NULL, which is how an automatic index is stored.
Row row(const char* type, const char* name, const char* table, std::int64_t root, const char* sql) {
  return {text(type), text(name), text(table), Value::integer(root), sql ? text(sql) : Value::null()};
}

// Mind the order: notes come before the registry here, but after it in load_schema_rows. The row
// source lives only for this call.
EngineStatus load(std::vector<Row> rows, Schema& schema, SchemaLoadNotes* notes = nullptr,
                  VirtualTableRegistry* registry = nullptr) {
  FakeRows source(std::move(rows));
  return load_schema_rows(&source, schema, registry, notes);
}

TEST(SchemaLoader, EmptySchemaTableAndNullStatement) {
  Schema schema;
  ASSERT_TRUE(load({}, schema).ok());
  // The one table is sqlite_schema, which a new Schema holds before anything is loaded.
  EXPECT_EQ(schema.tables().size(), 1u);
  // A null source means there is nothing to read, and that counts as success.
  EXPECT_TRUE(load_schema_rows(nullptr, schema, nullptr).ok());
}

TEST(SchemaLoader, TablesIndexesViewsTriggersInTheirOrder) {
  Schema schema;
  SchemaLoadNotes notes;
  const std::vector<std::string>& skipped = notes.skipped;
  auto st = load(
      {
          row("index", "i_b", "t", 4, "CREATE INDEX i_b ON t(b DESC)"),  // before its table
          row("table", "t", "t", 2, "CREATE TABLE t(a TEXT PRIMARY KEY, b INTEGER UNIQUE)"),
          row("index", "sqlite_autoindex_t_1", "t", 3, nullptr),
          row("index", "sqlite_autoindex_t_2", "t", 5, nullptr),
          row("view", "v", "v", 0, "CREATE VIEW v(\"X\", Y) AS SELECT a, b FROM t"),
          row("view", "bad", "bad", 0, "CREATE TABLE nope(a)"),
          row("trigger", "tr", "t", 0, "CREATE TRIGGER tr UPDATE OF a, B ON t BEGIN SELECT 1; END"),
          row("trigger", "broken", "t", 0, "CREATE TRIGGER broken"),
          row("table", "z", "z", 0, "CREATE TABLE z(q)"),
          row("TABLE", "ignored", "ignored", 9, "CREATE TABLE ignored(a)"),
          row("something", "x", "x", 0, "whatever"),
      },
      schema, &notes);
  ASSERT_TRUE(st.ok()) << st.error().to_string();
  auto indexes = schema.get_indices("t");
  // i_b is here although its row came before the row of t, so an index has to wait until the
  // tables are known.
  ASSERT_EQ(indexes.size(), 3u);
  EXPECT_EQ(indexes[0]->name, "i_b");
  EXPECT_EQ(indexes[0]->columns[0].order, SortOrder::Desc);
  EXPECT_EQ(indexes[1]->name, "sqlite_autoindex_t_1");
  EXPECT_EQ(indexes[1]->columns[0].name, "a");  // the primary key first
  // The second automatic index belongs to the UNIQUE on b and keeps root page 5 from its own row.
  // An automatic index has no statement to name its columns, so a wrong pairing with the
  // constraints would open the wrong tree.
  EXPECT_EQ(indexes[2]->columns[0].name, "b");
  EXPECT_EQ(indexes[2]->root_page, 5u);
  auto view = schema.get_table("v")->view();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(*view->explicit_column_names, (std::vector<std::string>{"X", "Y"}));  // as declared
  EXPECT_TRUE(view->columns.empty());
  EXPECT_EQ(schema.get_table("bad"), nullptr);
  ASSERT_TRUE(schema.has_trigger("tr"));
  auto trigger = schema.get_triggers_for_table("t")[0];
  EXPECT_EQ(trigger->event.kind, TriggerEvent::Kind::Update);
  // The statement says "a, B": the column names of a trigger are stored folded to lower case,
  // while the view above keeps its X and Y as declared.
  EXPECT_EQ(*trigger->event.update_columns, (std::vector<std::string>{"a", "b"}));
  // The statement names no time, and BEFORE is the default.
  EXPECT_EQ(trigger->time, TriggerTime::Before);
  EXPECT_EQ(trigger->commands->size(), 1u);
  EXPECT_FALSE(schema.has_trigger("broken"));
  // A root page of 0 does not keep an ordinary table from being loaded.
  EXPECT_EQ(schema.get_btree_table("z")->root_page, 0u);
  // The type is compared with its case, so "TABLE" is as unknown as "something". Both rows are
  // passed over without a note, which is why only two notes follow.
  EXPECT_EQ(schema.get_table("ignored"), nullptr);
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0],
            "skipping malformed view bad in sqlite_schema: Corrupt database: malformed sqlite_schema entry: expected a "
            "CREATE VIEW statement for bad, got: CREATE TABLE nope(a)");
  // Searching backwards from position 0 makes this a test for a prefix; the parser's own message
  // after it is left open.
  EXPECT_EQ(skipped[1].rfind("skipping malformed trigger broken in sqlite_schema: ", 0), 0u);
}

TEST(SchemaLoader, AnUnusableIndexDoesNotStopTheOthers) {
  Schema schema;
  SchemaLoadNotes notes;
  const std::vector<std::string>& skipped = notes.skipped;
  // i2 indexes an expression and i4 names a column that t lacks, so both are dropped with a note.
  // i3 still finds column b through its quoted "B".
  auto st = load(
      {
          row("table", "t", "t", 2, "CREATE TABLE t(a, b)"),
          row("index", "i1", "t", 3, "CREATE INDEX i1 ON t(a COLLATE NOCASE)"),
          row("index", "i2", "t", 4, "CREATE INDEX i2 ON t(a + 1)"),
          row("index", "i3", "t", 5, "CREATE INDEX i3 ON t(\"B\")"),
          row("index", "i4", "t", 6, "CREATE INDEX i4 ON t(c)"),
      },
      schema, &notes);
  ASSERT_TRUE(st.ok()) << st.error().to_string();
  // A collated column is an index column like any other, ordered under its own collation.
  ASSERT_EQ(schema.get_indices("t").size(), 2u);
  EXPECT_EQ(schema.get_indices("t")[0]->name, "i1");
  EXPECT_EQ(schema.get_indices("t")[0]->columns[0].collation, Collation::NoCase);
  EXPECT_EQ(schema.get_indices("t")[1]->name, "i3");
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(
      skipped[1],
      "skipping index of table t in sqlite_schema: Internal error: Column c is in index i4 but not found in table t");
}

// A row the load cannot use stops it, with an error that names the row's object.
TEST(SchemaLoader, StoppingErrors) {
  // Most rows are built cell by cell because row() cannot put a wrong type into a cell, such as an
  // integer as the name or NULL as the root page.
  struct Case { std::vector<Row> rows; const char* text; };
  // The name in brackets comes from the second cell whatever its type: the integer 12 is printed
  // as 12, and a row whose type cell is wrong is still reported as t.
  const Case cases[] = {
      {{{Value::integer(1), text("t"), text("t"), Value::integer(2), text("x")}},
       "Corrupt database: malformed database schema (t): Expected text value"},
      {{{text("table"), text("t_a"), text("t_a"), Value::null(), text("CREATE TABLE t_a(a)")}},
       "Corrupt database: malformed database schema (t_a): Expected integer value"},
      {{{text("index"), text("i"), text("t"), Value::null(), text("CREATE INDEX i ON t(a)")}},
       "Corrupt database: malformed database schema (i): Expected integer value"},
      {{{text("view"), text("v"), text("v"), Value::integer(0), Value::null()}},
       "Corrupt database: malformed database schema (v): Expected text value"},
      {{{text("view"), Value::integer(12), text("v"), Value::integer(0), text("CREATE VIEW v AS SELECT 1")}},
       "Corrupt database: malformed database schema (12): Expected text value"},
      {{row("table", "t", "t", 2, "CREATE TABLE t(a COLLATE klingon)")},
       "Corrupt database: malformed database schema (t): no such collation sequence: klingon"},
      {{row("index", "i", "missing", 3, "CREATE INDEX i ON missing(a)")},
       "Corrupt database: malformed database schema (i): invariant: table must exist before index is added"},
      {{row("index", "auto", "missing", 3, nullptr)},
       "Corrupt database: malformed database schema (auto): invariant: table must exist before automatic index"},
      {{row("table", "t", "t", 2, "CREATE TABLE t(a)"), row("index", "auto", "t", 3, nullptr)},
       "Corrupt database: malformed database schema (auto): Cannot create automatic index for table without primary "
       "key or unique constraint"},
  };
  for (const Case& c : cases) {
    Schema schema;
    auto st = load(c.rows, schema);
    ASSERT_FALSE(st.ok()) << c.text;
    EXPECT_EQ(st.error().to_string(), c.text);
  }
}

// Plays the registry with one instance ready under "existing", two module names that fail in
// different ways, and a new table for other modules. It records what it was asked for, so that a
// test can see what the loader passed on.
class FakeRegistry : public VirtualTableRegistry {
 public:
  std::shared_ptr<VirtualTable> find_instance(std::string_view name) const override {
    return name == "existing" ? existing : nullptr;
  }
  EngineResult<std::shared_ptr<VirtualTable>> create_from_module(std::string_view table_name, std::string_view module,
                                                                ExtValueList args) override {
    // This failure makes the loader note the error and skip the row, while the parse error for
    // "broken" below stops the load.
    if (module == "missing") {
      return meridra::common::Err{
          EngineError(EngineError::Kind::ExtensionError, "Virtual table module not found: missing")};
    }
    if (module == "broken")
      return meridra::common::Err{EngineError::parse("Failed to parse schema from virtual table module")};
    auto t = std::make_shared<VirtualTable>();
    t->name = std::string(table_name);
    last_module = std::string(module);
    // Arguments pile up over calls and are not cleared, so a test that checks them should create
    // just one table with arguments per registry.
    for (const ExtValue& a : args) last_args.push_back(std::string(a.text()));
    return t;
  }
  std::shared_ptr<VirtualTable> existing = std::make_shared<VirtualTable>();
  std::string last_module;
  std::vector<std::string> last_args;
};

TEST(SchemaLoader, VirtualTables) {
  FakeRegistry registry;
  registry.existing->name = "existing";
  Schema schema;
  auto st = load(
      {
          row("table", "vt", "vt", 0, "CREATE VIRTUAL TABLE vt USING series(1, 'a b')"),
          row("table", "existing", "existing", 0, "CREATE VIRTUAL TABLE existing USING whatever"),
          row("table", "real", "real", 7, "CREATE TABLE real(a)"),
      },
      schema, nullptr, &registry);
  ASSERT_TRUE(st.ok()) << st.error().to_string();
  // Still "series" after the row for "existing", whose statement says "whatever": a table found by
  // name is used as it is and no module is asked to create it.
  EXPECT_EQ(registry.last_module, "series");
  EXPECT_EQ(registry.last_args, (std::vector<std::string>{"1", "a b"}));
  EXPECT_EQ(schema.get_table("vt")->kind(), Table::Kind::Virtual);
  // The pointers are compared, so the schema must hold the registry's own object and not a copy.
  EXPECT_EQ(schema.get_table("existing")->virtual_table(), registry.existing);
  EXPECT_EQ(schema.get_table("real")->kind(), Table::Kind::BTree);
}

// A virtual table whose module is not registered is left out with its error noted, and the rows after it
// still load; any other failure of the module still stops the load.
TEST(SchemaLoader, UnregisteredModuleIsSkipped) {
  FakeRegistry registry;
  const std::vector<Row> rows = {
      row("table", "vt", "vt", 0, "CREATE VIRTUAL TABLE vt USING missing(1)"),
      row("table", "after", "after", 7, "CREATE TABLE after(a)"),
  };
  // Having no registry at all must look the same as having one that lacks the module. The casts
  // give both elements one type, without which the list would not compile.
  for (VirtualTableRegistry* r :
       {static_cast<VirtualTableRegistry*>(&registry), static_cast<VirtualTableRegistry*>(nullptr)}) {
    Schema schema;
    SchemaLoadNotes notes;
    auto st = load(rows, schema, &notes, r);
    ASSERT_TRUE(st.ok()) << st.error().to_string();
    EXPECT_EQ(schema.get_table("vt"), nullptr);
    EXPECT_NE(schema.get_table("after"), nullptr);
    ASSERT_EQ(notes.module_errors.size(), 1u);
    EXPECT_EQ(notes.module_errors[0].kind(), EngineError::Kind::ExtensionError);
  }
  Schema schema;
  auto st = load({row("table", "vt", "vt", 0, "CREATE VIRTUAL TABLE vt USING broken")}, schema, nullptr, &registry);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().to_string(),
            "Corrupt database: malformed database schema (vt): Failed to parse schema from virtual table module");
}

}  // namespace
}  // namespace quorl::core

namespace quorl::core {
namespace {

// Every prefix of every stored text, and every single-byte change of it, loads or fails with an error:
// nothing escapes as an exception and nothing reads out of bounds.
TEST(SchemaLoader, DamagedTextsNeverCrash) {
  // Each entry is the type, the name and the statement to be damaged.
  const char* texts[][3] = {
      {"table", "t", "CREATE TABLE \"T\"(a INTEGER PRIMARY KEY, b TEXT UNIQUE COLLATE nocase DEFAULT 'x', "
                     "c REFERENCES p(z) ON DELETE CASCADE, UNIQUE (b DESC, a), CHECK (a > 0)) WITHOUT ROWID"},
      {"index", "i", "CREATE UNIQUE INDEX IF NOT EXISTS i ON t(b DESC, \"A\") WHERE a > 1"},
      {"view", "v", "CREATE VIEW v(x, [Y]) AS SELECT a, b FROM t WHERE a IN (1, 2)"},
      {"trigger", "tr", "CREATE TRIGGER tr AFTER UPDATE OF a ON t WHEN new.a > 0 BEGIN DELETE FROM t; END"},
      {"table", "vt", "CREATE VIRTUAL TABLE vt USING m('a''b', c)"},
  };
  for (const auto& t : texts) {
    const std::string sql = t[2];
    std::vector<std::string> variants;
    // Lengths run from 0 to one less than the full text, so the empty statement is tried and the
    // undamaged one is not.
    for (std::size_t n = 0; n < sql.size(); ++n) variants.push_back(sql.substr(0, n));
    // Every third position gets each of nine characters. A text of 30 bytes thus gives 30 prefixes
    // and 10 * 9 = 90 changed copies.
    for (std::size_t i = 0; i < sql.size(); i += 3) {
      for (char c : {'\'', '"', '[', '(', ')', ',', '\0', '\xff', 'x'}) {
        std::string v = sql;
        v[i] = c;
        variants.push_back(v);
      }
    }
    for (const std::string& v : variants) {
      Schema schema;
      // A sound table t comes first, so that the damaged indexes and triggers have a table to
      // belong to.
      std::vector<Row> rows = {row("table", "t", "t", 2, "CREATE TABLE t(a, b, c)")};
      // Built by hand because row() takes C strings, which would cut a variant short at the '\0'
      // byte put into some of them.
      rows.push_back({Value::text(t[0]), Value::text(t[1]), Value::text("t"),
                      Value::integer(std::string(t[1]) == "vt" ? 0 : 3), Value::text(v)});
      // The status is dropped on purpose: both success and an error are fine here, and only an
      // exception fails the test.
      EXPECT_NO_THROW((void)load(rows, schema)) << v;
    }
  }
}

}  // namespace
}  // namespace quorl::core

/*
 * Drives virtual tables from creation to destruction against a module whose answers come from one
 * global script. A test sets result codes or a schema in the script, calls the library, and checks
 * both what the library returns and what the callbacks wrote down. Tables are created from a
 * registry holding the same callbacks under two kinds; cursors are then opened on a table with a
 * fake connection, filtered, stepped and read. The script is shared by all callbacks, so the
 * fixture resets it before each test. Codes may be changed between calls, since the callbacks read
 * them at the time they run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "fake_module_connection.hpp"
#include "sql/core/ext/extension_registry.hpp"
#include "sql/core/ext/vtab/virtual_table_cursor.hpp"
#include "sql/core/ext/vtab/virtual_table_ops.hpp"

namespace quorl::core {
namespace {

using testing::FakeConnection;

// A module whose answers the tests set: the declared schema, the codes of filter, next and update, and
// the row id. Cursors count their rows.
struct ModuleScript {
  std::string schema = "CREATE TABLE x(a INTEGER, b TEXT)";
  ResultCode create_code = ResultCode::OK;
  ResultCode filter_code = ResultCode::OK;
  ResultCode next_code = ResultCode::OK;
  ResultCode update_code = ResultCode::OK;
  // Written out on every update, whatever the code; the result carries it only when the code is
  // RowID.
  std::int64_t update_rowid = 0;
  std::int64_t rowid = 0;
  int opens = 0, closes = 0, creates = 0;
  // Kept to compare identities only. The pointers are not owned and must not be followed once the
  // cursors are closed.
  std::vector<const ModuleConnectionRecord*> records;
  std::string last_idx_str;
  // Stays at -1 until create runs, which sets it apart from a create with no arguments.
  std::int32_t last_argc = -1;
};
// The callbacks are C functions without captured state, so they reach their settings through this
// global.
ModuleScript script;

// Copies the terminator too. The copy is independent of the script, so a test can change the
// schema after a create without touching text already handed out.
char* heap_copy(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

extern "C" VTabCreateResult m_create(const ExtValue*, std::int32_t argc) {
  ++script.creates;
  script.last_argc = argc;
  // The schema is handed over even when the code is an error; the creation tests rely on the code
  // being looked at before the text.
  return VTabCreateResult{script.create_code, heap_copy(script.schema), &script};
}
// A cursor is just a heap int counting the steps taken. m_close deletes it through the same type,
// so the two must change together.
extern "C" void* m_open(void*, const ModuleConnectionRecord* record) {
  ++script.opens;
  script.records.push_back(record);
  return new int(0);
}
extern "C" ResultCode m_close(void* cursor) {
  ++script.closes;
  delete static_cast<int*>(cursor);
  return ResultCode::OK;
}
// The callback owns idx_str: it copies the text first and frees it afterwards, and free accepts
// the null of an absent string. The row counter is not touched, so filtering again does not rewind
// the cursor.
extern "C" ResultCode m_filter(void*, std::int32_t, const ExtValue*, char* idx_str, std::int32_t) {
  script.last_idx_str = idx_str ? idx_str : "(null)";
  std::free(idx_str);
  return script.filter_code;
}
extern "C" ExtValue m_column(void* cursor, std::uint64_t i) {
  return i == 0 ? ExtValue::integer(*static_cast<int*>(cursor)) : ExtValue::from_text("t");
}
// The counter goes up before the code is returned, so it also moves on a step that answers Eof or
// an error.
extern "C" ResultCode m_next(void* cursor) {
  ++*static_cast<int*>(cursor);
  return script.next_code;
}
extern "C" ResultCode m_update(void*, std::uint32_t, const ExtValue*, std::int64_t* rowid) {
  *rowid = script.update_rowid;
  return script.update_code;
}
extern "C" std::int64_t m_rowid(void*) { return script.rowid; }
// Fails on purpose, so that a test can see the module's code come back from a destroy.
extern "C" ResultCode m_destroy(void*) { return ResultCode::Busy; }

VTabModuleImpl module_record() {
  VTabModuleImpl m{};
  m.create = m_create;
  m.open = m_open;
  m.close = m_close;
  m.filter = m_filter;
  m.column = m_column;
  m.next = m_next;
  m.update = m_update;
  m.rowid = m_rowid;
  m.destroy = m_destroy;
  return m;
}

class VirtualTables : public ::testing::Test {
 protected:
  void SetUp() override {
    script = ModuleScript{};
    // Both names share the same callbacks, so when one is refused where the other is accepted, the
    // kind alone is the reason.
    registry.add_module("vt", RegisteredModule{module_record(), VTabKind::VirtualTable});
    registry.add_module("tvf", RegisteredModule{module_record(), VTabKind::TableValuedFunction});
  }
  ExtensionRegistry registry;
};

TEST_F(VirtualTables, CreateNamesTheTableAndReadsTheDeclaredColumns) {
  // Only the first statement declares columns; the SELECT behind the semicolon is ignored and is
  // no error.
  script.schema = "CREATE TABLE x(a INTEGER, b TEXT, h HIDDEN); SELECT 1";
  ExtValueList args;
  args.push_back(ExtValue::from_text("1"));
  auto t = virtual_table_from_module("mine", "vt", std::move(args), registry);
  ASSERT_TRUE(t.ok()) << t.error().to_string();
  EXPECT_EQ((*t)->name, "mine");
  ASSERT_EQ((*t)->columns.size(), 3u);
  EXPECT_EQ((*t)->columns[0].name, "a");
  EXPECT_EQ((*t)->columns[1].ty_str, "TEXT");
  EXPECT_TRUE((*t)->columns[2].hidden);  // read by name, left out of SELECT *
  EXPECT_FALSE((*t)->columns[1].hidden);
  EXPECT_EQ(script.last_argc, 1);
  // An empty table name falls back to the name of the module.
  EXPECT_EQ((*registry.create_from_module("", "vt", {}))->name, "vt");
}

TEST_F(VirtualTables, CreationErrors) {
  // One failing creation: the module asked for, the schema and code its create answers with, and
  // the full error text. In the third case the schema is valid, so the error can only come from
  // the code.
  struct Case { const char* module; const char* schema; ResultCode code; const char* text; };
  const Case cases[] = {
      {"nope", "", ResultCode::OK, "Extension error: Virtual table module not found: nope"},
      {"tvf", "", ResultCode::OK, "Extension error: tvf is not a virtual table module"},
      {"vt", "CREATE TABLE x(a)", ResultCode::InvalidArgument, "Extension error: Invalid Argument"},
      {"vt", "SELECT 1", ResultCode::OK, "Parse error: Failed to parse schema from virtual table module"},
      {"vt", "", ResultCode::OK, "Parse error: Failed to parse schema from virtual table module"},
      {"vt", "CREATE TABLE x AS SELECT 1", ResultCode::OK,
       "Parse error: CREATE TABLE body must contain columns and constraints"},
  };
  for (const Case& c : cases) {
    script.schema = c.schema;
    script.create_code = c.code;
    auto t = virtual_table_from_module("t", c.module, {}, registry);
    // Names the case in the failure message, since all of them go through this one line.
    ASSERT_FALSE(t.ok()) << c.text;
    EXPECT_EQ(t.error().to_string(), c.text);
  }
}

TEST_F(VirtualTables, TableValuedFunctionsResolveModulesThenPragmas) {
  std::vector<ExprRef> args{
      std::make_shared<const parser::Expr>(parser::Expr::literal(parser::Literal::Kind::Numeric, "5"))};
  // A module is found under this name, so the null resolver does no harm. The literal 5 reaches
  // create as its single argument.
  auto tvf = table_valued_function("tvf", args, registry, nullptr);
  ASSERT_TRUE(tvf.ok());
  EXPECT_EQ((*tvf)->kind, VirtualTable::Kind::TableValuedFunction);
  EXPECT_EQ(script.last_argc, 1);
  ASSERT_TRUE((*tvf)->args);

  auto wrong = table_valued_function("vt", std::nullopt, registry, nullptr);
  EXPECT_EQ(wrong.error().to_string(), "Extension error: vt is not a table-valued function module");

  PragmaResolver resolver = [](std::string_view name) -> EngineResult<PragmaFunction> {
    if (name != "table_info") {
      return meridra::common::Err{EngineError::parse("No such table-valued function: pragma_" + std::string(name))};
    }
    return PragmaFunction{"CREATE TABLE x(cid, name, arg HIDDEN)", PragmaVirtualTable{"table_info", 2, 1, true}};
  };
  auto pragma = table_valued_function("pragma_table_info", std::nullopt, registry, resolver);
  ASSERT_TRUE(pragma.ok());
  ASSERT_TRUE((*pragma)->vtab_type->pragma());
  EXPECT_EQ((*pragma)->vtab_type->pragma()->pragma_name, "table_info");
  EXPECT_EQ(table_valued_function("pragma_nope", std::nullopt, registry, resolver).error().to_string(),
            "Parse error: No such table-valued function: pragma_nope");
  EXPECT_EQ(table_valued_function("foo", std::nullopt, registry, resolver).error().to_string(),
            "Parse error: No such table-valued function: foo");
}

TEST_F(VirtualTables, CursorScanAnswers) {
  auto t = *virtual_table_from_module("t", "vt", {}, registry);
  auto connection = std::make_shared<FakeConnection>();
  auto cursor = VirtualTableCursor::open(t, connection);
  ASSERT_TRUE(cursor.ok());
  EXPECT_EQ(*cursor->filter(3, std::string("idx"), {Value::integer(1)}), true);
  EXPECT_EQ(script.last_idx_str, "idx");
  // An absent index string reaches the module as a null pointer, not as empty text, and m_filter
  // records that as (null).
  EXPECT_EQ(*cursor->filter(0, std::nullopt, {}), true);
  EXPECT_EQ(script.last_idx_str, "(null)");
  EXPECT_EQ(cursor->column(0)->as_integer(), 0);
  EXPECT_EQ(*cursor->next(), true);
  // One step has raised the cursor's counter from 0 to 1, and column 0 reads that counter.
  EXPECT_EQ(cursor->column(0)->as_integer(), 1);
  EXPECT_EQ(cursor->column(1)->text_bytes(), "t");
  EXPECT_EQ(*cursor->rowid(), std::nullopt);  // row id 0 reads as NULL
  script.rowid = 9;
  EXPECT_EQ(*cursor->rowid(), 9);
  script.next_code = ResultCode::Eof;
  EXPECT_EQ(*cursor->next(), false);
  script.next_code = ResultCode::Error;
  // Every failing step gets this one text, whereas a failing filter, further down, names the code
  // it received.
  EXPECT_EQ(cursor->next().error().to_string(), "Extension error: Next failed");
  script.filter_code = ResultCode::Eof;
  // Eof from filter is an empty scan, not a failure: the answer is false, the same as at the end
  // of the rows.
  EXPECT_EQ(*cursor->filter(0, std::nullopt, {}), false);
  script.filter_code = ResultCode::Unavailable;
  EXPECT_EQ(cursor->filter(0, std::nullopt, {}).error().to_string(), "Extension error: Unavailable");
  // The explicit length 3 keeps the zero byte in the string; without it the text would end after
  // the a. Such a string cannot be passed on as a C string, so the filter is refused.
  auto nul = cursor->filter(0, std::string("a\0b", 3), {});
  ASSERT_FALSE(nul.ok());
  // Searching from position 0 only makes this a prefix test; the rest of the message is left open.
  EXPECT_EQ(nul.error().to_string().rfind("Internal error: invalid idx_str for CString: ", 0), 0u);
}

TEST_F(VirtualTables, EachOpenGetsItsRecordAndTheLastCursorClosesIt) {
  auto t = *virtual_table_from_module("t", "vt", {}, registry);
  auto connection = std::make_shared<FakeConnection>();
  {
    // The inner block ends the life of both cursors, so the checks after it see the state once
    // they are closed.
    auto first = VirtualTableCursor::open(t, connection);
    auto second = VirtualTableCursor::open(t, connection);
    ASSERT_TRUE(first.ok() && second.ok());
    ASSERT_EQ(script.records.size(), 2u);
    EXPECT_NE(script.records[0], script.records[1]);
    // The table refers to the newest record only, and weakly: the second open replaced the first
    // here, while the first cursor still uses its own.
    EXPECT_EQ(t->vtab_type->external()->connection_record.lock().get(), script.records[1]);
    // Two records hold the connection besides the test: the replaced one is still open for its cursor.
    EXPECT_EQ(connection.use_count(), 3);
  }
  // Each cursor closes its module cursor exactly once when it goes away: two opens, two closes.
  EXPECT_EQ(script.closes, 2);
  // With their cursors closed both records are closed: the table keeps no reference to the connection.
  EXPECT_EQ(connection.use_count(), 1);
  // If the table held the record strongly, the record would live on and with it the reference to
  // the connection.
  EXPECT_TRUE(t->vtab_type->external()->connection_record.expired());
}

TEST_F(VirtualTables, UpdateAndDestroy) {
  auto t = *virtual_table_from_module("t", "vt", {}, registry);
  // m_update ignores the values, so the outcomes below depend on the scripted code alone.
  const Value values[] = {Value::null(), Value::null(), Value::integer(1)};
  script.update_code = ResultCode::RowID;
  script.update_rowid = 5;
  EXPECT_EQ(*update_virtual_table(*t, values), 5);
  script.update_code = ResultCode::OK;
  // The callback still writes 5 as the row id, but with OK it is not passed on.
  EXPECT_EQ(*update_virtual_table(*t, values), std::nullopt);
  script.update_code = ResultCode::ReadOnly;
  EXPECT_EQ(update_virtual_table(*t, values).error().to_string(), "Extension error: Read Only");
  EXPECT_EQ(destroy_virtual_table(*t).error().to_string(), "Extension error: Busy");

  VirtualTable pragma;
  pragma.vtab_type =
      std::make_shared<VirtualTableBackend>(VirtualTableBackend{PragmaVirtualTable{"table_info", 2, 1, true}});
  EXPECT_EQ(update_virtual_table(pragma, values).error().kind(), EngineError::Kind::ReadOnly);
  EXPECT_TRUE(destroy_virtual_table(pragma).ok());
}

}  // namespace
}  // namespace quorl::core

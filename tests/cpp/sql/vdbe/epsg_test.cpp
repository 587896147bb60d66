// Programs over the EPSG dataset (data/epsg/epsg.sqlite, read in memory): the schema loaded by ParseSchema
// through the interpreter itself, a row-id lookup, a filtered aggregate over every CRS, and an ordered scan.
#include <fstream>
#include <iterator>

#include "vdbe_fixture.hpp"

namespace quorl::core::vdbe::testing {
namespace {

// Reads the raw bytes through stream buffer iterators, which keep whitespace and line ends as they
// are. If the file cannot be opened, both iterators compare equal at once and the result is an
// empty vector instead of an exception; SetUp turns that into a readable failure.
std::vector<std::uint8_t> epsg_image() {
  std::ifstream in(MERIDRA_EPSG_SOURCE, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// GoogleTest builds a new fixture for each test, so every test loads the image and its schema
// again and cannot see changes made by another test.
struct EpsgTest : ::testing::Test {
  TestDb db;
  std::shared_ptr<BTreeTable> crs;

  // The order matters: the image gives the database, the database gives the pager, and the
  // connection must hold that pager before the ParseSchema program runs over it. A failed ASSERT
  // here also keeps the test body from running.
  void SetUp() override {
    const auto image = epsg_image();
    ASSERT_FALSE(image.empty()) << "data/epsg/epsg.sqlite is missing";
    db.db = *StorageDatabase::open_from_image(image);
    db.pager = db.db->connect();
    db.conn->pager = db.pager;
    db.conn->read_only = true;
    ProgramBuilder b = db.builder();
    b.emit_insn(insn::ParseSchema{.db = 0, .where_clause = std::nullopt});
    db.run_ok(db.finish(std::move(b)));
    // The table can be looked up only after the program has filled main_schema. The tests take the
    // root page and the column positions from it, so a null result stops them before they build a
    // program.
    crs = db.conn->main_schema->get_btree_table("epsg_coordinatereferencesystem");
    ASSERT_NE(crs, nullptr);
  }

  // Gives the position of a column for emit_column. An unknown name records a failure and yields
  // 0, so the caller can finish building its program while the test is already marked as failed;
  // ASSERT is not possible in a function that returns a value.
  std::size_t column(const char* name) {
    auto c = crs->get_column(name);
    EXPECT_TRUE(c.has_value()) << name;
    return c ? c->first : 0;
  }
};

TEST_F(EpsgTest, SchemaLoadsThroughTheInterpreter) {
  // With no where_clause, ParseSchema must prepare exactly one statement, and that statement
  // carries no filter.
  EXPECT_EQ(db.conn->prepared, std::vector<std::string>{"SELECT * FROM sqlite_schema"});
  std::size_t tables = 0, indexes = 0;
  for (const auto& [name, table] : db.conn->main_schema->tables()) {
    // rfind with start position 0 can match only at the beginning, so this is a prefix test that
    // leaves out every table not named epsg_.
    if (name.rfind("epsg_", 0) != 0) continue;
    ++tables;
    indexes += db.conn->main_schema->get_indices(name).size();
  }
  EXPECT_EQ(tables, 28u);
  EXPECT_EQ(indexes, 6u);  // the automatic indexes of the composite keys
}

TEST_F(EpsgTest, RowIdLookupAndCount) {
  ProgramBuilder b = db.builder();
  const auto cur = b.alloc_cursor_id(CursorType::btree_table(crs));
  const auto key = b.alloc_register();
  // ResultRow reads consecutive registers, so the name goes to out and the count to out + 1.
  const auto out = b.alloc_registers(2);
  b.emit_insn(insn::OpenRead{.cursor_id = cur, .root_page = crs->root_page, .db = 0});
  b.emit_insn(insn::Integer{.value = 4326, .dest = key});
  // SeekRowid jumps here, past the ResultRow, when no row has the key. The program then returns no
  // rows and the comparison below fails.
  const auto missing = b.allocate_label();
  b.emit_insn(insn::SeekRowid{.cursor_id = cur, .src_reg = key, .target_pc = missing});
  b.emit_column(cur, column("coord_ref_sys_name"), out);
  // Counts the entries of the whole b-tree, not just the row the cursor was moved to, hence 8267
  // beside a single name.
  b.emit_insn(insn::Count{.cursor_id = cur, .target_reg = out + 1, .exact = true});
  b.emit_insn(insn::ResultRow{.start_reg = out, .count = 2});
  b.resolve_label_checked(missing);
  EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b)))), rows_debug({{T("WGS 84"), I(8267)}}));
}

// SELECT count(*) FROM epsg_coordinatereferencesystem WHERE deprecated = 0
TEST_F(EpsgTest, FilteredAggregateOverEveryCrs) {
  ProgramBuilder b = db.builder();
  const auto cur = b.alloc_cursor_id(CursorType::btree_table(crs));
  const auto zero = b.alloc_register();
  const auto value = b.alloc_register();
  const auto acc = b.alloc_register();
  b.emit_insn(insn::Null{.dest = acc, .dest_end = std::nullopt});
  b.emit_insn(insn::Integer{.value = 0, .dest = zero});
  b.emit_insn(insn::OpenRead{.cursor_id = cur, .root_page = crs->root_page, .db = 0});
  // The labels are allocated before they are placed because Rewind and Ne jump forward to
  // addresses that are not known yet.
  const auto end = b.allocate_label();
  const auto loop = b.allocate_label();
  const auto next = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cur, .pc_if_empty = end});
  b.resolve_label_checked(loop);
  b.emit_column(cur, column("deprecated"), value);
  // The test is inverted: rows that fail the WHERE clause jump over AggStep. Jumping on NULL as
  // well keeps out rows whose deprecated is NULL, since a WHERE condition that is NULL does not
  // select the row.
  b.emit_insn(insn::Ne{.lhs = value, .rhs = zero, .target_pc = next, .flags = CmpInsFlags{}.with_jump_if_null(),
                       .collation = {}});
  b.emit_insn(insn::AggStep{.acc_reg = acc, .col = value, .delimiter = 0, .func = AggFunc::Count0});
  b.resolve_label_here(next);
  b.emit_insn(insn::Next{.cursor_id = cur, .pc_if_next = loop});
  // An empty table also lands here, so AggFinal and ResultRow still run and the aggregate returns
  // one row.
  b.resolve_label_checked(end);
  b.emit_insn(insn::AggFinal{.register_ = acc, .func = AggFunc::Count0});
  b.emit_insn(insn::ResultRow{.start_reg = acc, .count = 1});
  // Of the 8267 rows counted in the lookup test, 7431 pass the filter, so 836 must take the jump
  // to next.
  EXPECT_EQ(rows_debug(db.run_ok(db.finish(std::move(b)))), rows_debug({{I(7431)}}));
}

// The first three CRS names in descending NOCASE order, through the sorter.
TEST_F(EpsgTest, SortedNames) {
  ProgramBuilder b = db.builder();
  const auto cur = b.alloc_cursor_id(CursorType::btree_table(crs));
  const auto sorter = b.alloc_cursor_id(CursorType::sorter());
  // The pseudo cursor has no b-tree behind it. It reads columns out of the record held in rec,
  // which is how a sorted record is taken apart again.
  const auto pseudo = b.alloc_cursor_id(CursorType::pseudo_table(std::make_shared<PseudoTable>()));
  const auto name = b.alloc_register();
  // Used in both phases: the scan builds each record here and inserts it before the next one
  // overwrites it, then SorterData puts the sorted records here for the pseudo cursor.
  const auto rec = b.alloc_register();
  const auto limit = b.alloc_register();
  const auto out = b.alloc_register();
  b.emit_insn(insn::SorterOpen{.cursor_id = sorter, .columns = 1, .order = {SortDirection::Desc},
                               .collations = {Collation::NoCase}});
  b.emit_insn(insn::OpenPseudo{.cursor_id = pseudo, .content_reg = rec, .num_fields = 1});
  b.emit_insn(insn::Integer{.value = 3, .dest = limit});
  b.emit_insn(insn::OpenRead{.cursor_id = cur, .root_page = crs->root_page, .db = 0});
  const auto scanned = b.allocate_label();
  const auto scan = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cur, .pc_if_empty = scanned});
  b.resolve_label_checked(scan);
  b.emit_column(cur, column("coord_ref_sys_name"), name);
  b.emit_insn(insn::MakeRecord{.start_reg = name, .count = 1, .dest_reg = rec, .index_name = {}});
  b.emit_insn(insn::SorterInsert{.cursor_id = sorter, .record_reg = rec});
  b.emit_insn(insn::Next{.cursor_id = cur, .pc_if_next = scan});
  b.resolve_label_checked(scanned);
  const auto end = b.allocate_label();
  const auto loop = b.allocate_label();
  // Sorting starts only after the scan has inserted everything. If nothing was inserted, this
  // jumps to end and no row is produced.
  b.emit_insn(insn::SorterSort{.cursor_id = sorter, .pc_if_empty = end});
  b.resolve_label_checked(loop);
  b.emit_insn(insn::SorterData{.cursor_id = sorter, .dest_reg = rec, .pseudo_cursor = pseudo});
  b.emit_insn(insn::Column{.cursor_id = pseudo, .column = 0, .dest = out, .default_ = {}});
  b.emit_insn(insn::ResultRow{.start_reg = out, .count = 1});
  // The row is output before the counter drops, so limit goes 3, 2, 1, 0 and the jump to end comes
  // right after the third row.
  b.emit_insn(insn::DecrJumpZero{.reg = limit, .target_pc = end});
  b.emit_insn(insn::SorterNext{.cursor_id = sorter, .pc_if_next = loop});
  b.resolve_label_checked(end);
  Rows rows = db.run_ok(db.finish(std::move(b)));
  ASSERT_EQ(rows.size(), 3u);
  // Compares neighbours with the sorter's own collation. Equal names are allowed, as the order
  // between them is not part of the test.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_TRUE(compare_text(Collation::NoCase, rows[i - 1][0].text_bytes(), rows[i][0].text_bytes()) >= 0)
        << rows_debug(rows);
  }
}

}  // namespace
}  // namespace quorl::core::vdbe::testing

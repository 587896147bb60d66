/*
 * Overwrites bytes in pages of small in-memory databases and checks that reads, deletes, inserts,
 * tree checks and opening report an error. Each test runs a table of cases, and each case pairs a
 * captureless function that does or picks the damage with the error expected from it. The tree
 * tests build a fresh `Damaged` per case, fill it with `rows`, then edit the pager's page
 * directly, so a cursor on the same pager meets the change. The header test instead edits a copy
 * of a file image and opens that.
 */
#include <gtest/gtest.h>

#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/storage/btree/integrity.hpp"
#include "sql/core/storage/database.hpp"

namespace quorl::core {
namespace {

// A 512-byte-page table whose pages the tests damage in memory.
struct Damaged {
  // Members initialize in declaration order, so `db` must stay above `pager`, which connects
  // through it.
  std::shared_ptr<StorageDatabase> db = *StorageDatabase::create_memory(512);
  std::shared_ptr<Pager> pager = db->connect(10000);
  std::uint32_t root = 0;

  // The read transaction comes before the write one, and the write one stays open: rows and damage
  // are never committed.
  Damaged() {
    EXPECT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
    EXPECT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
    root = *pager->create_btree(kCreateBTreeTable);
  }
  // Both ends are included. A failed ASSERT returns from this helper alone, and the calling test
  // carries on.
  void rows(std::int64_t from, std::int64_t to, std::size_t size) {
    BTreeCursor c(pager, root);
    for (std::int64_t r = from; r <= to; ++r) {
      std::vector<std::uint8_t> p(size, static_cast<std::uint8_t>(r));
      ASSERT_TRUE(c.insert(TableRowId{r, p}).ok());
    }
  }
  PageContent& page(std::uint64_t n) { return *(*pager->read_page(n))->contents; }
  // An error that stops the check goes in last, after the findings gathered so far, so callers
  // look at the front for a finding and at the back for the stopping error.
  std::vector<std::string> findings() {
    std::vector<IntegrityCheckError> f;
    auto r = integrity_check_tree(root, f, *pager);
    std::vector<std::string> out;
    for (auto& e : f) out.push_back(e.to_string());
    if (!r.ok()) out.push_back(r.error().to_string());
    return out;
  }
  // The first overflow page of the single row.
  std::uint32_t first_overflow() {
    // Holds while the root is still a leaf and its first row spills; otherwise the variant or the
    // optional has nothing to give.
    auto cell = std::get<TableLeafCell>(*page(root).cell(0, 512));
    return *cell.first_overflow_page;
  }
};

TEST(DamagedOverflowChains, AreBoundedCheckedAndCycleFree) {
  struct Case {
    const char* what;
    void (*damage)(Damaged&);
    const char* message;
  };
  const Case cases[] = {
      {"chain loops back", [](Damaged& d) {
         std::uint32_t first = d.first_overflow();
         // The first four bytes of an overflow page hold the next page's number, so the chain now
         // runs first, second, first.
         std::uint32_t second = get_u32(d.page(first).buffer->data());
         put_u32(d.page(second).buffer->data(), first);
       }, "overflow chain of page "},
      {"chain ends early", [](Damaged& d) { put_u32(d.page(d.first_overflow()).buffer->data(), 0); },
       "we can't have more pages to read while also have read everything"},
      {"page beyond the database", [](Damaged& d) {
         put_u32(d.page(d.first_overflow()).buffer->data(), 999);
       }, "Invalid overflow page number"},
      {"page 1", [](Damaged& d) { put_u32(d.page(d.first_overflow()).buffer->data(), 1); },
       "Invalid overflow page number"},
  };
  for (const Case& c : cases) {
    Damaged d;
    // 2000 bytes keep 476 on the leaf; the other 1524 fill exactly three 508-byte overflow pages,
    // so a second page exists for the loop case to damage.
    d.rows(1, 1, 2000);
    c.damage(d);
    BTreeCursor cur(d.pager, d.root);
    // The leaf itself is intact, so positioning succeeds and the damage shows up once the payload
    // is read.
    ASSERT_TRUE(*cur.rewind());
    auto read = cur.payload();
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.error().message().rfind(c.message, 0), 0u) << c.what << ": " << read.error().message();
    // Freeing the chain (delete) meets the same checks instead of looping or freeing page 1.
    auto del = cur.delete_current();
    ASSERT_FALSE(del.ok()) << c.what;
    EXPECT_EQ(del.error().kind(), EngineError::Kind::Corrupt) << c.what;
  }
}

// A child pointer overwritten with the page `target` picks, and a text the resulting error contains.
struct PointerCase {
  const char* what;
  std::uint32_t (*target)(Damaged&);
  const char* message;
};

TEST(DamagedTrees, BadChildPointersGiveCorruptInsteadOfLoops) {
  const PointerCase cases[] = {
      {"child is the root", [](Damaged& d) { return d.root; }, "is its own ancestor"},
      {"child beyond the database", [](Damaged&) { return 4000u; }, "is out of range"},
      {"child 0", [](Damaged&) { return 0u; }, "is out of range"},
  };
  for (const PointerCase& c : cases) {
    Damaged d;
    // Each row takes 44 bytes with its cell pointer, so a leaf's 504 bytes hold 11 rows and 60
    // rows need at least six leaves: the root is an interior page.
    d.rows(1, 60, 40);
    PageContent& root = d.page(d.root);
    ASSERT_FALSE(root.is_leaf());
    // An interior cell starts with its left child's page number. Cell 0 leads to the smallest
    // rowids, which is where `rewind` descends.
    root.write_u32_no_offset(root.cell_pointer(0), c.target(d));
    BTreeCursor cur(d.pager, d.root);
    auto r = cur.rewind();
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_NE(r.error().message().find(c.message), std::string::npos) << c.what << ": " << r.error().message();
    auto count = cur.count();
    EXPECT_FALSE(count.ok()) << c.what;
    auto f = d.findings();
    ASSERT_FALSE(f.empty()) << c.what;
    EXPECT_EQ(f.back().rfind("Corrupt database: ", 0), 0u) << c.what;
  }
}

TEST(DamagedTrees, BadSiblingPointersFailTheBalanceWithCorrupt) {
  const PointerCase cases[] = {
      {"sibling is the root", [](Damaged& d) { return d.root; }, "is its own ancestor"},
      {"sibling twice", [](Damaged& d) { return *d.page(d.root).rightmost_pointer(); }, "is a child twice"},
      {"sibling beyond the database", [](Damaged&) { return 4000u; }, "is out of range"},
      {"sibling of an index tree", [](Damaged& d) { return *d.pager->create_btree(kCreateBTreeIndex); },
       "sibling pages have different page types"},
  };
  for (const PointerCase& c : cases) {
    Damaged d;
    d.rows(1, 60, 40);
    // Picked before the root is touched: one case reads the root's own rightmost pointer, another
    // allocates a page for a new index tree.
    const std::uint32_t target = c.target(d);
    // A row too big for the rightmost leaf balances it with the left children of the last two cells;
    // the first of those is damaged. The insert descends through the rightmost pointer only.
    PageContent& root = d.page(d.root);
    ASSERT_GE(root.cell_count(), 3) << c.what;
    // With five cells this is cell 3: its child, the child of cell 4 and the rightmost leaf are
    // the three siblings balanced.
    root.write_u32_no_offset(root.cell_pointer(root.cell_count() - 2u), target);
    BTreeCursor cur(d.pager, d.root);
    // The cell takes 406 bytes with its pointer and stays under the spill limit, so a leaf already
    // holding three of the 44-byte rows has no room for it.
    std::vector<std::uint8_t> big(400, 7);
    auto r = cur.insert(TableRowId{1000, big});
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().kind(), EngineError::Kind::Corrupt) << c.what;
    EXPECT_NE(r.error().message().find(c.message), std::string::npos) << c.what << ": " << r.error().message();
  }
}

TEST(IntegrityCheck, FindingsOnDamagedPages) {
  struct Case {
    const char* what;
    void (*damage)(PageContent&);
    const char* finding;
  };
  // A root leaf of 512 bytes with rows 1..5 of 20-byte payloads: each cell is 22 bytes, the last
  // cell (rowid 5) at 490, rowid 1 at 402.
  const Case cases[] = {
      {"rowid order", [](PageContent& p) { p.buffer->data()[p.cell_pointer(1) + 1] = 9; },
       "Page 2 cell 1 has rowid=9 in wrong order. Parent cell has parent_rowid=9223372036854775807 and next_rowid=3"},
      {"fragments", [](PageContent& p) { p.write_u8(7, 3); }, "Page 2 unexpected fragmentation got=0, expected=3"},
      {"freeblock", [](PageContent& p) { p.write_u16(1, 509); },
       "Page 2 detected freeblock that extends page start=509 end="},
      {"cell start", [](PageContent& p) { p.write_u16_no_offset(p.cell_pointer_array_offset(), 300); },
       "Cell 0 in page 2 is out of range. cell_range=300..304, content_area=402, usable_space=512"},
  };
  for (const Case& c : cases) {
    Damaged d;
    d.rows(1, 5, 20);
    // Shows that the findings below come from the damage and not from how the tree was built.
    ASSERT_EQ(d.findings(), std::vector<std::string>{});
    // The rowid case turns row 2 into 9, ahead of row 3. A freeblock at 509 has three bytes left
    // for its four-byte header, and a cell at 300 lies before the content area at 402.
    c.damage(d.page(d.root));
    auto f = d.findings();
    ASSERT_FALSE(f.empty()) << c.what;
    // One damaged byte may lead to several findings; the first is compared, by its beginning.
    EXPECT_EQ(f[0].rfind(c.finding, 0), 0u) << c.what << ": " << f[0];
  }
}

TEST(DamagedHeaders, OpenFailsCleanly) {
  auto good = *StorageDatabase::create_memory(512);
  std::vector<std::uint8_t> image(*good->file()->size());
  (void)good->file()->pread(0, image);
  struct Case {
    const char* what;
    void (*damage)(std::vector<std::uint8_t>&);
    EngineError::Kind kind;
  };
  const Case cases[] = {
      {"short", [](std::vector<std::uint8_t>& b) { b.resize(99); }, EngineError::Kind::NotADB},
      {"magic", [](std::vector<std::uint8_t>& b) { b[0] = 'X'; }, EngineError::Kind::NotADB},
      {"page size", [](std::vector<std::uint8_t>& b) { b[16] = 0x03; b[17] = 0xE8; }, EngineError::Kind::Corrupt},
      {"reserved space", [](std::vector<std::uint8_t>& b) { b[20] = 40; }, EngineError::Kind::Corrupt},
  };
  // 99 bytes is one short of the 100-byte header, 0x03E8 is a page size of 1000, not a power of
  // two, and reserving 40 of 512 bytes leaves 472, under the minimum of 480.
  for (const Case& c : cases) {
    auto b = image;
    c.damage(b);
    auto r = StorageDatabase::open_from_image(b);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().kind(), c.kind) << c.what;
  }
}

}  // namespace
}  // namespace quorl::core

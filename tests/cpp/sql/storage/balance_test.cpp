#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "sql/core/storage/btree/cursor.hpp"
#include "test_tree.hpp"

namespace quorl::core {
namespace {

// What a test sees of one page: type, content-area start, cell pointers and the key of each cell
// (rowid of a table cell, trailing one-byte rowid of an index record), and child pointers.
struct PageView {
  PageType type;
  std::size_t content_start;
  std::vector<std::uint16_t> pointers;
  std::vector<std::int64_t> keys;
  std::vector<std::uint32_t> children;  // left children, then the rightmost pointer
};

PageView view(Pager& pager, std::uint32_t n) {
  PageRef page = *pager.read_page(n);
  const PageContent& pc = *page->contents;
  PageView v{*pc.page_type(), pc.cell_content_area(), {}, {}, {}};
  for (std::size_t i = 0; i < pc.cell_count(); ++i) {
    v.pointers.push_back(pc.cell_pointer(i));
    BTreeCell cell = *pc.cell(i, pager.usable_space());
    if (auto* t = std::get_if<TableLeafCell>(&cell)) v.keys.push_back(t->rowid);
    if (auto* t = std::get_if<TableInteriorCell>(&cell)) {
      v.keys.push_back(t->rowid);
      v.children.push_back(t->left_child_page);
    }
    if (auto* x = std::get_if<IndexLeafCell>(&cell)) v.keys.push_back(x->payload.back());
    if (auto* x = std::get_if<IndexInteriorCell>(&cell)) {
      v.keys.push_back(x->payload.back());
      v.children.push_back(x->left_child_page);
    }
  }
  if (auto right = pc.rightmost_pointer()) v.children.push_back(*right);
  return v;
}

std::vector<std::int64_t> range(std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> out;
  for (std::int64_t i = from; i <= to; ++i) out.push_back(i);
  return out;
}

// Cells packed from the end of a 512-byte page in pointer order, each `len` bytes.
std::vector<std::uint16_t> packed(std::size_t count, std::size_t len) {
  std::vector<std::uint16_t> out;
  for (std::size_t i = 1; i <= count; ++i) out.push_back(static_cast<std::uint16_t>(512 - len * i));
  return out;
}

void insert_row(BTreeCursor& c, std::int64_t rowid) {
  std::vector<std::uint8_t> payload(40, static_cast<std::uint8_t>(rowid));
  ASSERT_TRUE(c.insert(TableRowId{rowid, payload}).ok()) << rowid;
}

void delete_row(BTreeCursor& c, std::int64_t rowid) {
  ASSERT_TRUE(*c.exists(rowid)) << rowid;
  ASSERT_TRUE(c.delete_current().ok()) << rowid;
}

// Table cells of 40-byte payloads and rowids below 128 are 42 bytes, 44 with their pointer: a
// 512-byte leaf holds 11 of them.
TEST(Balance, RootLeafSplitsIntoTwoHalvesWithTheLeftPagesLastRowidAsDivider) {
  Tree t(512);
  BTreeCursor c(t.pager, t.root);
  for (std::int64_t r = 1; r <= 12; ++r) insert_row(c, r);
  // The root keeps its number and points at its old content (now the left leaf) and a new page; the
  // second pass leaves six rows on each side.
  PageView root = view(*t.pager, t.root);
  EXPECT_EQ(root.type, PageType::TableInterior);
  EXPECT_EQ(root.keys, std::vector<std::int64_t>{6});
  EXPECT_EQ(root.children, (std::vector<std::uint32_t>{t.root + 1, t.root + 2}));
  EXPECT_EQ(root.pointers, std::vector<std::uint16_t>{507});
  PageView left = view(*t.pager, t.root + 1);
  PageView right = view(*t.pager, t.root + 2);
  EXPECT_EQ(left.type, PageType::TableLeaf);
  EXPECT_EQ(left.keys, range(1, 6));
  EXPECT_EQ(right.keys, range(7, 12));
  EXPECT_EQ(left.pointers, packed(6, 42));
  EXPECT_EQ(right.pointers, packed(6, 42));
  EXPECT_EQ(left.content_start, 260u);
  EXPECT_EQ(right.content_start, 260u);
  EXPECT_EQ(t.check(), std::vector<std::string>{});

  // Three deletes leave the right leaf more than two thirds empty: its rows join the left leaf, and
  // the root, left without dividers, takes the leaf's content over. Both leaves go to the free list.
  for (std::int64_t r : {12, 11, 10}) delete_row(c, r);
  root = view(*t.pager, t.root);
  EXPECT_EQ(root.type, PageType::TableLeaf);
  EXPECT_EQ(root.keys, range(1, 9));
  EXPECT_EQ(root.pointers, packed(9, 42));
  EXPECT_EQ(root.content_start, 134u);
  EXPECT_EQ(t.pager->header().freelist_pages, 2u);
  EXPECT_EQ(t.check(), std::vector<std::string>{});
}

TEST(Balance, IndexLeafSplitSendsOneKeyUpAndKeepsTheRestOnTheLeaves) {
  // Records of a 30-character text and a one-byte rowid take 34 bytes, cells 35: 13 per leaf.
  Tree t(512, true);
  BTreeCursor c(t.pager, t.root, IndexKeyInfo{{}, 2, true}, {Collation::Binary});
  const std::string text(30, 'x');
  for (std::int64_t r = 10; r <= 23; ++r) {
    std::vector<Value> values{Value::text(text), Value::integer(r)};
    ImmutableRecord rec = ImmutableRecord::from_values(values);
    ASSERT_TRUE(c.insert(&rec).ok()) << r;
  }
  PageView root = view(*t.pager, t.root);
  EXPECT_EQ(root.type, PageType::IndexInterior);
  EXPECT_EQ(root.keys, std::vector<std::int64_t>{17});
  EXPECT_EQ(root.children, (std::vector<std::uint32_t>{t.root + 1, t.root + 2}));
  EXPECT_EQ(root.pointers, std::vector<std::uint16_t>{512 - 39});
  PageView left = view(*t.pager, t.root + 1);
  PageView right = view(*t.pager, t.root + 2);
  EXPECT_EQ(left.keys, range(10, 16));
  EXPECT_EQ(right.keys, range(18, 23));
  EXPECT_EQ(left.pointers, packed(7, 35));
  EXPECT_EQ(right.pointers, packed(6, 35));
  EXPECT_EQ(t.check(), std::vector<std::string>{});
}

TEST(Balance, RootOnPageOneTakesItsChildOverOnlyWithRoomForTheDatabaseHeader) {
  Tree t(512);
  BTreeCursor c(t.pager, 1);
  // Page 1 holds 9 rows beside the database header; the 10th moves them into a child, which holds
  // all 10 but lacks the 100 free bytes the root would need, so the root stays an empty interior page.
  for (std::int64_t r = 1; r <= 10; ++r) insert_row(c, r);
  PageView root = view(*t.pager, 1);
  EXPECT_EQ(root.type, PageType::TableInterior);
  EXPECT_TRUE(root.keys.empty());
  ASSERT_EQ(root.children.size(), 1u);
  const std::uint32_t child = root.children[0];
  EXPECT_EQ(view(*t.pager, child).keys, range(1, 10));
  EXPECT_EQ(t.check(1), std::vector<std::string>{});
  // With three rows left the thin child is balanced and fits: page 1 becomes the leaf again.
  for (std::int64_t r = 10; r >= 4; --r) delete_row(c, r);
  root = view(*t.pager, 1);
  EXPECT_EQ(root.type, PageType::TableLeaf);
  EXPECT_EQ(root.keys, range(1, 3));
  EXPECT_EQ(root.pointers, packed(3, 42));
  EXPECT_EQ(t.check(1), std::vector<std::string>{});
}

// Every leaf left to right: page numbers and rowids.
void leaves(Pager& pager, std::uint32_t n, std::vector<std::uint32_t>& pages, std::vector<std::int64_t>& keys) {
  PageView v = view(pager, n);
  if (v.type == PageType::TableLeaf) {
    pages.push_back(n);
    keys.insert(keys.end(), v.keys.begin(), v.keys.end());
    return;
  }
  for (std::uint32_t child : v.children) leaves(pager, child, pages, keys);
}

TEST(Balance, AscendingInsertsGiveLeavesInPageOrderAndDeletesReturnPages) {
  Tree t(512);
  BTreeCursor c(t.pager, t.root);
  for (std::int64_t r = 1; r <= 120; ++r) insert_row(c, r);
  std::vector<std::uint32_t> pages;
  std::vector<std::int64_t> keys;
  leaves(*t.pager, t.root, pages, keys);
  EXPECT_EQ(keys, range(1, 120));
  EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end()));
  EXPECT_EQ(t.check(), std::vector<std::string>{});
  for (std::int64_t r = 1; r <= 120; ++r) {
    if (r % 10 != 0) delete_row(c, r);
  }
  pages.clear();
  keys.clear();
  leaves(*t.pager, t.root, pages, keys);
  EXPECT_EQ(keys, (std::vector<std::int64_t>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));
  EXPECT_EQ(t.check(), std::vector<std::string>{});
  // Every page is either in the tree or on the free list.
  EXPECT_EQ(pages.size() + t.pager->header().freelist_pages + 2, t.pager->database_size());
}

// Many random inserts, overwrites and deletes of varied sizes (overflow chains included) through
// both tree kinds, checked against a model and the integrity check along the way.
TEST(Balance, RandomRoundTripsStayConsistent) {
  for (std::uint32_t page_size : {512u, 1024u}) {
    Tree t(page_size);
    BTreeCursor c(t.pager, t.root);
    std::map<std::int64_t, std::size_t> model;
    std::mt19937_64 rng(page_size);
    for (int step = 0; step < 6000; ++step) {
      const std::int64_t rowid = static_cast<std::int64_t>(rng() % 900);
      if (rng() % 3 == 0 && model.count(rowid)) {
        delete_row(c, rowid);
        model.erase(rowid);
      } else {
        const std::size_t size = rng() % 5 == 0 ? 700 + rng() % 900 : 1 + rng() % 120;
        std::vector<std::uint8_t> payload(size, static_cast<std::uint8_t>(rowid));
        ASSERT_TRUE(c.insert(TableRowId{rowid, payload}).ok()) << step;
        model[rowid] = size;
      }
      if (step % 1000 == 999) {
        ASSERT_EQ(t.check(), std::vector<std::string>{}) << page_size << " " << step;
      }
    }
    std::vector<std::int64_t> seen;
    for (bool on = *c.rewind(); on; on = *c.next()) {
      const std::int64_t rowid = **c.rowid();
      seen.push_back(rowid);
      auto bytes = *c.payload();
      ASSERT_EQ(bytes.size(), model[rowid]) << rowid;
      ASSERT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                              [&](std::uint8_t b) { return b == static_cast<std::uint8_t>(rowid); }));
    }
    EXPECT_EQ(seen.size(), model.size());
    for (auto& [rowid, size] : model) delete_row(c, rowid);
    EXPECT_TRUE(*c.is_empty());
    EXPECT_EQ(t.check(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace quorl::core

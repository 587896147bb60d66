#include <gtest/gtest.h>

#include "sql/core/storage/btree/cell_array.hpp"
#include "sql/core/storage/btree/page_ops.hpp"

namespace quorl::core {
namespace {

// A 512-byte table leaf holding cells of 10 bytes with rowids 1..n, the first at the end of the page.
PageContent leaf(int n) {
  PageContent pc(0, Buffer::allocate(512));
  btree_init_page(pc, PageType::TableLeaf, 0, 512);
  for (int i = 0; i < n; ++i) {
    CellBytes cell{8, static_cast<std::uint8_t>(i + 1), 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(insert_into_cell(pc, static_cast<std::size_t>(i), cell, 512).ok());
  }
  return pc;
}

TEST(PageOps, DroppingCellsMakesFreeblocksThatInsertsReuse) {
  PageContent pc = leaf(5);  // cells at 502, 492, 482, 472, 462
  EXPECT_EQ(*compute_free_space(pc, 512), 512u - 8 - 10 - 50);
  ASSERT_TRUE(drop_cell(pc, 2, 512).ok());  // 482..492 becomes a freeblock
  EXPECT_EQ(pc.first_freeblock(), 482);
  EXPECT_EQ(pc.read_u16_no_offset(484), 10);
  ASSERT_TRUE(drop_cell(pc, 2, 512).ok());  // 472..482 merges with it
  EXPECT_EQ(pc.first_freeblock(), 472);
  EXPECT_EQ(pc.read_u16_no_offset(474), 20);
  ASSERT_TRUE(drop_cell(pc, 2, 512).ok());  // 462 starts the content area: the gap widens to 492
  EXPECT_EQ(pc.first_freeblock(), 0);
  EXPECT_EQ(pc.cell_content_area(), 492);
  EXPECT_EQ(*compute_free_space(pc, 512), 512u - 8 - 4 - 20);

  PageContent again = leaf(5);
  ASSERT_TRUE(drop_cell(again, 1, 512).ok());  // freeblock 492..502
  CellBytes seven{5, 9, 1, 2, 3, 4, 5};       // 7 bytes: the block keeps 3, which become fragments
  ASSERT_TRUE(insert_into_cell(again, 1, seven, 512).ok());
  EXPECT_EQ(again.cell_pointer(1), 492);
  EXPECT_EQ(again.first_freeblock(), 0);
  EXPECT_EQ(again.num_frag_free_bytes(), 3);
}

TEST(PageOps, FreeCellRangeRejectsDamagedChains) {
  struct Case {
    const char* what;
    std::size_t o, len;
    void (*prepare)(PageContent&);
    const char* message;
  };
  const Case cases[] = {
      {"short", 480, 3, [](PageContent&) {}, "Minimum cell size is 4"},
      {"beyond", 509, 4, [](PageContent&) {}, "Start offset beyond usable space"},
      {"already free", 482, 10, [](PageContent& p) { (void)drop_cell(p, 2, 512); }, "Invalid block overlap"},
      {"below content", 400, 10, [](PageContent&) {}, "Free block before content area"},
      {"fragments", 462, 10, [](PageContent& p) {
         (void)free_cell_range(p, 474, 8, 512);  // a freeblock 2 bytes after the range ..
         p.write_u8(7, 0);                        // .. while the page counts no fragments
       }, "Invalid fragmentation count. Had 0 and removed 2"},
  };
  for (const Case& c : cases) {
    PageContent pc = leaf(5);
    c.prepare(pc);
    auto r = free_cell_range(pc, c.o, c.len, 512);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().message(), c.message) << c.what;
  }
}

// The cells of a page as sibling `s` of a cell array, followed by cells of their own.
CellArray array_of(const PageContent& pc, std::uint8_t s, const std::vector<CellBytes>& owned) {
  CellArray a;
  a.buffers.emplace_back(pc.buffer->data(), pc.buffer->data() + pc.size());
  for (std::size_t i = 0; i < pc.cell_count(); ++i) {
    auto [start, len] = *pc.cell_extent(i, 512);
    a.cells.push_back({0, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(len),
                       CellArray::Origin{static_cast<std::uint16_t>(start), s}});
  }
  for (const CellBytes& c : owned) a.push_owned(c, a.cells.size());
  return a;
}

TEST(PageOps, FreeArrayMergesNeighboursAndSkipsCellsOfOtherPages) {
  {
    // Cells 1 to 3 lie at 492, 482 and 472: one freeblock of 30 bytes at 472. A cell of another
    // sibling and a cell of no page in the range are skipped.
    PageContent pc = leaf(5);
    CellArray a = array_of(pc, 0, {CellBytes{8, 99, 1, 2, 3, 4, 5, 6, 7, 8}});
    a.cells.insert(a.cells.begin() + 2, CellArray::Cell{0, 462, 10, CellArray::Origin{462, 1}});
    EXPECT_EQ(*page_free_array(pc, 0, 1, 4, a, 512), 3u);
    EXPECT_EQ(pc.cell_count(), 2);
    EXPECT_EQ(pc.first_freeblock(), 472);
    EXPECT_EQ(pc.read_u16_no_offset(474), 30);
    EXPECT_EQ(pc.read_u16_no_offset(472), 0);
    EXPECT_EQ(*page_free_array(pc, 1, 0, a.cells.size(), a, 512), 1u);  // 462 widens the gap to 472..
    EXPECT_EQ(pc.cell_content_area(), 502);                             // .. and absorbs the block
    EXPECT_EQ(pc.first_freeblock(), 0);
  }
  {
    // Eleven separate ranges: the ten pending ones are freed when the eleventh arrives.
    PageContent pc = leaf(24);
    CellArray a = array_of(pc, 0, {});
    CellArray odd;
    odd.buffers = a.buffers;
    for (std::size_t i = 1; i < 23; i += 2) odd.cells.push_back(a.cells[i]);
    EXPECT_EQ(*page_free_array(pc, 0, 0, odd.cells.size(), odd, 512), 11u);
    EXPECT_EQ(pc.cell_count(), 13);
    std::size_t blocks = 0;
    for (std::size_t b = pc.first_freeblock(); b != 0; b = pc.read_u16_no_offset(b)) {
      EXPECT_EQ(pc.read_u16_no_offset(b + 2), 10) << b;
      ++blocks;
    }
    EXPECT_EQ(blocks, 11u);
  }
}

TEST(PageOps, InsertArrayPlacesCellsInOrderAndPassesErrorsOn) {
  PageContent src = leaf(3);
  CellArray a = array_of(src, 0, {CellBytes{8, 7, 0, 0, 0, 0, 0, 0, 0, 0}});
  PageContent pc(0, Buffer::allocate(512));
  btree_init_page(pc, PageType::TableLeaf, 0, 512);
  ASSERT_TRUE(page_insert_array(pc, 1, 3, a, 0, 512).ok());
  ASSERT_EQ(pc.cell_count(), 3);
  std::vector<std::int64_t> rowids;
  for (std::size_t i = 0; i < 3; ++i) rowids.push_back(std::get<TableLeafCell>(*pc.cell(i, 512)).rowid);
  EXPECT_EQ(rowids, (std::vector<std::int64_t>{2, 3, 7}));
  EXPECT_EQ(pc.cell_pointer(0), 502);
  EXPECT_EQ(pc.cell_content_area(), 482);
  pc.write_u16(5, 4);  // content area inside the header: the page is damaged
  auto r = page_insert_array(pc, 0, 1, a, 0, 512);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), EngineError::Kind::Corrupt);
}

}  // namespace
}  // namespace quorl::core

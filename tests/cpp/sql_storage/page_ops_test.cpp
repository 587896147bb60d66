#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quorl::core

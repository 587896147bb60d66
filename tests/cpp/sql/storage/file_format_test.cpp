/*
 * Checks the on-disk encoding at byte level: the database header, the split of a payload between
 * page and overflow, and the cells of b-tree pages. Header tests encode, decode and validate
 * fields, while cell tests build a page by hand with page_with_cell and decode it through cell and
 * cell_extent. Damaged variants of that page must return a specific error message instead of a
 * cell.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sql/core/storage/database_header.hpp"
#include "sql/core/storage/btree_page_layout.hpp"

namespace quorl::core {
namespace {

TEST(DatabaseHeader, RoundTripAndSpecialValues) {
  DatabaseHeaderFields h;
  // The field has 16 bits, which cannot hold 65536, so 1 stands for that size. With 8 reserved
  // bytes the usable space is 65536 - 8 = 65528.
  h.page_size = 1;
  h.reserved_space = 8;
  h.database_size = 77;
  h.default_page_cache_size = 0;
  std::vector<std::uint8_t> page(512, 0x5A);
  encode_database_header(page, h);
  EXPECT_EQ(page[100], 0x5A);  // encoding never touches the b-tree header
  DatabaseHeaderFields back;
  ASSERT_TRUE(decode_database_header(page, back).ok());
  EXPECT_EQ(back.page_size, 1);
  EXPECT_EQ(back.page_size_bytes(), 65536u);
  EXPECT_EQ(back.usable_space(), 65528u);
  EXPECT_EQ(back.database_size, 77u);
  EXPECT_EQ(back.default_page_cache_size, 0);  // as stored: writing the header back keeps it
  EXPECT_EQ(back.magic, DatabaseHeaderFields{}.magic);
}

TEST(DatabaseHeader, ShortSliceAndUnusablePagesAreCorrupt) {
  std::vector<std::uint8_t> short_bytes(99, 0);
  DatabaseHeaderFields h;
  EXPECT_EQ(decode_database_header(short_bytes, h).error().to_string(),
            "Corrupt database: database header is shorter than 100 bytes");
  struct Case {
    std::uint16_t page_size;
    std::uint8_t reserved;
    bool ok;
  };
  // The boundary is 480 usable bytes: 512 - 32 = 480 passes and 512 - 33 = 479 does not. 1000
  // fails as it is no power of two, and 256 is below the smallest page size.
  const Case cases[] = {{512, 32, true}, {512, 33, false}, {1000, 0, false}, {256, 0, false},
                        {1, 255, true},  {4096, 255, true}};
  for (const Case& c : cases) {
    DatabaseHeaderFields f;
    f.page_size = c.page_size;
    f.reserved_space = c.reserved;
    EXPECT_EQ(validate_database_header(f).ok(), c.ok) << c.page_size << " " << int(c.reserved);
  }
  DatabaseHeaderFields bad;
  bad.page_size = 1000;
  EXPECT_EQ(validate_database_header(bad).error().to_string(),
            "Corrupt database: invalid page size 1000 in database header");
}

TEST(PayloadRule, Thresholds) {
  struct Case {
    std::size_t u;
    std::size_t table_max, index_max, min;
  };
  // For 4096 usable bytes, integer division gives 4096 - 35 = 4061 for a table leaf, 4084 * 64 /
  // 255 - 23 = 1002 for an index, and 4084 * 32 / 255 - 23 = 489 as the minimum.
  for (Case c : {Case{4096, 4061, 1002, 489}, Case{512, 477, 102, 39}, Case{65536, 65501, 16422, 8199}}) {
    EXPECT_EQ(payload_overflow_threshold_max(PageType::TableLeaf, c.u), c.table_max);
    EXPECT_EQ(payload_overflow_threshold_max(PageType::IndexLeaf, c.u), c.index_max);
    EXPECT_EQ(payload_overflow_threshold_min(PageType::TableLeaf, c.u), c.min);
  }
  EXPECT_EQ(local_payload_size(4061, 4061, 489, 4096), 4061u);
  // What spills should fill whole overflow pages of 4096 - 4 = 4092 bytes: 489 + (5000 - 489) %
  // 4092 = 908, which is within the maximum and stays local.
  EXPECT_EQ(local_payload_size(5000, 4061, 489, 4096), 908u);
  // Here the same sum gives 489 + 514 = 1003, above the maximum of 1002, so the local part drops
  // to the minimum.
  EXPECT_EQ(local_payload_size(1003, 1002, 489, 4096), 489u);
}

// A 4096-byte page with one cell of the given bytes at offset 3000.
PageContent page_with_cell(PageType t, std::size_t offset, const std::vector<std::uint8_t>& cell) {
  PageContent pc(offset, Buffer::allocate(4096));
  btree_init_page(pc, t, offset, 4096);
  // Writes at 3 (cell count) and 5 (content start) are relative to the page header, but the cell
  // pointer and the 3000 it holds count from the start of the buffer. With offset 100 and an
  // 8-byte leaf header, the pointer slot is therefore at 108.
  pc.write_u16(3, 1);
  pc.write_u16(5, 3000);
  pc.write_u16_no_offset(offset + pc.header_size(), 3000);
  std::copy(cell.begin(), cell.end(), pc.as_span().begin() + 3000);
  return pc;
}

TEST(Cells, DecodeEveryKind) {
  auto tl = page_with_cell(PageType::TableLeaf, 100, {3, 42, 'a', 'b', 'c'});
  auto c = std::get<TableLeafCell>(*tl.cell(0, 4096));
  EXPECT_EQ(c.rowid, 42);
  EXPECT_EQ(c.payload.size(), 3u);
  EXPECT_FALSE(c.first_overflow_page);
  EXPECT_EQ(tl.cell_extent(0, 4096)->second, 5u);

  // An interior table cell is a four-byte child page number and a rowid varint, with no payload: 4
  // + 1 = 5 bytes.
  auto ti = page_with_cell(PageType::TableInterior, 0, {0, 0, 0, 9, 5});
  auto i = std::get<TableInteriorCell>(*ti.cell(0, 4096));
  EXPECT_EQ(i.left_child_page, 9u);
  EXPECT_EQ(i.rowid, 5);
  EXPECT_EQ(ti.cell_extent(0, 4096)->second, 5u);

  // An index leaf payload of 1003 bytes overflows: 489 local bytes, then the overflow page number.
  std::vector<std::uint8_t> big{0x87, 0x6B};  // varint 1003
  // The size varint decodes as 7 * 128 + 107 = 1003. The whole cell then takes 2 + 489 + 4 = 495
  // bytes.
  big.resize(2 + 489, 'x');
  big.insert(big.end(), {0, 0, 0, 7});
  auto il = page_with_cell(PageType::IndexLeaf, 0, big);
  auto l = std::get<IndexLeafCell>(*il.cell(0, 4096));
  EXPECT_EQ(l.payload_size, 1003u);
  EXPECT_EQ(l.payload.size(), 489u);
  EXPECT_EQ(*l.first_overflow_page, 7u);
  EXPECT_EQ(il.cell_extent(0, 4096)->second, 495u);

  auto tiny = page_with_cell(PageType::TableLeaf, 0, {1, 1, 9});
  EXPECT_EQ(tiny.cell_extent(0, 4096)->second, 4u);  // a cell never occupies fewer than 4 bytes
}

TEST(Cells, DamagedPagesGiveCorruptNeverOutOfBounds) {
  struct Case {
    const char* what;
    void (*damage)(PageContent&);
    const char* message;
  };
  const Case cases[] = {
      {"type", [](PageContent& p) { p.write_u8(0, 7); }, "Invalid page type: 7"},
      {"index", [](PageContent& p) { p.write_u16(3, 0); }, "cell_get: idx out of bounds: idx=0, ncells=0"},
      {"pointer", [](PageContent& p) { p.write_u16_no_offset(8, 4097); }, "Cell pointer out of range"},
      {"payload", [](PageContent& p) {
         // The size and rowid take 4093 and 4094, so a payload of 50 bytes would start at 4095 and
         // run past the page end.
         p.write_u16_no_offset(8, 4093);
         p.as_span()[4093] = 50;
         p.as_span()[4094] = 1;
       }, "cell payload extends beyond page"},
      {"varint", [](PageContent& p) {
         // Each of the last six bytes has its continuation bit set, so the varint is still
         // unfinished at the page end.
         p.write_u16_no_offset(8, 4090);
         for (int k = 4090; k < 4096; ++k) p.as_span()[k] = 0xFF;
       }, "Invalid varint"},
      {"slots", [](PageContent& p) { p.write_u16(3, 2100); }, "Cell pointer array slot out of range"},
  };
  for (const Case& c : cases) {
    auto pc = page_with_cell(PageType::TableLeaf, 0, {3, 42, 'a', 'b', 'c'});
    c.damage(pc);
    // Index 2099 is below the claimed count of 2100, so it passes the index check, but its slot at
    // 8 + 2 * 2099 = 4206 lies outside the page.
    std::size_t idx = std::string(c.what) == "slots" ? 2099 : 0;
    auto r = pc.cell(idx, 4096);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().message(), c.message) << c.what;
  }
}

TEST(Cells, InitPageOnPageOneKeepsTheDatabaseHeader) {
  PageContent pc(0, Buffer::allocate(65536));
  pc.as_span()[50] = 0x11;
  // The content was created with offset 0; initialising it moves the offset to 100 and must leave
  // the bytes before that alone.
  btree_init_page(pc, PageType::TableLeaf, 100, 65536);
  EXPECT_EQ(pc.as_span()[50], 0x11);
  EXPECT_EQ(pc.offset, 100u);
  EXPECT_EQ(pc.as_span()[100], 13);
  EXPECT_EQ(pc.cell_content_area(), 0);  // 65536 is stored as 0
}

}  // namespace
}  // namespace quorl::core

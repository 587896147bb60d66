// The TIFF container layer and the GDAL metadata scanner.
#include <gtest/gtest.h>

#include "grids/geotiff/metadata.hpp"
#include "grids/geotiff/tiff_structure.hpp"
#include "tiff_builder.hpp"

namespace meridra::grids {
namespace {

using Buf = std::vector<std::uint8_t>;

// Each rejected buffer breaks one rule: seven bytes instead of eight, mixed byte-order marks, then
// 43 in place of the magic number 42.
TEST(TiffStructure, HeaderChecks) {
  EXPECT_FALSE(read_tiff_header(Buf{'I', 'I', 42, 0, 8, 0, 0}).ok());
  EXPECT_FALSE(read_tiff_header(Buf{'I', 'M', 42, 0, 8, 0, 0, 0}).ok());
  EXPECT_FALSE(read_tiff_header(Buf{'I', 'I', 43, 0, 8, 0, 0, 0}).ok());
  EXPECT_TRUE(read_tiff_header(Buf{'M', 'M', 0, 42, 0, 0, 0, 8})->big_endian);
}

TEST(TiffStructure, EntryValues) {
  test::TiffWriter w(true);
  // Payloads of up to four bytes sit inside their entry, padded with zeros. The eight-byte
  // rational is written ahead of the directory, so the directory starts at 16, not 8.
  w.ifd({{256, 3, 1, {0x00, 0x64}}, {257, 3, 0, {0x00, 0x07}}, {273, 3, 0, {}}, {300, 6, 1, {1}},
         {301, 5, 1, w.u32({1, 0})}});
  Buf file = w.finish();
  auto h = read_tiff_header(file);
  auto ifd = read_tiff_ifd(file, h->first_ifd, true);
  ASSERT_TRUE(ifd.ok());
  // The SHORT fills the first two bytes of the value field, 00 64 00 00, so the reader must go by
  // the field type: taken as one 32-bit number it would be 6553600.
  EXPECT_EQ(*read_tag_u32(file, ifd->entries[0], true), 100u);
  EXPECT_EQ(*read_tag_u32(file, ifd->entries[1], true), 7u);  // count 0 reads like count 1
  EXPECT_TRUE(read_tag_u32_array(file, ifd->entries[2], true)->empty());
  EXPECT_FALSE(read_tag_u32(file, ifd->entries[3], true).ok());  // unsupported field type
  EXPECT_FALSE(read_tag_f64_array(file, ifd->entries[4], true).ok());  // zero denominator
  // A next-IFD offset partly outside the file ends the chain.
  file.resize(file.size() - 2);
  // The directory ends the file with its four-byte next offset, so losing two bytes cuts only that
  // offset and leaves all five entries whole.
  auto cut = read_tiff_ifd(file, h->first_ifd, true);
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(cut->next_ifd_offset, 0u);
  // A directory starting at the last byte has no room for its two-byte entry count, which is an
  // error and not an end of chain.
  EXPECT_FALSE(read_tiff_ifd(file, static_cast<std::uint32_t>(file.size() - 1), true).ok());
}

TEST(GdalMetadata, ScannerEdgeCases) {
  auto items = parse_gdal_metadata(
      "<GDALMetadata>"
      "<Item name='self' sample='0'/><Item name=\"next\">v</Item>"
      "<Item name = 'x'>dropped</Item>"
      "<Item filename=\"f.tif\" name=\"n\">from filename</Item>"
      "<Item name=\"d\" domain=\"\" role=\"\">AT&amp;T</Item>"
      "<Item name=\"s1\" sample=\" 1 \">\xC2\xA0 spaced \xC2\x85</Item>"
      "<Item name=\"s2\" sample=\"1.0\">a</Item><Item name=\"s3\" sample=\"+\">a</Item>"
      "<Item name=\"s4\" sample=\"\">a</Item><Item name=\"s5\" sample=\"4294967296\">a</Item>"
      "<Item name=\"open\">no close"
      "</GDALMetadata>");
  // Of eleven opening tags, "next" is swallowed by the item before it, "x" has spaces around its
  // equals sign and "open" is never closed, which leaves eight.
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0].name, "self");
  // The self-closing tag counts as an opening one, so its value runs on to the first closing tag.
  EXPECT_EQ(items[0].value, "<Item name=\"next\">v");
  EXPECT_EQ(items[1].name, "f.tif");  // the name pattern also matches inside "filename="
  EXPECT_EQ(items[2].value, "AT&amp;T");
  EXPECT_FALSE(items[2].domain.has_value());
  EXPECT_EQ(items[2].role, std::optional<std::string>(""));
  EXPECT_EQ(items[3].sample, std::optional<std::int32_t>(1));
  // The UTF-8 no-break space (C2 A0) and next-line character (C2 85) are trimmed like plain
  // spaces.
  EXPECT_EQ(items[3].value, "spaced");
  // A sample that is not a whole 32-bit number, such as 4294967296, is dropped but its item stays.
  for (int i = 4; i < 8; ++i) EXPECT_FALSE(items[i].sample.has_value()) << i;
}

TEST(GdalMetadata, LookupsAndBandMetadata) {
  auto items = parse_gdal_metadata(
      "<Item name=\"TYPE\" sample=\"0\">band</Item><Item name=\"TYPE\">dataset</Item>"
      "<Item name=\"ONLY\" sample=\"2\">b2</Item>"
      "<Item name=\"SCALE\" sample=\"0\" role=\"scale\">abc</Item>"
      "<Item name=\"SCALE\" sample=\"0\" role=\"scale\">0.5</Item>"
      "<Item name=\"OFFSET\" sample=\"1\" role=\"offset\"> 2 </Item>"
      "<Item name=\"DESCRIPTION\">no sample</Item>");
  EXPECT_EQ(*find_metadata_item(items, "TYPE", true, 0), "band");
  EXPECT_EQ(*find_metadata_item(items, "TYPE", false, 0), "dataset");
  // Without a sample, this lookup matches only items that have none, while find_metadata_value
  // also accepts one tied to a sample.
  EXPECT_FALSE(find_metadata_item(items, "ONLY", false, 0).has_value());
  EXPECT_EQ(*find_metadata_value(items, "ONLY"), "b2");
  EXPECT_FALSE(band_metadata(items, 0).scale.has_value());  // the first scale item decides
  EXPECT_EQ(*band_metadata(items, 1).offset, 2.0);
  EXPECT_FALSE(band_metadata(items, 0).description.has_value());
}

TEST(GdalMetadata, MetadataOnlyEntry) {
  test::TiffWriter none(false);
  none.ifd({{256, 4, 1, none.u32({1})}});
  auto r = read_geotiff_metadata(none.finish());
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->has_value());

  test::TiffWriter shorts(false);
  shorts.ifd({{42112, 3, 1, shorts.u16({1})}});
  const Buf file = shorts.finish();
  // The tag is present but holds a SHORT instead of text: an error here, yet just an empty list
  // from read_gdal_metadata_tag.
  EXPECT_FALSE(read_geotiff_metadata(file).ok());
  auto h = read_tiff_header(file);
  EXPECT_TRUE(read_gdal_metadata_tag(file, read_tiff_ifd(file, h->first_ifd, false)->entries, false).empty());

  test::TiffWriter ok(false);
  Buf text = {'<', 'I', 't', 'e', 'm', ' ', 'n', 'a', 'm', 'e', '=', '"', 'a', '"', '>', 'v', '<', '/', 'I', 't', 'e',
              'm', '>', 0, '<', 'I', 't', 'e', 'm'};
  ok.ifd({{42112, 2, static_cast<std::uint32_t>(text.size()), text}});
  auto items = read_geotiff_metadata(ok.finish());
  ASSERT_TRUE(items.ok());
  ASSERT_EQ((*items)->size(), 1u);  // text after the NUL byte is ignored
}

}  // namespace
}  // namespace meridra::grids

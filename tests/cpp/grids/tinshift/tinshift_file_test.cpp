/*
 * Feeds JSON text to parse_tinshift_json and checks what it accepts, what it refuses with error
 * code 3 and how accepted values are laid out. A TinDoc holds the parts of a document as separate
 * strings, so a test swaps or extends one part and renders the whole with text(). A table covers
 * most refusals; the other tests look at stored columns, nesting depth, a leading byte-order mark
 * and numeric overflow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grids/tinshift/tinshift_file.hpp"
#include "tin_doc.hpp"

namespace meridra::grids {
namespace {

using test::TinDoc;

// The pointer to member picks the part to replace and the others keep TinDoc's defaults, so a
// table row spells out just the part under test.
TinDoc with(std::string TinDoc::*member, std::string value) {
  TinDoc d;
  d.*member = std::move(value);
  return d;
}

// Extends the default head instead of replacing it, and supplies the joining comma, so extra
// starts directly with a key.
TinDoc head(const std::string& extra) {
  TinDoc d;
  d.head += ", " + extra;
  return d;
}

TEST(TinShiftFile, AcceptsAndRefusesByKey) {
  // A whole replacement head, because fallback_strategy is accepted with version 1.1 but refused
  // when appended to the default head.
  const std::string v11 = R"("file_type": "x", "format_version": "1.1")";
  struct Case {
    const char* what;
    TinDoc doc;
    bool ok;
  };
  // Swapped column names keep the number of columns, so the default rows still fit. The base
  // network has four vertices, so index 4 is the first one refused. 2.0, 2e0 and -0 equal valid
  // indices in value but are refused for their spelling, and 18446744073709551616 is 2^64, one
  // more than an unsigned 64-bit integer holds.
  const std::vector<Case> cases = {
      {"base", TinDoc{}, true},
      {"any file_type", with(&TinDoc::head, R"("file_type": "anything at all", "format_version": "9")"), true},
      {"no file_type", with(&TinDoc::head, R"("format_version": "1.0")"), false},
      {"numeric format_version", with(&TinDoc::head, R"("file_type": "x", "format_version": 1.0)"), false},
      {"name not text", head(R"("name": 5)"), false},
      {"license not text", head(R"("license": null)"), false},
      {"publication_date text", head(R"("publication_date": "2020")"), true},
      {"fallback in 1.0", head(R"("fallback_strategy": "none")"), false},
      {"fallback side in 1.1", with(&TinDoc::head, v11 + R"(, "fallback_strategy": "nearest_side")"), true},
      {"fallback capital", with(&TinDoc::head, v11 + R"(, "fallback_strategy": "Nearest_side")"), false},
      {"fallback null", with(&TinDoc::head, v11 + R"(, "fallback_strategy": null)"), false},
      {"authority array", head(R"("authority": [])"), false},
      {"authority object", head(R"("authority": {"name": 1})"), true},
      {"links of objects", head(R"("links": [{}, {"a": 1}])"), true},
      {"links with text", head(R"("links": [{}, "x"])"), false},
      {"input_crs number", head(R"("input_crs": 4326)"), false},
      {"unknown component", with(&TinDoc::comps, R"(["horizontal", "depth"])"), false},
      {"repeated component", with(&TinDoc::comps, R"(["horizontal", "vertical", "vertical"])"), true},
      {"empty vertices_columns", with(&TinDoc::vcols, "[]"), false},
      {"no target_y", with(&TinDoc::vcols, R"(["source_x", "source_y", "target_x", "other", "offset_z"])"), false},
      {"column not text", with(&TinDoc::vcols, R"(["source_x", "source_y", "target_x", "target_y", 5])"), false},
      {"no idx_vertex3", with(&TinDoc::tcols, R"(["idx_vertex1", "idx_vertex2", "idx_vertex4"])"), false},
      {"row one cell short", with(&TinDoc::verts, "[[0, 0, 1, 2]]"), false},
      {"row one cell long", with(&TinDoc::verts, "[[0, 0, 1, 2, 0, 0]]"), false},
      {"text cell", with(&TinDoc::verts, R"([[0, "0", 1, 2, 0], [1, 0, 1, 2, 0], [0, 1, 1, 2, 0]])"), false},
      {"index 2.0", with(&TinDoc::tris, "[[0, 1, 2.0]]"), false},
      {"index 2e0", with(&TinDoc::tris, "[[0, 1, 2e0]]"), false},
      {"index -1", with(&TinDoc::tris, "[[0, 1, -1]]"), false},
      {"index -0", with(&TinDoc::tris, "[[0, 1, -0]]"), false},
      {"index past vertices", with(&TinDoc::tris, "[[0, 1, 4]]"), false},
      {"index beyond 64 bits", with(&TinDoc::tris, "[[0, 1, 18446744073709551616]]"), false},
      {"triangle row long", with(&TinDoc::tris, "[[0, 1, 2, 3]]"), false},
      {"triangles object", with(&TinDoc::tris, "{}"), false},
      {"trailing comma", with(&TinDoc::tris, "[[0, 1, 2],]"), false},
  };
  for (const Case& c : cases) {
    auto r = parse_tinshift_json(c.doc.text());
    EXPECT_EQ(r.ok(), c.ok) << c.what;
    if (!r.ok()) {
      EXPECT_EQ(r.error().code(), 3) << c.what;
    }
  }
  // Failures of the document as a whole: no text, a top level that is not an object, an object
  // left open, and text after a complete object.
  for (const char* bad : {"", "[]", "null", "{", "{\"file_type\": \"x\"} x"}) {
    auto r = parse_tinshift_json(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().code(), 3);
  }
}

TEST(TinShiftFile, StoresTheColumnsItUses) {
  auto full = parse_tinshift_json(TinDoc{}.text());
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->vertices_column_count, 5u);
  EXPECT_EQ(full->vertex_count(), 4u);
  // Vertices are one flat array, row after row: 14 = 2 * 5 + 4 is the fifth column of the third
  // vertex.
  EXPECT_EQ(full->vertices[14], 3.0);
  EXPECT_EQ(full->triangles.size(), 2u);
  EXPECT_EQ(full->triangles[1][2], 3u);
  EXPECT_EQ(full->fallback_strategy, TinFallback::None);

  // Columns out of order, an unrecognised column holding any value, a repeated name taking its later position.
  TinDoc d;
  d.comps = "[]";
  d.vcols = R"(["comment", "source_y", "source_x", "source_x"])";
  d.verts = R"([[{"a": [1]}, 5, 99, 7], [null, 6, 99, 8]])";
  d.tris = "[]";
  auto two = parse_tinshift_json(d.text());
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two->vertices_column_count, 2u);
  // source_x comes from position 3, its last mention, and source_y from position 1. x is stored
  // first whatever the file's order, so the first row gives 7, 5 and its 99 is dropped.
  EXPECT_EQ(two->vertices, (std::vector<double>{7, 5, 8, 6}));

  // A vertical shift from source_z and target_z, unless an offset_z column exists.
  d.comps = R"(["vertical"])";
  d.vcols = R"(["source_x", "source_y", "source_z", "target_z"])";
  d.verts = "[[0, 0, 10, 12.5]]";
  auto z = parse_tinshift_json(d.text());
  ASSERT_TRUE(z.ok());
  // The third value is target_z - source_z = 12.5 - 10.
  EXPECT_EQ(z->vertices, (std::vector<double>{0, 0, 2.5}));
  d.vcols = R"(["source_x", "source_y", "source_z", "target_z", "offset_z"])";
  d.verts = "[[0, 0, 10, 12.5, -1]]";
  // offset_z supplies -1 although the z columns would give 2.5.
  EXPECT_EQ(parse_tinshift_json(d.text())->vertices, (std::vector<double>{0, 0, -1}));
  d.vcols = R"(["source_x", "source_y", "target_z"])";
  d.verts = "[[0, 0, 1]]";
  EXPECT_FALSE(parse_tinshift_json(d.text()).ok());

  // Empty network; a later duplicate key wins.
  d = TinDoc{};
  d.verts = "[]";
  d.tris = "[]";
  d.head = R"("file_type": "x", "format_version": "1.1", "fallback_strategy": "nearest_centroid", "name": "n")";
  auto empty = parse_tinshift_json(d.text());
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->vertex_count(), 0u);
  EXPECT_EQ(empty->fallback_strategy, TinFallback::NearestCentroid);
  // If the first format_version counted, 1.0 would make the fallback_strategy key a refusal.
  d.head = R"("file_type": "x", "format_version": "1.0", "format_version": "1.1", "fallback_strategy": "none")";
  EXPECT_TRUE(parse_tinshift_json(d.text()).ok());
}

std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(TinShiftFile, NestingIsLimitedTo64) {
  // The document object itself is one level.
  auto deep = [](std::size_t inner) { return head("\"extra\": " + nested(inner)).text(); };
  // 63 arrays plus the document object make 64 levels; one more array makes 65.
  EXPECT_TRUE(parse_tinshift_json(deep(63)).ok());
  EXPECT_FALSE(parse_tinshift_json(deep(64)).ok());
  // Far past the limit the parser must still return an error, not use up the stack.
  EXPECT_FALSE(parse_tinshift_json(deep(100000)).ok());
}

// A byte-order mark before the document is skipped; a coordinate too large for a double is refused.
TEST(TinShiftFile, ByteOrderMarkAndHugeCoordinates) {
  EXPECT_TRUE(parse_tinshift_json("\xEF\xBB\xBF" + TinDoc{}.text()).ok());
  // The mark counts only as the very first bytes, so a space before it makes the document invalid.
  EXPECT_FALSE(parse_tinshift_json(" \xEF\xBB\xBF" + TinDoc{}.text()).ok());
  // Both 1e999 and -1e400 exceed the range of a double, which ends near 1.8e308.
  for (const char* verts : {"[[1e999, 0, 1, 2, 0], [10, 0, 11, 2, 1], [10, 10, 11, 12, 3], [0, 10, 6, 12, 2]]",
                            "[[0, 0, 1, 2, -1e400], [10, 0, 11, 2, 1], [10, 10, 11, 12, 3], [0, 10, 6, 12, 2]]"}) {
    auto r = parse_tinshift_json(with(&TinDoc::verts, verts).text());
    ASSERT_FALSE(r.ok()) << verts;
    EXPECT_EQ(r.error().code(), 3);
  }
}

}  // namespace
}  // namespace meridra::grids

// A small TIN shift document for the tests: a 10 x 10 square of two triangles whose targets are the
// sources moved by (1, 2), except vertex 3, moved by (6, 2), with vertical offsets 0.1 x + 0.2 y.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace meridra::test {

struct TinDoc {
  std::string head = R"("file_type": "triangulation_file", "format_version": "1.0")";
  std::string comps = R"(["horizontal", "vertical"])";
  std::string vcols = R"(["source_x", "source_y", "target_x", "target_y", "offset_z"])";
  std::string tcols = R"(["idx_vertex1", "idx_vertex2", "idx_vertex3"])";
  std::string verts = "[[0, 0, 1, 2, 0], [10, 0, 11, 2, 1], [10, 10, 11, 12, 3], [0, 10, 6, 12, 2]]";
  std::string tris = "[[0, 1, 2], [0, 2, 3]]";

  std::string text() const {
    return "{" + head + ", \"transformed_components\": " + comps + ", \"vertices_columns\": " + vcols +
           ", \"triangles_columns\": " + tcols + ", \"vertices\": " + verts + ", \"triangles\": " + tris + "}";
  }
  std::vector<std::uint8_t> bytes() const {
    const std::string t = text();
    return {t.begin(), t.end()};
  }
};

}  // namespace meridra::test

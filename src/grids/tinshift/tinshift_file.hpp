// TIN shift files: a JSON document listing the vertices of a triangulated network (source position, and
// target position and/or vertical offset) and its triangles. Parsing is pure: it keeps no state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/op_error.hpp"

namespace meridra::grids {

// What a point that no triangle contains falls back to.
enum class TinFallback : std::uint8_t { None, NearestSide, NearestCentroid };

const char* tin_fallback_name(TinFallback f) noexcept;

struct TinShiftFile {
  std::string file_type;
  std::string format_version;
  std::string name;
  std::string input_crs;
  std::string output_crs;
  TinFallback fallback_strategy = TinFallback::None;
  bool transform_horizontal = false;
  bool transform_vertical = false;
  // Numbers stored per vertex: source x, y; target x, y when horizontal; vertical offset when vertical.
  std::uint64_t vertices_column_count = 2;
  std::vector<double> vertices;
  std::vector<std::array<std::uint64_t, 3>> triangles;  // every index below vertex_count()

  std::uint64_t vertex_count() const noexcept { return vertices.size() / vertices_column_count; }
  std::string debug() const;
};

// Every failure (invalid JSON, nesting deeper than 64, a missing or mistyped key, an index out of range)
// is kind IllegalArgValue without text. The text must already be valid UTF-8.
engine::OpResult<TinShiftFile> parse_tinshift_json(std::string_view text);

}  // namespace meridra::grids

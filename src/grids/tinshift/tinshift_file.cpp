/*
 * Parses a JSON triangulation into flat vertex and triangle arrays, refusing each misfit with the
 * same error. Later steps rest on earlier ones: the transformed components decide which vertex
 * columns must exist and how wide a stored vertex is, the column lists say where in a row each
 * value sits, and the number of stored vertices bounds the triangle indices. The order of the
 * steps therefore has to be kept. A text form of the result is also built here for debugging.
 */
#include "grids/tinshift/tinshift_file.hpp"

#include <nlohmann/json.hpp>

#include <optional>

#include "engine/core/debug_text.hpp"
#include "grids/json_document.hpp"

namespace meridra::grids {
namespace {

using Json = nlohmann::json;
using engine::OpErrorKind;

using engine::illegal_value;

// The string under `key`: none when absent; `ok` turns false when present with another type.
std::optional<std::string> optional_string(const Json& obj, const char* key, bool& ok) {
  // An empty result alone does not tell an absent key from one of the wrong type; `ok` does. It is
  // never set back to true here, so one flag can serve several calls.
  auto it = obj.find(key);
  if (it == obj.end()) return std::nullopt;
  if (!it->is_string()) {
    ok = false;
    return std::nullopt;
  }
  return it->get_ref<const std::string&>();
}

// Column positions of the names a column list recognises; a repeated name keeps its later position.
template <std::size_t N>
bool read_columns(const Json& obj, const char* key, const std::array<const char*, N>& names,
                  std::array<std::optional<std::size_t>, N>& pos, std::size_t& count) {
  // Names outside `names` are ignored but still counted, because `count` is the width every data
  // row must have. A recognised name that is absent leaves its `pos` entry empty, and the caller
  // decides whether that matters.
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_array() || it->empty()) return false;
  count = it->size();
  for (std::size_t i = 0; i < count; ++i) {
    const Json& cell = (*it)[i];
    if (!cell.is_string()) return false;
    const auto& s = cell.get_ref<const std::string&>();
    for (std::size_t n = 0; n < N; ++n) {
      if (s == names[n]) pos[n] = i;
    }
  }
  return true;
}

constexpr std::array<const char*, 7> kVertexColumns{"source_x", "source_y", "source_z", "target_x",
                                                    "target_y", "target_z", "offset_z"};
// The enumerators index kVertexColumns and the positions read from it, so both lists must keep the
// same order.
enum VertexColumn { SourceX, SourceY, SourceZ, TargetX, TargetY, TargetZ, OffsetZ };
constexpr std::array<const char*, 3> kTriangleColumns{"idx_vertex1", "idx_vertex2", "idx_vertex3"};

}  // namespace

const char* tin_fallback_name(TinFallback f) noexcept {
  switch (f) {
    case TinFallback::None: return "None";
    case TinFallback::NearestSide: return "NearestSide";
    case TinFallback::NearestCentroid: return "NearestCentroid";
  }
  // Reached only by a value that is none of the enumerators.
  return "None";
}

std::string TinShiftFile::debug() const {
  auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  // Triangles are written as nested lists, such as [[0, 1, 2], [1, 2, 3]].
  std::string tri = "[";
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    if (i) tri += ", ";
    tri += "[" + std::to_string(triangles[i][0]) + ", " + std::to_string(triangles[i][1]) + ", " +
           std::to_string(triangles[i][2]) + "]";
  }
  tri += "]";
  return engine::DebugText("TinShiftFile")
      .raw("file_type", quoted(file_type))
      .raw("format_version", quoted(format_version))
      .raw("name", quoted(name))
      .raw("input_crs", quoted(input_crs))
      .raw("output_crs", quoted(output_crs))
      .raw("fallback_strategy", tin_fallback_name(fallback_strategy))
      .field("transform_horizontal", transform_horizontal)
      .field("transform_vertical", transform_vertical)
      .raw("vertices_column_count", std::to_string(vertices_column_count))
      .field("vertices", vertices)
      .raw("triangles", tri)
      .str();
}

engine::OpResult<TinShiftFile> parse_tinshift_json(std::string_view text) {
  // For a key written twice the later value counts. Editors that mark UTF-8 with a byte-order mark write it
  // before the document; it is not part of it.
  engine::OpResult<Json> parsed =
      read_json_document(text, JsonRules{.repeated_key = JsonRules::RepeatedKey::Last, .byte_order_mark = true});
  // The lookups below are by key, so the root has to be an object.
  if (!parsed.ok() || !parsed->is_object()) return illegal_value();
  const Json& doc = *parsed;

  TinShiftFile f;
  bool ok = true;
  // Turns absence into failure through the same flag, so one test of `ok` covers both a missing
  // key and a wrong type.
  auto required = [&](const char* key) -> std::optional<std::string> {
    auto v = optional_string(doc, key, ok);
    if (!v) ok = false;
    return v;
  };
  if (auto v = required("file_type")) f.file_type = *v;
  if (!ok) return illegal_value();
  if (auto v = required("format_version")) f.format_version = *v;
  if (!ok) return illegal_value();
  f.name = optional_string(doc, "name", ok).value_or("");
  // These are checked for type only; their text is not kept.
  for (const char* key : {"version", "license", "description", "publication_date"}) {
    if (!ok) break;
    (void)optional_string(doc, key, ok);
  }
  if (!ok) return illegal_value();

  if (auto fallback = doc.find("fallback_strategy"); fallback != doc.end()) {
    // The key is accepted only under format version 1.1, which is why the version is read first.
    // Under another version even "none" is refused.
    if (f.format_version != "1.1" || !fallback->is_string()) return illegal_value();
    const auto& s = fallback->get_ref<const std::string&>();
    if (s == "none") {
      f.fallback_strategy = TinFallback::None;
    } else if (s == "nearest_side") {
      f.fallback_strategy = TinFallback::NearestSide;
    } else if (s == "nearest_centroid") {
      f.fallback_strategy = TinFallback::NearestCentroid;
    } else {
      return illegal_value();
    }
  }
  // Like the descriptive texts, `authority` and `links` are checked for shape and then dropped.
  if (auto authority = doc.find("authority"); authority != doc.end() && !authority->is_object()) return illegal_value();
  if (auto links = doc.find("links"); links != doc.end()) {
    if (!links->is_array()) return illegal_value();
    for (const Json& link : *links) {
      if (!link.is_object()) return illegal_value();
    }
  }
  f.input_crs = optional_string(doc, "input_crs", ok).value_or("");
  if (!ok) return illegal_value();
  f.output_crs = optional_string(doc, "output_crs", ok).value_or("");
  if (!ok) return illegal_value();

  auto comps = doc.find("transformed_components");
  if (comps == doc.end() || !comps->is_array()) return illegal_value();
  // An empty list passes and sets neither flag; a repeated component changes nothing.
  for (const Json& c : *comps) {
    if (!c.is_string()) return illegal_value();
    const auto& s = c.get_ref<const std::string&>();
    if (s == "horizontal") {
      f.transform_horizontal = true;
    } else if (s == "vertical") {
      f.transform_vertical = true;
    } else {
      return illegal_value();
    }
  }

  std::array<std::optional<std::size_t>, 7> vcol{};
  std::size_t vcount = 0;
  if (!read_columns(doc, "vertices_columns", kVertexColumns, vcol, vcount)) return illegal_value();
  if (!vcol[SourceX] || !vcol[SourceY]) return illegal_value();
  if (f.transform_horizontal && (!vcol[TargetX] || !vcol[TargetY])) return illegal_value();
  // A vertical shift needs either offset_z alone or both source_z and target_z.
  if (f.transform_vertical && !vcol[OffsetZ] && !(vcol[SourceZ] && vcol[TargetZ])) return illegal_value();

  std::array<std::optional<std::size_t>, 3> tcol{};
  std::size_t tcount = 0;
  if (!read_columns(doc, "triangles_columns", kTriangleColumns, tcol, tcount)) return illegal_value();
  if (!tcol[0] || !tcol[1] || !tcol[2]) return illegal_value();

  // Source x and y, then target x and y if horizontal, then one z offset if vertical: 2, 3, 4 or 5
  // values per vertex. The pushes below must add exactly this many.
  f.vertices_column_count = 2 + 2 * std::uint64_t{f.transform_horizontal} + std::uint64_t{f.transform_vertical};

  auto verts = doc.find("vertices");
  if (verts == doc.end() || !verts->is_array()) return illegal_value();
  f.vertices.reserve(verts->size() * f.vertices_column_count);
  for (const Json& row : *verts) {
    // The exact width makes each column position valid in the row, so `cell` needs no bounds
    // check. It must be called only for columns found above.
    if (!row.is_array() || row.size() != vcount) return illegal_value();
    // Every number is finite: the reader refuses one too large for a double.
    auto cell = [&](VertexColumn c) -> std::optional<double> {
      const Json& v = row[*vcol[c]];
      if (!v.is_number()) return std::nullopt;
      return v.get<double>();
    };
    // This is the storage order. Without a horizontal shift `n_used` stops before the targets,
    // even if the file has those columns.
    std::array<VertexColumn, 4> used{SourceX, SourceY, TargetX, TargetY};
    const std::size_t n_used = f.transform_horizontal ? 4 : 2;
    for (std::size_t k = 0; k < n_used; ++k) {
      auto v = cell(used[k]);
      if (!v) return illegal_value();
      f.vertices.push_back(*v);
    }
    if (f.transform_vertical) {
      // offset_z wins when the file gives both forms. Otherwise the offset is target minus source:
      // 10.0 and 12.5 store 2.5.
      if (vcol[OffsetZ]) {
        auto v = cell(OffsetZ);
        if (!v) return illegal_value();
        f.vertices.push_back(*v);
      } else {
        auto src = cell(SourceZ);
        auto dst = cell(TargetZ);
        if (!src || !dst) return illegal_value();
        f.vertices.push_back(*dst - *src);
      }
    }
  }
  // Counted once all rows are stored, as the bound for the indices below.
  const std::uint64_t n_vertices = f.vertex_count();

  auto tris = doc.find("triangles");
  if (tris == doc.end() || !tris->is_array()) return illegal_value();
  f.triangles.reserve(tris->size());
  for (const Json& row : *tris) {
    if (!row.is_array() || row.size() != tcount) return illegal_value();
    // Filled in the order idx_vertex1, 2, 3 whatever the column order: columns idx_vertex3,
    // idx_vertex1, idx_vertex2 with the row 7, 5, 6 store 5, 6, 7.
    std::array<std::uint64_t, 3> t{};
    for (std::size_t k = 0; k < 3; ++k) {
      // Only digits within 64 bits count as an index: 2.0, 2e0, -1 and -0 are refused.
      const Json& v = row[*tcol[k]];
      if (!v.is_number_unsigned()) return illegal_value();
      t[k] = v.get<std::uint64_t>();
      // Indices count from 0: with 4 vertices, 3 passes and 4 is refused. With no vertices every
      // triangle is refused, while an empty triangle list passes.
      if (t[k] >= n_vertices) return illegal_value();
    }
    f.triangles.push_back(t);
  }
  return f;
}

}  // namespace meridra::grids

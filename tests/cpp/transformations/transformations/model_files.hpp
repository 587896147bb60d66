// Deformation-model master files and component grids for the tests.
#pragma once

#include <string>
#include <vector>

#include "../../grids/grid_file_builders.hpp"
#include "../../grids/geotiff/tiff_builder.hpp"
#include "common/numbers.hpp"

namespace meridra::test {

// Takes the bounds as west, south, east, north and writes them in that order, each as a bare JSON
// number, inside a complete extent object that can be pasted wherever an extent value is expected.
inline std::string bbox(double w, double s, double e, double n) {
  auto f = [](double v) { return common::format_shortest(v); };
  return R"({"type": "bbox", "parameters": {"bbox": [)" + f(w) + ", " + f(s) + ", " + f(e) + ", " + f(n) + "]}}";
}

inline std::string constant() { return R"({"type": "constant"})"; }

// Pastes its arguments into the JSON without escaping. `type`, `file` and `interp` are bare text
// that gets its quotes here, whereas `time_function` and `extent` must already be complete JSON
// values. The default extent is the square spanned by the nodes of enu_tiff().
inline std::string component(const std::string& type, const std::string& file,
                             const std::string& time_function = constant(),
                             const std::string& interp = "bilinear", const std::string& extent = bbox(-1, -1, 1, 1)) {
  return R"({"extent": )" + extent + R"(, "displacement_type": ")" + type +
         R"(", "uncertainty_type": "none", "spatial_model": {"type": "GeoTIFF", "interpolation_method": ")" + interp +
         R"(", "filename": ")" + file + R"("}, "time_function": )" + time_function + "}";
}

// `crs` and `units` hold runs of whole `"key": value` members without outer commas, while `extent`
// and `time_extent` hold only the value. A test replaces a field to vary one part of an otherwise
// complete document.
struct ModelDoc {
  std::string crs = R"("source_crs": "EPSG:7789", "target_crs": "EPSG:7789", "definition_crs": "EPSG:7789")";
  std::string units =
      R"("horizontal_offset_unit": "metre", "vertical_offset_unit": "metre", "horizontal_offset_method": "addition")";
  std::string extent = bbox(-180, -90, 180, 90);
  std::string time_extent = R"({"first": "1900-01-01T00:00:00Z", "last": "2050-01-01T00:00:00Z"})";
  std::vector<std::string> components;
  std::string extra;  // more members, with a leading comma

  // An empty `units` takes its separating comma with it, and no components gives `[]`. `crs` has
  // no such handling, so it must stay non-empty or two commas would meet.
  std::string text() const {
    std::string comps;
    for (const auto& c : components) comps += (comps.empty() ? "" : ", ") + c;
    return R"({"file_type": "deformation_model_master_file", "format_version": "1.0", )" + crs +
           (units.empty() ? "" : ", " + units) + R"(, "extent": )" + extent + R"(, "time_extent": )" + time_extent +
           R"(, "components": [)" + comps + "]" + extra + "}";
  }
  Bytes bytes() const {
    const std::string t = text();
    return {t.begin(), t.end()};
  }
};

// 3 x 3 nodes, one degree apart, from (-1, -1) to (1, 1); row r counts from the north, column c from the
// west: east = 0.5 + c, north = 10 - r, up = 100 + 10 c + r (metres).
inline Bytes enu_tiff(std::uint32_t bands = 3) {
  GeoTiffSpec s;
  s.width = 3;
  s.height = 3;
  s.spp = bands;
  // The tie point sets raster position (0, 0) at longitude -1, latitude 1, and the scale is one
  // degree, so row 2, column 2 lies at (1, -1).
  s.scale = {1, 1, 0};
  s.tie = {0, 0, 0, -1, 1, 0};
  // The centre node (r = 1, c = 1) gives east 1.5, north 9 and up 111. Every return is a double,
  // as the lambda's deduced return type requires.
  s.value = [](std::uint32_t r, std::uint32_t c, std::uint32_t band) {
    if (band == 0) return 0.5 + c;
    if (band == 1) return 10.0 - r;
    return 100.0 + 10 * c + r;
  };
  return make_geotiff(s);
}

}  // namespace meridra::test

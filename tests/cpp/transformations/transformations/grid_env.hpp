// A temporary grid directory that the grid search path points at for the lifetime of a test, and
// helpers that build grid operations from it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "../../grids/grid_file_builders.hpp"
#include "../../grids/geotiff/tiff_builder.hpp"
#include "engine/core/angles.hpp"
#include "engine/core/contexts.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/file_provider.hpp"
#include "compiler/tokenizer.hpp"
#include "transformations/registry.hpp"

namespace meridra::transformations::testing {

using test::Bytes;

// Each test gets an empty directory of its own and the environment is put back afterwards. The
// environment belongs to the whole process, so tests using this fixture must not run at the same
// time in threads of one process.
class GridDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the six X characters in place with the name it
    // made.
    char tmpl[] = "/tmp/meridra_gridops_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // All three variables are saved and cleared before PROJ_DATA is set, so grids installed on the
    // machine cannot be found by a test.
    for (const char* name : {"PROJ_DATA", "PROJ_LIB", "PROJ_USER_WRITABLE_DIRECTORY"}) {
      const char* v = std::getenv(name);
      // An empty optional means the variable was not set, which differs from being set to empty
      // text.
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(name);
    }
    ::setenv("PROJ_DATA", dir_.c_str(), 1);
  }
  void TearDown() override {
    // The order must match the list in SetUp, because saved values are found by position.
    const char* names[] = {"PROJ_DATA", "PROJ_LIB", "PROJ_USER_WRITABLE_DIRECTORY"};
    for (std::size_t i = 0; i < 3; ++i) {
      if (saved_[i]) ::setenv(names[i], saved_[i]->c_str(), 1);
      else ::unsetenv(names[i]);
    }
    // Passing an error code keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string path(std::string_view name) const { return (std::filesystem::path(dir_) / name).string(); }

  // The stream closes when the function returns, so the file is complete for the next call. An
  // existing file of that name is replaced.
  void write(std::string_view name, const Bytes& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  engine::OpResult<engine::TransformationSetup> build(std::string_view keyword, std::string_view params,
                                                     const engine::FileMap& files = engine::FileMap{}) const {
    const engine::ParamList list = engine::tokenize_proj_string(params);
    const engine::Ellipsoid ell = engine::Ellipsoid::named("GRS80").value();
    const engine::TransformationContext ctx{ell, list, files};
    return transformation_by_name(keyword, ctx);
  }

  // A failed build is recorded and null is returned, but the test goes on, so a caller must check
  // the pointer before using it.
  engine::CoordOperationPtr op(std::string_view keyword, std::string_view params,
                               const engine::FileMap& files = engine::FileMap{}) const {
    auto r = build(keyword, params, files);
    if (!r.ok()) ADD_FAILURE() << keyword << " " << params << ": " << r.error().fmt();
    return r.ok() ? std::move(r.value().operation) : nullptr;
  }

  // Gives -1 on success. The file map is left empty, so grids must come from the search path.
  int kind(std::string_view keyword, std::string_view params) const {
    auto r = build(keyword, params);
    return r.ok() ? -1 : r.error().code();
  }

  std::string dir_;
  std::vector<std::optional<std::string>> saved_;
};

// An NTv2 file with one subgrid over latitudes and longitudes 0..10 degrees (east), 1-degree steps,
// every node holding the given shifts in arc-seconds (longitude positive east).
inline Bytes constant_ntv2(float lat_sec, float lon_sec_east) {
  // NTv2 counts longitude positive west in arc-seconds, so 0 to 10 degrees east is -36000 to 0,
  // and the longitude shift changes sign on its way into the file.
  return test::ntv2_file({{"A", "NONE", 0, 36000, -36000, 0, 3600, 3600}}, false, "SECONDS",
                         [=](int, int) { return std::pair<float, float>{lat_sec, -lon_sec_east}; });
}

// A GeoTIFF over latitudes 0..10 and longitudes 0..10 (1-degree cells, PixelIsPoint tie at the north-west
// node), every sample of band s holding values[s].
inline test::GeoTiffSpec constant_tiff(std::vector<double> values, std::string metadata = "") {
  test::GeoTiffSpec s;
  // Eleven nodes are needed to span ten one-degree cells.
  s.width = 11;
  s.height = 11;
  s.spp = static_cast<std::uint32_t>(values.size());
  s.rows_per_strip = 11;
  s.scale = {1, 1, 0};
  s.tie = {0, 0, 0, 0, 10, 0};
  s.metadata = std::move(metadata);
  // Captures a copy of the values, since the function is called after this parameter is gone.
  s.value = [values](std::uint32_t, std::uint32_t, std::uint32_t k) { return values[k]; };
  return s;
}

// The sample attribute ties the item to one band. Text is inserted without XML escaping, so
// callers must pass none that needs it.
inline std::string band_item(const char* name, int band, const char* value) {
  return "<Item name=\"" + std::string(name) + "\" sample=\"" + std::to_string(band) + "\">" + value + "</Item>";
}
inline std::string item(const char* name, const char* value) {
  return "<Item name=\"" + std::string(name) + "\">" + value + "</Item>";
}

using engine::kDegToRad;

}  // namespace meridra::transformations::testing

// Grid files the height tests write themselves: a directory put on the grid search path for the lifetime
// of a test, and a world grid in the GTX layout, or in the NGS binary layout in either byte order, whose
// nodes are multiples of 1/8 m (exact in the file's 32-bit floats) that change from node to node, with its
// value between the nodes interpolated bilinearly by hand. A lift (a multiple of 1/8 m) added to every node
// tells one model's grid from another's where a height passes through two of them.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace meridra::db::testing {

class GridDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/meridra_grids_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    ::setenv("PROJ_DATA", dir_.c_str(), 1);
  }
  void TearDown() override {
    for (std::size_t i = 0; i < 3; ++i) {
      if (saved_[i]) ::setenv(kNames[i], saved_[i]->c_str(), 1);
      else ::unsetenv(kNames[i]);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(dir_ + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
  }
  void remove(const std::string& name) const {
    std::error_code ec;
    std::filesystem::remove(dir_ + "/" + name, ec);
  }

 private:
  static constexpr const char* kNames[3] = {"PROJ_DATA", "PROJ_LIB", "PROJ_USER_WRITABLE_DIRECTORY"};
  std::string dir_;
  std::vector<std::optional<std::string>> saved_;
};

inline void put_big_endian(std::vector<std::uint8_t>& out, std::uint64_t bits, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
}

// A GTX file: the south-west node, the node spacing, the counts, then the rows from south to north.
inline std::vector<std::uint8_t> gtx_bytes(double south, double west, double step, int rows, int cols,
                                           const std::vector<float>& values) {
  std::vector<std::uint8_t> out;
  for (double v : {south, west, step, step}) put_big_endian(out, std::bit_cast<std::uint64_t>(v), 8);
  put_big_endian(out, static_cast<std::uint32_t>(rows), 4);
  put_big_endian(out, static_cast<std::uint32_t>(cols), 4);
  for (float v : values) put_big_endian(out, std::bit_cast<std::uint32_t>(v), 4);
  return out;
}

// 2-degree nodes from 90 S, 180 W.
constexpr int kWorldRows = 91, kWorldCols = 181;
constexpr double kWorldStep = 2.0;

inline double world_node(int i, int j) { return 20.0 + ((i * 7 + j * 13) % 23) / 8.0; }

inline std::vector<std::uint8_t> world_gtx(double lift = 0) {
  std::vector<float> values;
  for (int i = 0; i < kWorldRows; ++i) {
    for (int j = 0; j < kWorldCols; ++j) values.push_back(static_cast<float>(world_node(i, j) + lift));
  }
  return gtx_bytes(-90.0, -180.0, kWorldStep, kWorldRows, kWorldCols, values);
}

inline void put_in_order(std::vector<std::uint8_t>& out, std::uint64_t bits, int bytes, bool big) {
  if (big) return put_big_endian(out, bits, bytes);
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
}

// The world grid in the NGS binary layout: its western column given as 180 E (NGS counts longitudes from 0
// to 360 east), then rows, columns and the kind 1, and the values from the south.
inline std::vector<std::uint8_t> world_ngs_bin(bool big, double lift = 0) {
  std::vector<std::uint8_t> out;
  for (double v : {-90.0, 180.0, kWorldStep, kWorldStep}) put_in_order(out, std::bit_cast<std::uint64_t>(v), 8, big);
  for (int v : {kWorldRows, kWorldCols, 1}) put_in_order(out, static_cast<std::uint32_t>(v), 4, big);
  for (int i = 0; i < kWorldRows; ++i) {
    for (int j = 0; j < kWorldCols; ++j) {
      put_in_order(out, std::bit_cast<std::uint32_t>(static_cast<float>(world_node(i, j) + lift)), 4, big);
    }
  }
  return out;
}

// The world grid's value at a point, between the four nodes around it.
inline double world_value(double lon, double lat, double lift = 0) {
  const double fi = (lat + 90.0) / kWorldStep, fj = (lon + 180.0) / kWorldStep;
  const int i = static_cast<int>(fi), j = static_cast<int>(fj);
  const double a = fi - i, b = fj - j;
  return (1 - a) * (1 - b) * world_node(i, j) + (1 - a) * b * world_node(i, j + 1) +
         a * (1 - b) * world_node(i + 1, j) + a * b * world_node(i + 1, j + 1) + lift;
}

}  // namespace meridra::db::testing

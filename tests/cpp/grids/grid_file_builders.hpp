// Builds NTv2, GTX and NGS binary grid files for the reader and grid-operation tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace meridra::test {

using Bytes = std::vector<std::uint8_t>;

struct GridFileWriter {
  Bytes out;
  bool big = false;
  void raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    if (big) {
      for (std::size_t i = n; i-- > 0;) out.push_back(b[i]);
    } else {
      out.insert(out.end(), b, b + n);
    }
  }
  void text(const char* s) {
    char buf[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::memcpy(buf, s, std::min<std::size_t>(8, std::strlen(s)));
    out.insert(out.end(), buf, buf + 8);
  }
  void key(const char* k) { text(k); }
  void rec_i32(const char* k, std::int32_t v) { key(k); raw(&v, 4); out.insert(out.end(), 4, 0); }
  void rec_f64(const char* k, double v) { key(k); raw(&v, 8); }
  void rec_text(const char* k, const char* v) { key(k); text(v); }
  void f32(float v) { raw(&v, 4); }
};

struct SubgridSpec {
  const char* name;
  const char* parent;
  double s_lat, n_lat, e_long, w_long, lat_inc, long_inc;  // arc-seconds, longitudes positive west
  int count_adjust = 0;
};

// (latitude shift, longitude shift positive west) of the node at (row from south, column from east).
using Ntv2Values = std::function<std::pair<float, float>(int row, int col)>;

// Default node values: lat shift = row, lon shift = column + 0.5 (positive west).
inline std::pair<float, float> ntv2_position_values(int row, int col) {
  return {static_cast<float>(row), static_cast<float>(col) + 0.5f};
}

// An NTv2 file of the given subgrids.
inline Bytes ntv2_file(const std::vector<SubgridSpec>& subs, bool big = false, const char* gs_type = "SECONDS",
                       const Ntv2Values& values = ntv2_position_values) {
  GridFileWriter w;
  w.big = big;
  w.rec_i32("NUM_OREC", 11);
  w.rec_i32("NUM_SREC", 11);
  w.rec_i32("NUM_FILE", static_cast<std::int32_t>(subs.size()));
  w.rec_text("GS_TYPE", gs_type);
  for (const char* k : {"VERSION", "SYSTEM_F", "SYSTEM_T"}) w.rec_text(k, "x");
  for (const char* k : {"MAJOR_F", "MINOR_F", "MAJOR_T", "MINOR_T"}) w.rec_f64(k, 0);
  for (const SubgridSpec& s : subs) {
    w.rec_text("SUB_NAME", s.name);
    w.rec_text("PARENT", s.parent);
    w.rec_text("CREATED", "");
    w.rec_text("UPDATED", "");
    w.rec_f64("S_LAT", s.s_lat);
    w.rec_f64("N_LAT", s.n_lat);
    w.rec_f64("E_LONG", s.e_long);
    w.rec_f64("W_LONG", s.w_long);
    w.rec_f64("LAT_INC", s.lat_inc);
    w.rec_f64("LONG_INC", s.long_inc);
    const int rows = static_cast<int>(std::lround((s.n_lat - s.s_lat) / s.lat_inc)) + 1;
    const int cols = static_cast<int>(std::lround((s.w_long - s.e_long) / s.long_inc)) + 1;
    const int count = rows * cols + s.count_adjust;
    w.rec_i32("GS_COUNT", count);
    for (int i = 0; i < count; ++i) {
      const auto [lat, lon] = values(i / cols, i % cols);
      w.f32(lat);
      w.f32(lon);
      w.f32(0);
      w.f32(0);
    }
  }
  return w.out;
}

// A GTX file (big-endian): south-west corner, steps, rows and columns, values from the southern row.
inline Bytes gtx_file(double south, double west, double dlat, double dlon, std::int32_t rows, std::int32_t cols,
               const std::vector<float>& values) {
  GridFileWriter w;
  w.big = true;
  w.raw(&south, 8);
  w.raw(&west, 8);
  w.raw(&dlat, 8);
  w.raw(&dlon, 8);
  w.raw(&rows, 4);
  w.raw(&cols, 4);
  for (float v : values) w.f32(v);
  return w.out;
}

// An NGS binary geoid grid in the given byte order: south-west node, steps, rows, columns and kind (4-byte
// integers), then the values from the southern row.
inline Bytes ngs_bin_file(double south, double west, double dlat, double dlon, std::int32_t rows, std::int32_t cols,
                          const std::vector<float>& values, bool big, std::int32_t kind = 1) {
  GridFileWriter w;
  w.big = big;
  for (double v : {south, west, dlat, dlon}) w.raw(&v, 8);
  for (std::int32_t v : {rows, cols, kind}) w.raw(&v, 4);
  for (float v : values) w.f32(v);
  return w.out;
}

}  // namespace meridra::test

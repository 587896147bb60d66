// Grids read from their files by offset: the header when the file is opened, the values when sampled.
// Each format gives at every point what the same bytes read whole give; a file whose size is not what its
// header says is refused when it is opened, as read whole; a file that shrinks after it was opened gives
// no value where its rows are gone, rather than a crash; threads sampling one grid at once agree with it.
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "grid_file_builders.hpp"
#include "grid_file_dir.hpp"
#include "grids/file_source.hpp"
#include "grids/lazy_rows.hpp"
#include "grids/ntv2.hpp"
#include "grids/vertical_grid.hpp"

namespace meridra::grids {
namespace {

using test::Bytes;

// 30 rows of 2000 columns: several blocks of rows, so points fall in different ones.
constexpr int kRows = 30, kCols = 2000;
constexpr double kSouth = 40, kWest = -10, kStep = 0.01;

std::vector<float> lattice_values() {
  std::vector<float> v;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) v.push_back(static_cast<float>((r * 37 + c * 11) % 101) / 4.0f - 10.0f);
  }
  v[5 * kCols + 7] = -88.8888f;  // a GTX node without data
  return v;
}

Bytes ntv2_bytes() {
  // A parent over the whole lattice and a finer child inside it (arc-seconds, longitudes positive west).
  return test::ntv2_file({{"PARENT", "NONE", 144000, 154800, 3600, 36000, 360, 360},
                          {"CHILD", "PARENT", 147600, 151200, 14400, 21600, 120, 120}},
                         true);
}

struct Format {
  const char* name;
  Bytes bytes;
  bool ntv2;
};

std::vector<Format> formats() {
  return {{"gtx", test::gtx_file(kSouth, kWest, kStep, kStep, kRows, kCols, lattice_values()), false},
          {"ngs_le", test::ngs_bin_file(kSouth, kWest, kStep, kStep, kRows, kCols, lattice_values(), false), false},
          {"ngs_be", test::ngs_bin_file(kSouth, kWest, kStep, kStep, kRows, kCols, lattice_values(), true), false},
          {"ntv2", ntv2_bytes(), true}};
}

engine::OpResult<std::vector<GridSet>> read_whole(const Format& f, const std::string& path) {
  if (f.ntv2) return read_ntv2(f.bytes, path);
  MERIDRA_TRY(GridSet set, read_vertical_grid(f.bytes, path));
  return std::vector<GridSet>{std::move(set)};
}

engine::OpResult<std::vector<GridSet>> open_file(const Format& f, const std::string& path) {
  auto file = FileSource::open(path, std::uint64_t{1} << 31);
  if (file == nullptr) return common::Err{engine::OpError{engine::OpErrorKind::FileNotFoundOrInvalid}};
  if (f.ntv2) return open_ntv2(file, path);
  MERIDRA_TRY(GridSet set, open_vertical_grid(file, path));
  return std::vector<GridSet>{std::move(set)};
}

// Points over the lattice and a little beyond, on nodes, between them and at the corners.
std::vector<std::pair<double, double>> points() {
  std::vector<std::pair<double, double>> out;
  for (double lat = kSouth - 0.005; lat <= 43.05; lat += 0.0437) {
    for (double lon = kWest - 0.005; lon <= kWest + kStep * kCols; lon += 0.731) out.emplace_back(lat, lon);
  }
  out.emplace_back(kSouth, kWest);
  out.emplace_back(kSouth + kStep * (kRows - 1), kWest + kStep * (kCols - 1));
  out.emplace_back(kSouth + 0.05, kWest + 0.07);  // next to the node without data
  return out;
}

// Every value of every set, by point, as a comparable text (absent values included).
std::vector<std::string> samples(const std::vector<GridSet>& sets) {
  std::vector<std::string> out;
  for (const auto& [lat, lon] : points()) {
    for (const GridSet& s : sets) {
      for (InterpolationMethod m : {InterpolationMethod::Bilinear, InterpolationMethod::Biquadratic}) {
        auto v = s.sample_with(m, lat, lon);
        std::string text = v ? "" : "none";
        if (v) {
          for (double x : *v) text += std::to_string(x) + " ";
        }
        out.push_back(std::move(text));
      }
    }
  }
  return out;
}

// The file written into `dir`, read whole and opened by offset.
struct BothReads {
  engine::OpResult<std::vector<GridSet>> whole, opened;
};
BothReads read_both(const test::GridFileDir& dir, const Format& f) {
  const std::string path = dir.write(f.name, f.bytes);
  return {read_whole(f, path), open_file(f, path)};
}

TEST(GridFilesOnDisk, EachFormatSamplesAsTheWholeFileDoes) {
  test::GridFileDir dir;
  for (const Format& f : formats()) {
    SCOPED_TRACE(f.name);
    auto [whole, opened] = read_both(dir, f);
    ASSERT_TRUE(whole.ok()) << whole.error().fmt();
    ASSERT_TRUE(opened.ok()) << opened.error().fmt();
    ASSERT_EQ(opened->size(), whole->size());
    for (const GridSet& s : *opened) {
      for (const GridBand& b : s.bands) {
        EXPECT_NE(b.lazy, nullptr);
        EXPECT_TRUE(b.values.empty());
      }
    }
    EXPECT_EQ(samples(*opened), samples(*whole));
    for (std::size_t i = 0; i < opened->size(); ++i) EXPECT_EQ((*opened)[i].debug(), (*whole)[i].debug());
  }
}

// Opening reads the header alone: nothing of the values is held until a point is sampled, and then only
// the block of rows around it.
TEST(GridFilesOnDisk, OpeningReadsNoValues) {
  test::GridFileDir dir;
  const Format f = formats().front();
  auto opened = open_file(f, dir.write("g.gtx", f.bytes));
  ASSERT_TRUE(opened.ok());
  const LazyRows& rows = *opened->front().bands.front().lazy;
  EXPECT_EQ(rows.resident_bytes(), 0u);
  ASSERT_TRUE(opened->front().sample(kSouth + 0.1, kWest + 1).has_value());
  EXPECT_GT(rows.resident_bytes(), 0u);
  EXPECT_LT(rows.resident_bytes(), std::uint64_t{kRows} * kCols * 4 / 2);
}

// A half-downloaded file keeps a whole header: its size tells it, when it is opened, with the message of
// the whole read.
TEST(GridFilesOnDisk, ATruncatedFileIsRefusedWhenOpened) {
  test::GridFileDir dir;
  for (const Format& f : formats()) {
    SCOPED_TRACE(f.name);
    for (std::size_t keep : {f.bytes.size() / 2, f.bytes.size() - 1}) {
      const Format cut{f.name, Bytes(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(keep)), f.ntv2};
      const std::string path = dir.write(f.name, cut.bytes);
      auto whole = read_whole(cut, path);
      auto opened = open_file(cut, path);
      ASSERT_FALSE(whole.ok());
      ASSERT_FALSE(opened.ok());
      EXPECT_EQ(opened.error().fmt(), whole.error().fmt());
    }
  }
}

// The file is cut to its header after it was opened: the rows that were read still give their values,
// the others none (the point is then outside every grid), and nothing reads past the end.
TEST(GridFilesOnDisk, AFileThatShrinksAfterOpeningGivesNoValueWhereItsRowsAreGone) {
  test::GridFileDir dir;
  const Format f = formats().front();
  const std::string path = dir.write("g.gtx", f.bytes);
  auto opened = open_file(f, path);
  ASSERT_TRUE(opened.ok());
  const GridSet& set = opened->front();
  const double north = kSouth + kStep * (kRows - 1) - 0.001;
  auto before = set.sample(north, kWest + 1);
  ASSERT_TRUE(before.has_value());
  std::filesystem::resize_file(path, 40);
  EXPECT_FALSE(set.sample(kSouth + 0.001, kWest + 1).has_value());
  auto after = set.sample(north, kWest + 1);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(*after, *before);
}

// Batch transforms share one transformer across threads: the blocks a grid reads on first use are read
// once and seen whole by every thread.
TEST(GridFilesOnDisk, ThreadsSamplingOneGridAgreeWithTheWholeFile) {
  test::GridFileDir dir;
  for (const Format& f : formats()) {
    SCOPED_TRACE(f.name);
    auto [whole, opened] = read_both(dir, f);
    ASSERT_TRUE(whole.ok() && opened.ok());
    const std::vector<std::string> expected = samples(*whole);
    const std::vector<GridSet>& sets = *opened;
    std::vector<std::vector<std::string>> got(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < got.size(); ++t) {
      threads.emplace_back([&got, &sets, t] { got[t] = samples(sets); });
    }
    for (std::thread& t : threads) t.join();
    for (const auto& g : got) EXPECT_EQ(g, expected);
  }
}

}  // namespace
}  // namespace meridra::grids

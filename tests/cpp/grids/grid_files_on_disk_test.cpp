// Grids read from their files by offset: the header (for a GeoTIFF, its directories and tags) when the file
// is opened, the values when sampled. Each format gives at every point what the same bytes read whole give;
// a file whose size is not what its header says (or one whose strips or tiles run past its end) is refused
// when it is opened, as read whole; a file that shrinks after it was opened, or a compressed block that does
// not decode, gives no value where its nodes are gone, rather than a crash or a wrong value; threads sampling
// one grid at once agree with it.
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "geotiff/tiff_builder.hpp"
#include "grid_file_builders.hpp"
#include "grid_file_dir.hpp"
#include "grids/file_source.hpp"
#include "grids/geotiff/geotiff.hpp"
#include "grids/grid_cache.hpp"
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

enum class Reading { Heights, Ntv2, GeoTiff };

struct Format {
  const char* name;
  Bytes bytes;
  Reading reading;
};

// The lattice as a GeoTIFF image (row 0 the northern row), sample s of a node its value plus s / 2; the node
// without data of the GTX grid is the image's nodata value.
test::GeoTiffSpec lattice_tiff(bool big) {
  test::GeoTiffSpec s;
  s.width = kCols;
  s.height = kRows;
  s.big = big;
  s.scale = {kStep, kStep, 0};
  s.tie = {0, 0, 0, kWest, kSouth + kStep * (kRows - 1), 0};
  s.nodata = "-88.8888";
  const std::vector<float> values = lattice_values();
  s.value = [values](std::uint32_t r, std::uint32_t c, std::uint32_t k) {
    return static_cast<double>(values[(kRows - 1 - r) * kCols + c]) + k * 0.5;
  };
  return s;
}

// The forms GeoTIFF grids come in: strips and tiles, chunky and planar bands, uncompressed, LZW and
// deflate, both predictors, integer and float samples, both byte orders, several images. Each file holds
// its directories first and its data after them, as most writers lay a file out.
std::vector<Format> geotiff_formats() {
  struct Form {
    const char* name;
    bool big;
    test::Layout layout;
    std::uint32_t rows, tile_width;  // rows per strip or tile length; tile width
    std::uint16_t compression, predictor, format, bits;
    std::uint32_t spp;
    std::uint16_t planar;
  };
  using test::Layout;
  const Form forms[] = {
      {"tif_strips", false, Layout::Strips, 4, 0, 1, 1, 3, 32, 1, 1},
      {"tif_strips_be_lzw_p3", true, Layout::Strips, 3, 0, 5, 3, 3, 32, 1, 1},
      {"tif_tiles_deflate_p3", false, Layout::Tiles, 16, 256, 8, 3, 3, 32, 1, 1},
      {"tif_tiles_be_int16_deflate_p2", true, Layout::Tiles, 8, 128, 8, 2, 2, 16, 1, 1},
      {"tif_tiles_planar_lzw_p2", false, Layout::Tiles, 32, 208, 5, 2, 3, 32, 2, 2},
      {"tif_strips_be_f64_deflate_p3_two_bands", true, Layout::Strips, 5, 0, 8, 3, 3, 64, 2, 1},
  };
  std::vector<Format> out;
  for (const Form& f : forms) {
    test::GeoTiffSpec s = lattice_tiff(f.big);
    s.layout = f.layout;
    s.rows_per_strip = s.tile_length = f.rows;
    s.tile_width = f.tile_width;
    s.compression = f.compression;
    s.huffman = true;
    s.predictor = f.predictor;
    s.format = f.format;
    s.bits = f.bits;
    s.spp = f.spp;
    s.planar = f.planar;
    s.metadata = "<GDALMetadata><Item name=\"SCALE\" sample=\"1\" role=\"scale\">2</Item>"
                 "<Item name=\"OFFSET\" sample=\"1\" role=\"offset\">0.5</Item></GDALMetadata>";
    if (f.format != 3) {
      s.nodata = "-50";
      s.value = [](std::uint32_t r, std::uint32_t c, std::uint32_t k) { return ((r * 37 + c * 11) % 101) - 50.0 + k; };
    }
    out.push_back({f.name, test::make_geotiff_data_last({s}), Reading::GeoTiff});
  }
  // A grid over the lattice and a finer one inside it.
  test::GeoTiffSpec parent = lattice_tiff(false);
  parent.rows_per_strip = 7;
  parent.compression = 8;
  parent.huffman = true;
  test::GeoTiffSpec child = lattice_tiff(false);
  child.width = 801;
  child.height = 21;
  child.scale = {0.005, 0.005, 0};
  child.tie = {0, 0, 0, -9, 40.2, 0};
  child.layout = test::Layout::Tiles;
  child.tile_width = 96;
  child.tile_length = 16;
  child.compression = 5;
  child.value = [](std::uint32_t r, std::uint32_t c, std::uint32_t) { return r * 0.25 + c * 0.125; };
  out.push_back({"tif_subgrids", test::make_geotiff_data_last({parent, child}), Reading::GeoTiff});
  return out;
}

std::vector<Format> formats() {
  std::vector<Format> out = {
      {"gtx", test::gtx_file(kSouth, kWest, kStep, kStep, kRows, kCols, lattice_values()), Reading::Heights},
      {"ngs_le", test::ngs_bin_file(kSouth, kWest, kStep, kStep, kRows, kCols, lattice_values(), false),
       Reading::Heights},
      {"ngs_be", test::ngs_bin_file(kSouth, kWest, kStep, kStep, kRows, kCols, lattice_values(), true),
       Reading::Heights},
      {"ntv2", ntv2_bytes(), Reading::Ntv2}};
  for (Format& f : geotiff_formats()) out.push_back(std::move(f));
  return out;
}

engine::OpResult<std::vector<GridSet>> read_whole(const Format& f, const std::string& path) {
  if (f.reading == Reading::Ntv2) return read_ntv2(f.bytes, path);
  if (f.reading == Reading::GeoTiff) return read_geotiff_subgrids(f.bytes, path);
  MERIDRA_TRY(GridSet set, read_vertical_grid(f.bytes, path));
  return std::vector<GridSet>{std::move(set)};
}

engine::OpResult<std::vector<GridSet>> open_file(const Format& f, const std::string& path) {
  auto file = FileSource::open(path, std::uint64_t{1} << 31);
  if (file == nullptr) return common::Err{engine::OpError{engine::OpErrorKind::FileNotFoundOrInvalid}};
  if (f.reading == Reading::Ntv2) return open_ntv2(file, path);
  // As a build opens it: through the process's grid cache.
  if (f.reading == Reading::GeoTiff) return read_grid_file(file, path, GridReading::GeoTiffImages)->sets;
  MERIDRA_TRY(GridSet set, open_vertical_grid(file, path));
  return std::vector<GridSet>{std::move(set)};
}

// Bytes of values held for the sets, and the number of their nodes.
std::pair<std::uint64_t, std::uint64_t> resident_and_nodes(const std::vector<GridSet>& sets) {
  std::set<const LazyRows*> seen;
  std::uint64_t resident = 0, nodes = 0;
  for (const GridSet& s : sets) {
    for (const GridBand& b : s.bands) {
      nodes += b.node_count();
      if (b.lazy != nullptr && seen.insert(b.lazy.get()).second) resident += b.lazy->resident_bytes();
    }
  }
  return {resident, nodes};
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
// the block around it.
TEST(GridFilesOnDisk, OpeningReadsNoValues) {
  test::GridFileDir dir;
  for (const Format& f : formats()) {
    SCOPED_TRACE(f.name);
    auto opened = open_file(f, dir.write(f.name, f.bytes));
    ASSERT_TRUE(opened.ok()) << opened.error().fmt();
    EXPECT_EQ(resident_and_nodes(*opened).first, 0u);
    bool sampled = false;
    for (const GridSet& s : *opened) sampled = sampled || s.sample(kSouth + 0.1, kWest + 1).has_value();
    ASSERT_TRUE(sampled);
    const auto [resident, nodes] = resident_and_nodes(*opened);
    EXPECT_GT(resident, 0u);
    if (f.reading != Reading::Ntv2) EXPECT_LT(resident, nodes * 4 / 2);  // its subgrids are a block each
  }
}

// A half-downloaded file keeps a whole header (or, for a GeoTIFF, its directories): its size tells it, when
// it is opened, with the message of the whole read. A GeoTIFF image whose data is gone is passed over as a
// damaged image is, as read whole.
TEST(GridFilesOnDisk, ATruncatedFileIsRefusedWhenOpened) {
  test::GridFileDir dir;
  for (const Format& f : formats()) {
    SCOPED_TRACE(f.name);
    // The last byte of a GeoTIFF written here may be the pad after its last strip or tile.
    const std::size_t short_by = f.reading == Reading::GeoTiff ? 2 : 1;
    for (std::size_t keep : {f.bytes.size() / 2, f.bytes.size() - short_by}) {
      const Format cut{f.name, Bytes(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(keep)),
                       f.reading};
      const std::string path = dir.write(f.name, cut.bytes);
      auto whole = read_whole(cut, path);
      auto opened = open_file(cut, path);
      ASSERT_EQ(opened.ok(), whole.ok());
      if (std::string(f.name) == "tif_subgrids" && whole.ok()) {
        // Only the finer grid's data is cut: the grid over the lattice is read alone.
        EXPECT_EQ(whole->size(), 1u);
        EXPECT_EQ(samples(*opened), samples(*whole));
        continue;
      }
      ASSERT_FALSE(whole.ok());
      ASSERT_FALSE(opened.ok());
      EXPECT_EQ(opened.error().fmt(), whole.error().fmt());
      if (cut.reading == Reading::GeoTiff) {
        const std::string why = opened.error().fmt();
        EXPECT_TRUE(why.find("runs past the end of the file") != std::string::npos ||
                    why.find("needs more bytes than the file holds") != std::string::npos)
            << why;
      }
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

// A strip or tile that lies (partly) past the end of the file, or whose stored bytes are too few for what it
// must decode to, is found when the file is opened, though its directories are whole: the build refuses
// the file, naming it and why, before any strip or tile is read.
TEST(GridFilesOnDisk, AStripOrTileOutsideTheFileOrTooSmallIsRefusedWhenOpened) {
  test::GeoTiffSpec strips = lattice_tiff(false);
  strips.rows_per_strip = 4;  // 8 strips of 4 x 2000 nodes, 32000 bytes each uncompressed
  test::GeoTiffSpec tiles = lattice_tiff(true);
  tiles.layout = test::Layout::Tiles;
  tiles.tile_width = 256;
  tiles.tile_length = 16;
  tiles.compression = 8;
  struct Case {
    const char* name;
    test::GeoTiffSpec spec;
    // Changes the offset and byte count of chunk k, given the size of the file without them.
    std::function<void(std::size_t k, std::uint32_t file_size, std::uint32_t& offset, std::uint32_t& count)> move;
    const char* why;
  };
  const Case cases[] = {
      {"strip past the end", strips,
       [](std::size_t k, std::uint32_t size, std::uint32_t& offset, std::uint32_t&) { if (k == 3) offset = size + 64; },
       "a strip or tile of 32000 bytes at byte "},
      {"strip running over the end", strips,
       [](std::size_t k, std::uint32_t size, std::uint32_t& offset, std::uint32_t& count) {
         if (k == 6) offset = size - count / 2;
       },
       "a strip or tile of 32000 bytes at byte "},
      {"tile counted past the end", tiles,
       [](std::size_t k, std::uint32_t size, std::uint32_t& offset, std::uint32_t& count) {
         if (k == 5) count = size - offset + 1;
       },
       "runs past the end of the file"},
      {"uncompressed strip too short", strips,
       [](std::size_t k, std::uint32_t, std::uint32_t&, std::uint32_t& count) { if (k == 2) count = 31999; },
       "its strips or tiles hold too few bytes for its 2000 x 30 pixels"},
      {"deflated tile too short", tiles,
       [](std::size_t k, std::uint32_t, std::uint32_t&, std::uint32_t& count) { if (k == 1) count = 4; },
       "its strips or tiles hold too few bytes for its 2000 x 30 pixels"},
  };
  test::GridFileDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The strips or tiles first, then the directory that says where they lie (as moved).
    test::TiffWriter w(c.spec.big);
    std::vector<std::uint32_t> offsets, counts;
    for (const Bytes& stored : test::geotiff_chunks(c.spec)) {
      offsets.push_back(w.blob(stored));
      counts.push_back(static_cast<std::uint32_t>(stored.size()));
    }
    const std::vector<test::TiffTag> intact_tags = test::geotiff_tags(w, c.spec, offsets, counts);
    std::uint32_t size = static_cast<std::uint32_t>(w.size());
    for (const test::TiffTag& t : intact_tags) size += 12 + (t.payload.size() > 4 ? t.payload.size() : 0);
    size += 2 + 4 + 64;  // the entry count, the next directory's offset and room for padding
    for (std::size_t k = 0; k < offsets.size(); ++k) c.move(k, size, offsets[k], counts[k]);
    w.ifd(test::geotiff_tags(w, c.spec, offsets, counts));
    Bytes bytes = w.finish();
    ASSERT_LE(bytes.size(), size);
    bytes.resize(size, 0);  // the size the offsets were moved against
    const std::string path = dir.write(c.name, bytes);
    auto file = FileSource::open(path, std::uint64_t{1} << 31);
    ASSERT_NE(file, nullptr);
    const auto opened = read_grid_file(file, path, GridReading::GeoTiffImages);
    ASSERT_FALSE(opened->sets.ok());
    const std::string message = opened->sets.error().fmt();
    EXPECT_NE(message.find("grid file \"" + path + "\" is not a GeoTIFF grid that can be read: "), std::string::npos)
        << message;
    EXPECT_NE(message.find(c.why), std::string::npos) << message;
  }
}

// A strip or tile whose stored bytes do not decode is found when a point first needs it: the file read
// whole is refused; the file opened gives no value at the points that need that block, the intact values
// everywhere else (never a value made of damaged bytes), the same at every try and from every thread.
TEST(GridFilesOnDisk, ABlockThatDoesNotDecodeGivesNoValueWhereItIsNeeded) {
  // Tile 3 of a deflated image (image rows 0 to 15, columns 768 to 1023) with a byte changed, which its
  // Adler-32 check finds; strip 2 of an LZW image (image rows 8 to 11) whose code stream ends half way.
  test::GeoTiffSpec tiles = lattice_tiff(false);
  tiles.layout = test::Layout::Tiles;
  tiles.tile_width = 256;
  tiles.tile_length = 16;
  tiles.compression = 8;
  tiles.huffman = true;
  tiles.predictor = 3;
  test::GeoTiffSpec strips = lattice_tiff(true);
  strips.rows_per_strip = 4;
  strips.compression = 5;
  struct Case {
    const char* name;
    test::GeoTiffSpec spec;
    std::function<void(std::size_t, const Bytes&, Bytes&)> damage;
    std::pair<double, double> damaged, intact;  // a point that needs the block, one far from it
  };
  const double north = kSouth + kStep * (kRows - 1);
  const Case cases[] = {
      {"deflate tile", tiles,
       [](std::size_t k, const Bytes&, Bytes& stored) { if (k == 3) stored[stored.size() / 2] ^= 0x5A; },
       {north - 0.083, kWest + 9.003}, {kSouth + 0.02, kWest + 19}},
      {"lzw strip", strips,
       [](std::size_t k, const Bytes& raw, Bytes& stored) {
         if (k == 2) stored = test::encode_lzw(Bytes(raw.begin(), raw.begin() + raw.size() / 2));
       },
       {north - 0.095, kWest + 3.003}, {north - 0.015, kWest + 3.003}},
  };
  test::GridFileDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GeoTiffSpec damaged = c.spec;
    damaged.alter = c.damage;
    const Format intact_file{c.name, test::make_geotiff_data_last({c.spec}), Reading::GeoTiff};
    const Format damaged_file{c.name, test::make_geotiff_data_last({damaged}), Reading::GeoTiff};
    ASSERT_NE(intact_file.bytes, damaged_file.bytes);
    const auto intact = read_whole(intact_file, dir.path("intact"));
    ASSERT_TRUE(intact.ok());
    const std::string path = dir.write(c.name, damaged_file.bytes);
    EXPECT_FALSE(read_whole(damaged_file, path).ok());
    const auto opened = open_file(damaged_file, path);
    ASSERT_TRUE(opened.ok()) << opened.error().fmt();
    const GridSet& set = opened->front();
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_FALSE(set.sample(c.damaged.first, c.damaged.second).has_value());
      EXPECT_FALSE(
          set.sample_with(InterpolationMethod::Biquadratic, c.damaged.first, c.damaged.second).has_value());
      const auto v = set.sample(c.intact.first, c.intact.second);
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(*v, *intact->front().sample(c.intact.first, c.intact.second));
    }
    const std::vector<std::string> expected = samples(*intact), alone = samples(*opened);
    ASSERT_EQ(alone.size(), expected.size());
    std::size_t lost = 0;
    for (std::size_t i = 0; i < alone.size(); ++i) {
      if (alone[i] == "none" && expected[i] != "none") {
        ++lost;
      } else {
        EXPECT_EQ(alone[i], expected[i]) << i;
      }
    }
    EXPECT_GT(lost, 0u);
    EXPECT_LT(lost, alone.size() / 4);
    std::vector<std::vector<std::string>> got(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < got.size(); ++t) {
      threads.emplace_back([&got, &opened, t] { got[t] = samples(*opened); });
    }
    for (std::thread& t : threads) t.join();
    for (const auto& g : got) EXPECT_EQ(g, alone);
  }
}

// Damaged GeoTIFFs opened by offset are refused or give what their bytes hold: sampling every node of every
// image they give reads no byte outside a decoded strip or tile, however their tags were changed.
TEST(GridFilesOnDisk, DamagedGeoTiffsOpenedByOffsetNeverCrash) {
  test::GeoTiffSpec s;
  s.width = 40;
  s.height = 20;
  s.spp = 2;
  s.layout = test::Layout::Tiles;
  s.tile_width = 16;
  s.tile_length = 16;
  s.compression = 5;
  s.predictor = 3;
  const Bytes good = test::make_geotiff_data_last({s, s});
  test::GridFileDir dir;
  std::mt19937 rng(72);
  for (int i = 0; i < 400; ++i) {
    Bytes m = good;
    const int flips = 1 + static_cast<int>(rng() % 4);
    // Mostly in the directories, at the front, where a change alters the layout rather than the values.
    for (int k = 0; k < flips; ++k) m[rng() % (rng() % 2 == 0 ? 400 : m.size())] = static_cast<std::uint8_t>(rng());
    const Format f{"damaged", m, Reading::GeoTiff};
    const auto sets = open_file(f, dir.write("m" + std::to_string(i) + ".tif", m));
    if (!sets.ok()) continue;
    for (const GridSet& set : *sets) {
      const GridExtent& e = set.bands.front().extent;
      for (double y = 0; y <= 1; y += 0.05) {
        for (double x = 0; x <= 1; x += 0.025) {
          (void)set.sample(e.ll_lat + y * (e.ur_lat - e.ll_lat), e.ll_lon + x * (e.ur_lon - e.ll_lon));
        }
      }
    }
  }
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

// Grid lists, where grid bytes come from, and the shared band plans.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "grid_env.hpp"
#include "transformations/transformations/grid_loading.hpp"
#include "transformations/transformations/grid_time_window.hpp"

namespace meridra::transformations::testing {
namespace {

using engine::OpErrorKind;
using grids::BandPositive;
using grids::BandRole;
using grids::BandUnit;

TEST(GridList, SplitsTrimsAndMarksOptionalEntries) {
  struct Case {
    const char* text;
    std::vector<GridListEntry> want;
  };
  // Blanks are trimmed before and after the mark is taken off, so "@ b.tif" becomes an optional
  // "b.tif". Only one mark is removed: "@@x" is an optional file called "@x". An entry with
  // nothing left, with or without a mark, is dropped.
  const Case cases[] = {
      {" a.tif , @ b.tif,, c.tif ", {{"a.tif", false}, {"b.tif", true}, {"c.tif", false}}},
      {"@", {}},
      {"@, ,", {}},
      {"\xE2\x80\x83x.gsb\xC2\xA0", {{"x.gsb", false}}},  // Unicode blanks are trimmed too
      {"@@x", {{"@x", true}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_grid_list(c.text), c.want) << c.text;
}

using GridFiles = GridDir;

TEST_F(GridFiles, OptionalEntriesMaySkipRequiredOnesMayNot) {
  // Only a.bin and c.bin are written; b.bin is left absent for the optional entry.
  write("a.bin", {1, 2});
  write("c.bin", {3});
  auto ok = load_grid_list(nullptr, " a.bin , @b.bin,, c.bin ");
  ASSERT_TRUE(ok.ok());
  // The absent optional grid and the empty entry leave no gap, so c.bin follows a.bin directly at
  // index 1.
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[0].name, "a.bin");
  // A file on the search path is opened, to be read by offset.
  ASSERT_NE((*ok)[1].file, nullptr);
  EXPECT_EQ((*ok)[1].file->read_all(), (Bytes{3}));
  // The grid that cannot be read is named.
  const auto missing = load_grid_list(nullptr, "a.bin,d.bin");
  // One required grid that is absent fails the whole list, although a.bin before it could be read.
  EXPECT_EQ(missing.error().kind(), OpErrorKind::FileNotFoundOrInvalid);
  EXPECT_EQ(missing.error().fmt(), "grid file \"d.bin\" was not found as a readable regular file on the grid search "
                                   "path (PROJ_DATA, PROJ_LIB)");
  // When every entry is optional and none is found, the result is an empty list and not an error.
  // A caller must be ready for that.
  EXPECT_TRUE(load_grid_list(nullptr, "@,@missing").value().empty());
}

TEST_F(GridFiles, ProviderComesFirstThenSearchDirectoriesInOrder) {
  // The same name holds different bytes on disk and in the provider, so the bytes returned show
  // which source was used.
  write("g.bin", {1});
  engine::FileMap provider;
  provider.add("g.bin", {9, 9});
  EXPECT_EQ(read_grid_bytes(&provider, "g.bin").value(), (Bytes{9, 9}));
  EXPECT_EQ(read_grid_bytes(nullptr, "g.bin").value(), (Bytes{1}));

  // A directory of the grid's name in the first search directory is passed over for a later file.
  const std::string second = path("second");
  std::filesystem::create_directories(second);
  // Makes a directory called h.bin in the first search directory. A search that stopped at the
  // first existing path would end here.
  std::filesystem::create_directories(path("h.bin"));
  {
    // The temporary stream is destroyed at the end of the statement, which writes the text out
    // before the file is read.
    std::ofstream(second + "/h.bin") << "later";
  }
  ::setenv("PROJ_DATA", (dir_ + ":" + second).c_str(), 1);
  EXPECT_EQ(read_grid_bytes(nullptr, "h.bin").value(), (Bytes{'l', 'a', 't', 'e', 'r'}));

  // An absolute name replaces the directory but still needs a search directory.
  EXPECT_EQ(read_grid_bytes(nullptr, path("g.bin")).value(), (Bytes{1}));
  ::unsetenv("PROJ_DATA");
  // SetUp has already cleared the other variables, so no search directory remains. Even a full
  // path to a readable file then fails, with a message of its own that tells this apart from a
  // file that was not found.
  const auto unsearched = read_grid_bytes(nullptr, path("g.bin"));
  EXPECT_EQ(unsearched.error().kind(), OpErrorKind::FileNotFoundOrInvalid);
  EXPECT_EQ(unsearched.error().fmt(), "grid file \"" + path("g.bin") +
                                          "\" was not looked for: no grid search directory is set (PROJ_DATA, "
                                          "PROJ_LIB)");
}

TEST_F(GridFiles, OnlyRegularFilesOfBoundedSizeAreRead) {
  // A FIFO would block a plain open and read; a device never ends; a huge file exhausts memory.
  ASSERT_EQ(::mkfifo(path("fifo.gsb").c_str(), 0600), 0);
  // This file is regular and readable, so its size is the only ground for refusing it.
  const std::string sparse = path("huge.gsb");
  {
    std::ofstream(sparse) << "";
  }
  // One byte over the limit, the smallest size that must be refused.
  std::filesystem::resize_file(sparse, kMaxGridFileBytes + 1);  // sparse: costs no disk
  // The absolute names reach the reader because they replace the search directory when joined to
  // it. The empty name leads to the directory itself, which is no regular file either.
  for (const std::string name : {"fifo.gsb", "/dev/zero", "/dev/null", "huge.gsb", "/tmp", ""}) {
    EXPECT_EQ(read_grid_bytes(nullptr, name).error().kind(), OpErrorKind::FileNotFoundOrInvalid) << name;
  }
  // Checks the low-level reader on its own; it reports failure as an empty optional, without an
  // error kind.
  EXPECT_FALSE(read_regular_file(path("fifo.gsb")).has_value());
  // A link to a regular file is followed.
  write("real.gsb", {7});
  // The file type is judged on the target of a link, not on the link.
  std::filesystem::create_symlink(path("real.gsb"), path("link.gsb"));
  EXPECT_EQ(read_grid_bytes(nullptr, "link.gsb").value(), (Bytes{7}));
  // The refusal also has to come through when a whole operation is built, where it appears as code
  // 5.
  EXPECT_EQ(kind("hgridshift", "+grids=/dev/zero"), 5);
  EXPECT_EQ(kind("xyzgridshift", "+grids=fifo.gsb"), 5);
}

// A TIFF file starts with II or MM for its byte order, then the number 42 in that order: 2A 00
// after II, 00 2A after MM. Bytes after the fourth do not matter, fewer than four are not enough,
// and a 42 in the wrong order is refused.
TEST(GridSignature, TellsGeoTiffFromOtherFiles) {
  EXPECT_TRUE(is_geotiff({0x49, 0x49, 0x2A, 0x00}));
  EXPECT_TRUE(is_geotiff({0x4D, 0x4D, 0x00, 0x2A, 1}));
  EXPECT_FALSE(is_geotiff({0x49, 0x49, 0x2A}));
  EXPECT_FALSE(is_geotiff({0x49, 0x49, 0x00, 0x2A}));
  EXPECT_FALSE(is_geotiff({'N', 'U', 'M', '_'}));
}

// Fills in just the band semantics and leaves the other band fields empty. That is enough for the
// planning functions, which choose bands by role and unit.
grids::GridSet set_of(std::vector<grids::BandSemantics> bands) {
  grids::GridSet s;
  for (const auto& b : bands) s.bands.push_back(grids::GridBand{{}, {}, b});
  return s;
}

TEST(HorizontalShiftPlan, FollowsBandRolesUnitsAndDirection) {
  using S = grids::BandSemantics;
  const S unknown{};
  const S lat{BandRole::LatitudeOffset, BandUnit::Unknown, BandPositive::Unknown};
  const S lon_west{BandRole::LongitudeOffset, BandUnit::Unknown, BandPositive::West};
  const S lat_deg{BandRole::LatitudeOffset, BandUnit::Degree, BandPositive::Unknown};
  const S lat_rad{BandRole::LatitudeOffset, BandUnit::Radian, BandPositive::Unknown};
  const S lat_m{BandRole::LatitudeOffset, BandUnit::Metre, BandPositive::Unknown};
  const S lon{BandRole::LongitudeOffset, BandUnit::Unknown, BandPositive::East};
  const S geoid{BandRole::GeoidUndulation, BandUnit::Metre, BandPositive::Up};
  struct Case {
    std::vector<S> bands;
    std::optional<HShiftPlan> want;
  };
  // A plan holds the index of the latitude band, that of the longitude band, the factor to
  // radians, and whether longitude counts positive east. An unknown unit is taken as arc-seconds:
  // pi / 180 / 3600 = 4.848e-06. Two bands of unknown role are read as latitude, then longitude,
  // positive east. That fallback does not apply when just one role is unknown, and offsets in
  // metres give no plan.
  const Case cases[] = {
      {{unknown, unknown}, HShiftPlan{0, 1, 4.84813681109536e-06, true}},
      {{lon_west, lat}, HShiftPlan{1, 0, 4.84813681109536e-06, false}},
      {{geoid, lat_deg, lon}, HShiftPlan{1, 2, 0.017453292519943295, true}},
      {{lat_rad, lon}, HShiftPlan{0, 1, 1.0, true}},
      {{lat, unknown}, std::nullopt},
      {{lat_m, lon}, std::nullopt},
      {{unknown, geoid}, std::nullopt},
      {{unknown}, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Rows are reported by index, and the factors are compared exactly.
    EXPECT_EQ(horizontal_shift_plan(set_of(cases[i].bands)), cases[i].want) << i;
  }
}

TEST(ReduceToVerticalBand, KeepsTheFirstVerticalBand) {
  using S = grids::BandSemantics;
  const S lat{BandRole::LatitudeOffset, BandUnit::Unknown, BandPositive::Unknown};
  const S vert{BandRole::VerticalOffset, BandUnit::Metre, BandPositive::Up};
  const S geoid{BandRole::GeoidUndulation, BandUnit::Metre, BandPositive::Up};
  // The vertical band is second here and a geoid band follows it, so the result shows both that
  // the search skips the latitude band and that it stops at the first match.
  auto r = reduce_to_vertical_band(set_of({lat, vert, geoid}));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->bands.size(), 1u);
  EXPECT_EQ(r->bands[0].semantics, vert);
  // With no vertical band in the set, the first band is kept whatever its role.
  EXPECT_EQ(reduce_to_vertical_band(set_of({lat, lat}))->bands[0].semantics, lat);
  // A set without bands has nothing to fall back on, so this is an error.
  EXPECT_EQ(reduce_to_vertical_band(grids::GridSet{}).error().kind(), OpErrorKind::FileNotFoundOrInvalid);
}

TEST(TimeWindow, DecimalYearsAndBounds) {
  struct Case {
    std::int64_t seconds;
    double year;
  };
  // The fraction is the whole days since 1 January divided by 365, in leap years too. 2000-02-29
  // is day 60 and gives 59 / 365, while 2000-12-31 is day 366 and gives 365 / 365, hence 2001.0.
  // Seconds within a day are dropped, and times before 1970 give 1970.0.
  const Case cases[] = {
      {-5, 1970.0},
      {0, 1970.0},
      {86399, 1970.0},
      {946684800, 2000.0},                       // 2000-01-01
      {946684800 + 365 * 86400, 2001.0},         // 2000-12-31 of a leap year: day 366
      {951782400, 2000 + 59 / 365.0},            // 2000-02-29
      {4102444800, 2100.0},                      // 2100-01-01
  };
  for (const Case& c : cases) EXPECT_EQ(decimal_year_of_unix_seconds(c.seconds), c.year) << c.seconds;

  // The window applies strictly before 2000; at 2000 itself it no longer does. A NaN time compares
  // false with everything, so it is left out as well.
  const TimeWindow w{2000, 2010};
  EXPECT_TRUE(w.applies(1999.5));
  EXPECT_FALSE(w.applies(2000));
  EXPECT_FALSE(w.applies(2005));
  EXPECT_FALSE(w.applies(std::nan("")));
  // With 0 as the first value the time is not tested, and even NaN passes.
  EXPECT_TRUE((TimeWindow{0, 2010}).applies(std::nan("")));

  const engine::ParamList now = engine::tokenize_proj_string("+t_final=now +t_epoch=2000");
  const TimeWindow from_now = read_time_window(now);
  EXPECT_EQ(from_now.t_epoch, 2000);
  // The year comes from the clock, so the test can only bound it loosely.
  EXPECT_GT(from_now.t_final, 2020);
  EXPECT_LT(from_now.t_final, 2200);
  // The word is matched in lower case only; other text that is no number gives 0.
  EXPECT_EQ(read_time_window(engine::tokenize_proj_string("+t_final=NOW")).t_final, 0);
  EXPECT_EQ(read_time_window(engine::tokenize_proj_string("+t_final=2010.5")).t_final, 2010.5);
}

}  // namespace
}  // namespace meridra::transformations::testing

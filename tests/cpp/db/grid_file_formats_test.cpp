// Grid files are read by their content, never by their name. Every file that a runnable EPSG grid
// operation names has an extension listed here with the layouts published under it, and a file in each
// layout, written by the test under such a name, is either read as what it is (its value interpolated by
// hand) or refused with an error that names the file, by the grid shift the operation's method uses:
// vgridshift (GeoTIFF, GTX and NGS binary), hgridshift (GeoTIFF and NTv2) and xyzgridshift (GeoTIFF).
// GTX and NGS binary grids fit only a file of exactly their header and values, so a file of another
// layout is accepted only if its bytes 32 to 43 happen to give counts that fill it to the byte: never for
// text, whose bytes there count at least 0x09090909 rows, far beyond any file that is read.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../grids/geotiff/tiff_builder.hpp"
#include "../grids/grid_file_builders.hpp"
#include "compiler/compile.hpp"
#include "dataset_grid_operations.hpp"
#include "db_fixture.hpp"
#include "engine/core/angles.hpp"
#include "synthetic_grids.hpp"

namespace meridra::db {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Step { Vertical, Horizontal, Geocentric };

const char* step_name(Step s) {
  switch (s) {
    case Step::Vertical: return "vgridshift";
    case Step::Horizontal: return "hgridshift";
    case Step::Geocentric: return "xyzgridshift";
  }
  return "?";
}

// The grid shift of a runnable record's text, by its first grid step.
std::optional<Step> step_of(const std::string& text) {
  if (text.find("+proj=vgridshift") != std::string::npos) return Step::Vertical;
  if (text.find("+proj=hgridshift") != std::string::npos) return Step::Horizontal;
  if (text.find("+proj=xyzgridshift") != std::string::npos) return Step::Geocentric;
  return std::nullopt;
}

// Every sample covers 40 to 42 N and 100 to 98 W with 2 x 2 nodes; those read hold the heights 1, 2, 3, 4
// (south-west, south-east, north-west, north-east) and so 2.5 m at 41 N, 99 W.
constexpr double kMiddleValue = (1.0 + 2.0 + 3.0 + 4.0) / 4;
const std::vector<float> kFromSouth = {1, 2, 3, 4};

void put_le(Bytes& out, std::uint64_t bits, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes ntv2(std::int32_t overview_records) {
  // 36" north and 18" west (stored positive west) at every node: 0.01 degrees north, 0.005 degrees west.
  Bytes b = test::ntv2_file({{"A", "NONE", 144000, 151200, 352800, 360000, 7200, 7200}}, false, "SECONDS",
                            [](int, int) { return std::pair<float, float>{36.0f, 18.0f}; });
  for (int k = 0; k < 4; ++k) b[8 + k] = static_cast<std::uint8_t>(overview_records >> (8 * k));
  return b;
}

// NRCan's byn: an 80-byte header (bounds and spacings in arc-seconds, a factor, the size of a value ...),
// then 2-byte integers from the north.
Bytes byn() {
  Bytes b;
  for (std::int32_t v : {40 * 3600, 42 * 3600, -100 * 3600, -98 * 3600}) put_le(b, static_cast<std::uint32_t>(v), 4);
  for (std::int16_t v : {7200, 7200, 0, 1}) put_le(b, static_cast<std::uint16_t>(v), 2);
  put_le(b, std::bit_cast<std::uint64_t>(1000.0), 8);
  for (std::int16_t v : {2, 0, 1, 0, 0, 0, 0, 1}) put_le(b, static_cast<std::uint16_t>(v), 2);
  while (b.size() < 80) b.push_back(0);
  for (std::int16_t v : {3000, 4000, 1000, 2000}) put_le(b, static_cast<std::uint16_t>(v), 2);
  return b;
}

// The binary layout of NGS's NADCON (.las, .los) and VERTCON (.94) grids: a record of a 56-character
// identification, an 8-character program name, columns, rows, planes and the lattice as 4-byte reals,
// padded to the record length of a row, then one record per row.
Bytes nadcon() {
  Bytes b = text("VERTCON GRID FOR NGVD 29 TO NAVD 88 CONVERSION, CENTRAL  VERTCON ");
  b.resize(64, ' ');
  for (std::int32_t v : {2, 2, 1}) put_le(b, static_cast<std::uint32_t>(v), 4);
  for (float v : {-100.0f, 2.0f, 40.0f, 2.0f, 0.0f}) put_le(b, std::bit_cast<std::uint32_t>(v), 4);
  b.resize(3 * 96, 0);
  return b;
}

// EGM2008's undulations as published: Fortran records of 4-byte reals, each between two 4-byte lengths.
Bytes fortran_records() {
  Bytes b;
  for (int row = 0; row < 3; ++row) {
    put_le(b, 32, 4);
    for (int c = 0; c < 8; ++c) put_le(b, std::bit_cast<std::uint32_t>(14.5f + row + c / 8.0f), 4);
    put_le(b, 32, 4);
  }
  return b;
}

Bytes magic_then(std::initializer_list<std::uint8_t> magic) {
  Bytes b(magic);
  for (int k = 0; b.size() < 96; ++k) b.push_back(static_cast<std::uint8_t>(k * 73 + 41));
  return b;
}

Bytes geotiff() {
  test::GeoTiffSpec s;
  s.width = 2;
  s.height = 2;
  s.scale = {2, 2, 0};
  s.tie = {0, 0, 0, -100, 42, 0};
  s.value = [](std::uint32_t r, std::uint32_t c, std::uint32_t) { return r == 0 ? 3.0 + c : 1.0 + c; };
  return test::make_geotiff(s);
}

struct Layout {
  std::string name;
  Bytes bytes;
  std::set<Step> read_by;  // the grid shifts that read it; every other one refuses it
};

std::map<std::string, Layout> layouts() {
  std::map<std::string, Layout> out;
  auto add = [&](const std::string& name, Bytes bytes, std::set<Step> read_by = {}) {
    out[name] = Layout{name, std::move(bytes), std::move(read_by)};
  };
  add("GTX", testing::gtx_bytes(40, -100, 2, 2, 2, kFromSouth), {Step::Vertical});
  add("NGS binary, little-endian", test::ngs_bin_file(40, 260, 2, 2, 2, 2, kFromSouth, false), {Step::Vertical});
  add("NGS binary, big-endian", test::ngs_bin_file(40, -100, 2, 2, 2, 2, kFromSouth, true), {Step::Vertical});
  add("GeoTIFF", geotiff(), {Step::Vertical});
  add("NTv2", ntv2(11), {Step::Horizontal});
  add("NTv1 (12 overview records)", ntv2(12));
  add("NRCan byn", byn());
  add("NGS NADCON/VERTCON binary", nadcon());
  add("EGM2008 Fortran records", fortran_records());
  add("gzip", magic_then({0x1F, 0x8B, 0x08, 0x00}));
  add("MrSID", magic_then({'m', 's', 'i', 'd', 0x02}));
  add("ISG text", text("begin_of_head ================================================\nmodel name     : JPGEO\n"
                       "lat min        =    40.000000\nlat max        =    42.000000\nend_of_head ==========\n"
                       "     3.0000     4.0000\n     1.0000     2.0000\n"));
  add("ESRI ASCII grid", text("ncols        2\nnrows        2\nxllcorner    -101\nyllcorner    39\ncellsize     2\n"
                              "NODATA_value -9999\n3 4\n1 2\n"));
  add("Gravsoft text grid", text("  40.000000  42.000000 -100.000000 -98.000000   2.000000   2.000000\n"
                                 "   3.000   4.000\n   1.000   2.000\n"));
  add("EGM grd text", text(" -90.000000   90.000000     .000000  360.000000     .250000     .250000\n"
                           "    13.606    13.606    13.606    13.606    13.606    13.606    13.606    13.606\n"));
  add("CSV", text("latitude,longitude,value\n40,-100,1\n40,-98,2\n42,-100,3\n42,-98,4\n"));
  add("point list text", text("40.000000 -100.000000 1.000\n40.000000 -98.000000 2.000\n"
                              "42.000000 -100.000000 3.000\n42.000000 -98.000000 4.000\n"));
  add("IGN text grid", text("  -5.5   10.0   41.0   52.0   0.1   0.1 3 1 1 0.000\n  -5.5  41.0   44.123   1\n"));
  add("PatchJGD par", text("JGD2011 to JGD2024 hyokorev\nMeshCode dH\n 53394500 0.0123\n 53394501 0.0125\n"));
  return out;
}

struct Entry {
  std::string extension;
  Step step;
  std::vector<std::string> layouts;  // published under this extension for operations of this step
};

// What the dataset's runnable grid operations name, by extension and grid shift. The text layouts stand
// for the many agencies' text grids (EGM, IGN, Gravsoft, ISG, OSGM, PL, CI ...); the same argument holds for
// every text.
const std::vector<Entry>& entries() {
  static const std::vector<Entry> table = {
      {"gtx", Step::Vertical, {"GTX"}},
      // Also Gravsoft's binary grids, whose layout is not at hand here: like any other layout, refused unless
      // their bytes 32 to 43 happen to give counts that fill the file exactly.
      {"bin", Step::Vertical, {"NGS binary, little-endian", "NGS binary, big-endian"}},
      {"tif", Step::Vertical, {"GeoTIFF"}},
      {"gsb", Step::Vertical, {"NTv2"}},
      {"gsb", Step::Horizontal, {"NTv2", "NTv1 (12 overview records)"}},
      {"dac", Step::Horizontal, {"NTv2", "NTv1 (12 overview records)"}},
      {"que", Step::Horizontal, {"NTv1 (12 overview records)"}},
      {"byn", Step::Vertical, {"NRCan byn"}},
      {"94", Step::Vertical, {"NGS NADCON/VERTCON binary"}},
      {"gz", Step::Vertical, {"gzip"}},
      {"sid", Step::Vertical, {"MrSID"}},
      {"(none)", Step::Vertical, {"EGM2008 Fortran records"}},
      {"5_egm2008_isw=82_wgs84_tidefree", Step::Vertical, {"EGM2008 Fortran records"}},
      {"isg", Step::Vertical, {"ISG text"}},
      {"asc", Step::Vertical, {"ESRI ASCII grid", "point list text"}},
      {"xyz", Step::Vertical, {"point list text"}},
      {"gri", Step::Vertical, {"Gravsoft text grid"}},
      {"gra", Step::Vertical, {"Gravsoft text grid"}},
      {"grd", Step::Vertical, {"EGM grd text", "Gravsoft text grid"}},
      {"csv", Step::Vertical, {"CSV"}},
      {"txt", Step::Vertical, {"point list text", "Gravsoft text grid", "IGN text grid"}},
      {"dat", Step::Vertical, {"point list text", "Gravsoft text grid"}},
      {"htm", Step::Vertical, {"point list text"}},
      {"vrf", Step::Vertical, {"point list text"}},
      {"mnt", Step::Vertical, {"IGN text grid"}},
      {"tac", Step::Vertical, {"IGN text grid"}},
      {"par", Step::Vertical, {"PatchJGD par"}},
      {"txt", Step::Geocentric, {"IGN text grid"}},
      {"mnt", Step::Geocentric, {"IGN text grid"}},
      {"tac", Step::Geocentric, {"IGN text grid"}},
  };
  return table;
}

std::string extension_of(const std::string& file) {
  const std::size_t dot = file.rfind('.');
  std::string e = dot == std::string::npos ? "(none)" : file.substr(dot + 1);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

TEST(GridFileFormats, EveryFileOfARunnableOperationHasAnEntry) {
  std::string methods;
  for (const SqlRow& row : testing::dataset_rows(
           "SELECT DISTINCT o.coord_op_method_code FROM epsg_coordoperation o JOIN epsg_coordoperationparamvalue v "
           "ON v.coord_op_code = o.coord_op_code WHERE v.param_value_file_ref <> ''")) {
    methods += (methods.empty() ? "" : ",") + std::to_string(static_cast<long long>(column_number(row, 0).value_or(0)));
  }
  std::set<std::pair<std::string, Step>> met;
  std::size_t runnable = 0;
  for (const testing::DatasetGridOperation& op : testing::dataset_grid_operations(methods)) {
    const std::optional<crs::DbGridTransformation> record = testing::embedded().grid_transformation_by_code(op.code);
    if (!record || !record->refusal.empty() || record->proj_string.empty()) continue;
    const std::optional<Step> step = step_of(record->proj_string);
    ASSERT_TRUE(step.has_value()) << op.code << " " << record->proj_string;
    ++runnable;
    for (const std::string& file : record->grids) met.insert({extension_of(file), *step});
  }
  for (const auto& [extension, step] : met) {
    bool found = false;
    for (const Entry& e : entries()) found = found || (e.extension == extension && e.step == step);
    EXPECT_TRUE(found) << "." << extension << " read by " << step_name(step);
  }
  EXPECT_GT(runnable, 600u);
}

using GridFileLayouts = testing::GridDirectory;

std::string step_text(Step step, const std::string& file) {
  switch (step) {
    case Step::Vertical: return "+proj=vgridshift +multiplier=1 +grids=" + file;
    case Step::Horizontal: return "+proj=hgridshift +grids=" + file;
    case Step::Geocentric: return "+proj=xyzgridshift +grid_ref=output_crs +ellps=GRS80 +grids=" + file;
  }
  return "";
}

TEST_F(GridFileLayouts, EachIsReadAsItselfOrRefusedNamingTheFile) {
  const std::map<std::string, Layout> all = layouts();
  for (const Entry& entry : entries()) {
    for (const std::string& name : entry.layouts) {
      SCOPED_TRACE(name + " as ." + entry.extension + " for " + step_name(entry.step));
      const Layout& layout = all.at(name);
      const std::string file = "sample." + entry.extension;
      write(file, layout.bytes);
      auto pj = engine::operation_from_proj_string(step_text(entry.step, file));
      if (layout.read_by.count(entry.step) == 0) {
        ASSERT_FALSE(pj.ok());
        EXPECT_EQ(pj.error().kind(), engine::OpErrorKind::FileNotFoundOrInvalid);
        EXPECT_TRUE(pj.error().fmt().starts_with("grid file \"" + file + "\" ")) << pj.error().fmt();
        continue;
      }
      ASSERT_TRUE(pj.ok()) << pj.error().fmt();
      const engine::Coord4 at{-99 * engine::kDegToRad, 41 * engine::kDegToRad, 100, 0};
      auto out = engine::apply_operation(*pj, engine::Direction::Forward, at);
      ASSERT_TRUE(out.ok());
      if (entry.step == Step::Vertical) {
        EXPECT_NEAR(out->z, 100 + kMiddleValue, 1e-12);
      } else {
        EXPECT_NEAR(out->x * engine::kRadToDeg, -99 - 18.0 / 3600, 1e-12);  // stored positive west
        EXPECT_NEAR(out->y * engine::kRadToDeg, 41 + 36.0 / 3600, 1e-12);
      }
    }
  }
}

}  // namespace
}  // namespace meridra::db

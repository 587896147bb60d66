// Identification against the embedded database: CRSs written as PROJ text or WKT without an identifier
// are found again as the EPSG CRSs they define. The national grids are given by their published
// definitions (the Dutch RD New with its origin in sexagesimal degrees as the survey states it, the German
// Gauss-Krueger zone 3); a sample of every projected CRS of the dataset is written out and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

#include "crs/datum.hpp"
#include "crs/datum_name_key.hpp"
#include "crs/identification_match.hpp"
#include "crs/identify.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/proj_string_writer.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db/crs_by_code.hpp"
#include "db/embedded_image.hpp"
#include "db/identification_index.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "engine/core/builtin_tables.hpp"
#include "engine/core/ellipsoid.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::misses_in_threads;

std::optional<crs::IdentifyCandidate> top(const crs::Crs& crs, crs::DatabaseLookup& lookup = embedded()) {
  const std::vector<crs::IdentifyCandidate> found = crs::identify_crs(crs, lookup);
  if (found.empty()) return std::nullopt;
  return found.front();
}

struct Published {
  const char* text;
  const char* code;
  std::int32_t confidence;
};

// National and world grids by their published definitions, with the code and confidence each must find.
const std::vector<Published>& published() {
  static const std::vector<Published> cases = {
      {"+proj=utm +zone=31 +datum=WGS84", "32631", 80},
      {"+proj=utm +zone=33 +south +datum=WGS84 +units=m", "32733", 80},
      // The zone on the GRS 1980 ellipsoid fits ETRS89 and its national realizations: the European one,
      // of the widest area, in easting, northing order, a guess below the 70 to_epsg asks for.
      {"+proj=utm +zone=31 +ellps=GRS80 +units=m", "25831", 60},
      {"+proj=tmerc +lat_0=0 +lon_0=3 +k=0.9996 +x_0=500000 +y_0=0 +datum=WGS84 +units=m", "32631", 80},
      {"+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80 "
       "+towgs84=0,0,0,0,0,0,0 +units=m +no_defs",
       "2154", 60},
      {"+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
       "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +units=m +no_defs",
       "27700", 80},
      // Without a datum, the Bessel ellipsoid is the figure of many datums: the map alone does not make it
      // Amersfoort, any more than the geographic CRS of that figure is.
      {"+proj=sterea +lat_0=52d09'22.178\"N +lon_0=5d23'15.5\"E +k=0.9999079 +x_0=155000 +y_0=463000 +ellps=bessel "
       "+units=m",
       "28992", 60},
      // DHDN zone 3 is defined northing first (31467); its easting-first twin is 5677, which the text is.
      {"+proj=tmerc +lat_0=0 +lon_0=9 +k=1 +x_0=3500000 +y_0=0 +ellps=bessel +units=m", "5677", 60},
      // The sphere of the Pseudo-Mercator is also that of other datums' CRSs.
      {"+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m", "3857", 60},
      {"+proj=geocent +datum=WGS84 +units=m", "4978", 80},
  };
  return cases;
}

TEST(Identification, PublishedDefinitionsFindTheirCodes) {
  for (const Published& c : published()) {
    auto crs = crs::parse_proj_string(std::string(c.text) + " +type=crs");
    ASSERT_TRUE(crs.ok()) << c.text;
    const std::optional<crs::IdentifyCandidate> found = top(*crs);
    ASSERT_TRUE(found.has_value()) << c.text;
    EXPECT_EQ(found->code, c.code) << c.text;
    EXPECT_EQ(found->confidence, c.confidence) << c.text;
  }
  // Another scale, another false easting: nothing.
  for (const char* text : {"+proj=tmerc +lon_0=3 +k=0.9999 +x_0=500000 +datum=WGS84 +type=crs",
                           "+proj=tmerc +lon_0=3 +k=0.9996 +x_0=500001 +datum=WGS84 +type=crs"}) {
    EXPECT_FALSE(top(crs::parse_proj_string(text).value()).has_value()) << text;
  }
}

// The index reads its parts as questions need them (the conversions of a figure one by one, or all of
// them once a figure has many CRSs): the same definitions find the same codes whatever was asked first,
// on handles with an index of their own asked in opposite orders, and on one fresh index that several
// threads fill at once.
TEST(Identification, AnswersDoNotDependOnWhatWasAskedFirst) {
  std::vector<std::pair<crs::Crs, Published>> all;
  for (const Published& c : published()) {
    all.emplace_back(crs::parse_proj_string(std::string(c.text) + " +type=crs").value(), c);
  }
  const auto expect_found = [](const crs::Crs& crs, const Published& c, crs::DatabaseLookup& lookup) {
    const std::optional<crs::IdentifyCandidate> found = top(crs, lookup);
    ASSERT_TRUE(found.has_value()) << c.text;
    EXPECT_EQ(found->code, c.code) << c.text;
    EXPECT_EQ(found->confidence, c.confidence) << c.text;
  };
  for (bool reversed : {false, true}) {
    auto handle = CrsDatabase::open_image(embedded_crs_database());
    ASSERT_TRUE(handle.ok());
    if (reversed) std::reverse(all.begin(), all.end());
    // A datum's name first or last: it reads the datums and figures the projected CRSs read too.
    if (reversed) EXPECT_EQ((*handle)->datums_named(crs::datum_name_key("OSGB 1936")).size(), 1u);
    for (const auto& [crs, c] : all) expect_found(crs, c, **handle);
    if (!reversed) EXPECT_EQ((*handle)->datums_named(crs::datum_name_key("OSGB 1936")).size(), 1u);
  }

  IdentificationIndex index;
  const std::vector<int> misses = misses_in_threads(4, [&](std::size_t t, CrsDatabase& db) {
    int missed = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const auto& [crs, c] = all[(i + 3 * t) % all.size()];
      const crs::ProjectedCrs* projected = crs.as_projected();
      if (projected == nullptr) continue;
      const std::vector<crs::SharedCrsCandidate> found =
          index.projected_like(db, crs::projected_key(*projected).value());
      const std::string code = c.code;
      const auto same_code = [&](const crs::SharedCrsCandidate& f) { return f->code == code; };
      if (std::none_of(found.begin(), found.end(), same_code)) ++missed;
    }
    return missed;
  });
  EXPECT_EQ(misses, std::vector<int>(misses.size(), 0));
}

std::string without_identifiers(const std::string& wkt) {
  static const std::regex id(R"(,\s*ID\[[^\]]*\])");
  return std::regex_replace(wkt, id, "");
}

// Every 9th projected CRS of the dataset: its PROJ text finds a CRS of the same definition (the text holds
// no datum name, so on a shared ellipsoid it may be another datum's), and its WKT without identifiers,
// which keeps the names, finds the CRS itself or one of the same name and definition.
TEST(Identification, ProjectedCrssOfTheDatasetWrittenWithoutTheirCode) {
  auto rows = embedded().query("SELECT code FROM projected_crs ORDER BY code");
  ASSERT_TRUE(rows.ok());
  int checked = 0;
  for (std::size_t i = 0; i < rows->size(); i += 9) {
    const std::string code = *column_text((*rows)[i], 0);
    auto original = crs_by_epsg_code(embedded(), static_cast<std::uint32_t>(std::stoul(code)));
    if (!original.ok()) continue;  // a method meridra does not have
    ++checked;
    auto text = crs::to_proj_string(*original);
    ASSERT_TRUE(text.ok()) << code;
    const std::optional<crs::IdentifyCandidate> by_text = top(crs::parse_proj_string(*text).value());
    ASSERT_TRUE(by_text.has_value()) << code << " " << *text;
    EXPECT_TRUE(crs::same_for_identification(*original, embedded().crs_by_code(by_text->code).value()))
        << code << " found " << by_text->code;

    auto wkt = crs::write_wkt(*original, 0);
    ASSERT_TRUE(wkt.ok()) << code;
    auto read = crs::parse_wkt(without_identifiers(*wkt));
    ASSERT_TRUE(read.ok()) << code;
    if (!crs::Crs::is_equivalent(*original, *read)) continue;  // a WKT that does not read back as itself
    const std::optional<crs::IdentifyCandidate> by_wkt = top(*read);
    ASSERT_TRUE(by_wkt.has_value()) << code;
    EXPECT_EQ(by_wkt->confidence, 90) << code;
    EXPECT_TRUE(by_wkt->code == code ||
                (by_wkt->name == original->name() &&
                 crs::Crs::is_equivalent(*original, embedded().crs_by_code(by_wkt->code).value())))
        << code << " found " << by_wkt->code;
  }
  EXPECT_GT(checked, 600);
}

// A CRS string's "+datum=" keyword names an EPSG datum, which to_epsg prefers among the datums of its figure:
// each keyword of the built-in table is the EPSG datum of this name, and that datum's ellipsoid in the dataset
// is the one the keyword's row builds.
TEST(Identification, DatumKeywordsNameTheirEpsgDatums) {
  const std::map<std::string_view, std::pair<const char*, const char*>> expected = {
      {"WGS84", {"6326", "World Geodetic System 1984"}},
      {"GGRS87", {"6121", "Greek Geodetic Reference System 1987"}},
      {"NAD83", {"6269", "North American Datum 1983"}},
      {"NAD27", {"6267", "North American Datum 1927"}},
      {"potsdam", {"6314", "Deutsches Hauptdreiecksnetz"}},
      {"carthage", {"6223", "Carthage"}},
      {"hermannskogel", {"6312", "Militar-Geographische Institut"}},
      {"ire65", {"6299", "TM65"}},
      {"nzgd49", {"6272", "New Zealand Geodetic Datum 1949"}},
      {"OSGB36", {"6277", "Ordnance Survey of Great Britain 1936"}},
  };
  std::size_t rows = 0;
  for (const engine::DatumDef& row : engine::datum_table()) {
    ++rows;
    const auto want = expected.find(row.name);
    ASSERT_NE(want, expected.end()) << row.name;
    const std::optional<std::string_view> code = crs::builtin_datum_epsg_code(row.name);
    ASSERT_TRUE(code.has_value()) << row.name;
    EXPECT_EQ(*code, want->second.first) << row.name;
    auto found = embedded().query(
        "SELECT d.name, e.semi_major_axis, e.inv_flattening, e.semi_minor_axis FROM geodetic_datum d "
        "JOIN ellipsoid e ON e.code = d.ellipsoid_code WHERE d.auth_name = 'EPSG' AND d.code = " + std::string(*code));
    ASSERT_TRUE(found.ok() && found->size() == 1) << row.name;
    const SqlRow& datum = (*found)[0];
    // The dataset calls the WGS 84 of its ensemble so.
    EXPECT_TRUE(column_text(datum, 0).value_or("").starts_with(want->second.second)) << row.name;
    // The same figure within a centimetre (the built-in Modified Airy's semi-minor axis is 2 mm off EPSG's).
    const engine::Ellipsoid own = engine::Ellipsoid::named(row.ellipsoid).value();
    const double a = column_number(datum, 1).value_or(0);
    const std::optional<double> rf = column_number(datum, 2);
    const double b = rf.has_value() ? a - a / *rf : column_number(datum, 3).value_or(0);
    EXPECT_NEAR(own.a, a, 1e-6) << row.name;
    EXPECT_NEAR(own.b, b, 0.01) << row.name;
  }
  EXPECT_EQ(rows, expected.size());
  EXPECT_FALSE(crs::builtin_datum_epsg_code("wgs84").has_value());
}

// The datums of the image under the keys of their names and EPSG aliases: ESRI's spellings find them, a
// name that several datums carry finds them all, and punctuation that tells two datums apart is kept.
TEST(Identification, DatumsByName) {
  auto codes = [](const std::string& name) {
    std::vector<std::string> out;
    for (const crs::DatumCandidate& d : embedded().datums_named(crs::datum_name_key(name))) {
      out.push_back(d.datum_code + ":" + d.geographic_code);
    }
    return out;
  };
  using Codes = std::vector<std::string>;
  // OSGB 1936 is an alias of "Ordnance Survey of Great Britain 1936".
  EXPECT_EQ(codes("D_OSGB_1936"), Codes{"6277:4277"});
  EXPECT_EQ(codes("OSGB36"), Codes{"6277:4277"});
  EXPECT_EQ(codes("D_European_1950"), Codes{"6230:4230"});
  EXPECT_EQ(codes("D_Hong_Kong_1980"), Codes{"6611:4611"});
  EXPECT_EQ(codes("D_CH1903"), Codes{"6149:4149"});
  EXPECT_EQ(codes("D_CH1903+"), Codes{"6150:4150"});
  // Mhast (onshore), Mhast (offshore) and Malongo 1987, whose alias is Mhast.
  EXPECT_EQ(codes("D_Mhast"), (Codes{"6259:4259", "6704:4704", "6705:4705"}));
  EXPECT_TRUE(codes("D_No_Such_Datum").empty());
  // ESRI's spellings of the dataset's abbreviations, points and apostrophes: ETRS89 is the ensemble, which
  // ETRS89-IRE [ETRF2000] is also called; RGF93 the first version, RGF93 v1.
  EXPECT_EQ(codes("D_ETRS_1989"), Codes{"6258:4258"});
  EXPECT_EQ(codes("D_GDA_1994"), Codes{"6283:4283"});
  EXPECT_EQ(codes("D_NAD_1983_2011"), Codes{"1116:6318"});
  EXPECT_EQ(codes("D_RGF_1993"), Codes{"6171:4171"});
  EXPECT_EQ(codes("D_St_Kitts_1955"), Codes{"6605:4605"});
  EXPECT_EQ(codes("D_Mporaloko"), Codes{"6266:4266"});
  // A datum's own alias is not a name derived from another's: NAD83(CSRS) is not NAD83(CSRS)v1.
  EXPECT_EQ(codes("NAD83(CSRS)"), Codes{"6140:4617"});
  // The figure comes with the datum: Airy 1830.
  const std::vector<crs::DatumCandidate> osgb = embedded().datums_named(crs::datum_name_key("OSGB 1936"));
  ASSERT_EQ(osgb.size(), 1u);
  EXPECT_NEAR(osgb[0].figure.a, 6377563.396, 1e-6);
  const double f = 1 / 299.3249646;
  EXPECT_NEAR(osgb[0].figure.es, 2 * f - f * f, 1e-15);
  EXPECT_EQ(osgb[0].figure.prime_meridian, 0.0);
}

// The index finds the same projected CRSs as a walk of every one, in the same order, under the key of every
// projected CRS of the dataset (the Pseudo-Mercator's under the sphere its map is computed on), and under
// keys a little off it: the false origin 9 mm and 11 mm away, the longitude 2e-6 degree away, the semi-major
// axis 0.9 mm and 1.1 mm away (the figures a search meets are found by their axis), and the key on the sphere
// of its semi-major axis (which meets the Pseudo-Mercators of every figure of that axis).
TEST(Identification, ProjectedIndexFindsWhatTheWalkFinds) {
  const std::shared_ptr<IdentificationIndex> index = IdentificationIndex::of(embedded());
  std::size_t keys = 0, found = 0;
  for (const SqlRow& row : testing::embedded_rows("SELECT code FROM projected_crs ORDER BY code")) {
    const std::string code = testing::row_text(row, 0);
    auto crs = crs_record_by_code(embedded(), "EPSG", code);
    if (!crs.ok() || crs->as_projected() == nullptr) continue;
    const std::optional<crs::ProjectedKey> key = crs::projected_key(*crs->as_projected());
    if (!key.has_value()) continue;
    std::vector<crs::ProjectedKey> near(7, *key);
    near[1].false_easting += 0.009;
    near[2].false_northing -= 0.011;
    near[3].longitude += 2e-6;
    near[4].figure.a += 0.0009;
    near[5].figure.a -= 0.0011;
    near[6].figure.es = 0;
    for (const crs::ProjectedKey& k : near) {
      std::vector<std::string> indexed;
      for (const crs::SharedCrsCandidate& c : index->projected_like(embedded(), k)) indexed.push_back(c->code);
      EXPECT_EQ(indexed, index->projected_like_by_walk(embedded(), k)) << code;
      ++keys;
      found += indexed.size();
    }
  }
  EXPECT_GT(keys, 7 * 5500u);
  EXPECT_GT(found, keys / 2);
}

// The conversions of a figure sought by code, in lists, place the projected CRSs as the whole list does:
// under the key of every projected CRS on WGS 84's figure, an index that first read the conversions of
// that figure by code finds what an index that first read every conversion (for GRS 1980's figure, whose
// CRSs are too many to seek) finds, in the same order.
TEST(Identification, ConversionsSoughtByCodeFindWhatTheWholeListFinds) {
  auto key_of = [](const std::string& code) -> std::optional<crs::ProjectedKey> {
    auto crs = crs_record_by_code(embedded(), "EPSG", code);
    if (!crs.ok() || crs->as_projected() == nullptr) return std::nullopt;
    return crs::projected_key(*crs->as_projected());
  };
  const std::optional<crs::ProjectedKey> wgs84 = key_of("32633"), grs80 = key_of("25832");
  ASSERT_TRUE(wgs84.has_value() && grs80.has_value());
  IdentificationIndex by_code, whole;
  auto codes = [](const std::vector<crs::SharedCrsCandidate>& found) {
    std::vector<std::string> out;
    for (const crs::SharedCrsCandidate& c : found) out.push_back(c->code);
    return out;
  };
  EXPECT_FALSE(whole.projected_like(embedded(), *grs80).empty());
  std::size_t keys = 0, found = 0;
  for (const SqlRow& row : testing::embedded_rows("SELECT code FROM projected_crs ORDER BY code")) {
    const std::string code = testing::row_text(row, 0);
    const std::optional<crs::ProjectedKey> key = key_of(code);
    if (!key || !crs::figures_agree(key->figure, wgs84->figure)) continue;
    const std::vector<std::string> sought = codes(by_code.projected_like(embedded(), *key));
    EXPECT_EQ(sought, codes(whole.projected_like(embedded(), *key))) << code;
    ++keys;
    found += sought.size();
  }
  EXPECT_GT(keys, 400u);
  EXPECT_GE(found, keys);
}

// The vertical datums by the keys of their names and aliases: ESRI's spelling, the dataset's alias, the year
// in full, an ensemble's name without " ensemble" (which a member's alias shares: DVR90 is the ensemble).
TEST(Identification, VerticalDatumsByName) {
  auto codes = [](const std::string& name) { return embedded().vertical_crss_on_datum("", name); };
  const std::vector<std::string> navd88 = codes("North American Vertical Datum 1988");
  ASSERT_FALSE(navd88.empty());
  EXPECT_EQ(navd88.front(), "5703");
  for (const char* name : {"North_American_Vertical_Datum_1988", "NAVD88", "NAVD 1988", "navd88"}) {
    EXPECT_EQ(codes(name), navd88) << name;
  }
  EXPECT_EQ(codes("British Isles height"), std::vector<std::string>{"9451"});
  EXPECT_EQ(codes("Dansk Vertikal Reference 1990"), std::vector<std::string>{"5799"});
  // Lallemand and IGN69 are both called NGF: neither is meant.
  EXPECT_TRUE(codes("NGF").empty());
  EXPECT_TRUE(codes("Sea level of my harbour").empty());
}

}  // namespace
}  // namespace meridra::db

namespace meridra::db {
namespace {

// No text that leaves its datum unnamed (a PROJ string) is found at the 70 to_epsg asks for by default as a
// deprecated CRS of the dataset: those stand for no datum (EPSG:4028, "Unknown datum based upon the Struve
// 1860 ellipsoid", was given at 80 for any Struve 1860 text on Greenwich). Every geodetic CRS of the dataset,
// current or deprecated, written as its PROJ string; a current one is found as itself or none.
TEST(Identification, APrjStringIsNeverADeprecatedCrs) {
  std::size_t texts = 0;
  std::map<std::string, std::string> deprecated_found;
  for (const SqlRow& row : testing::embedded_rows("SELECT code FROM geodetic_crs WHERE auth_name = 'EPSG'")) {
    auto coded = crs_record_by_code(embedded(), "EPSG", testing::row_text(row, 0));
    if (!coded.ok()) continue;
    auto text = crs::to_proj_string(*coded);
    if (!text.ok()) continue;
    auto read = crs::parse_proj_string(*text);
    if (!read.ok()) continue;
    ++texts;
    for (const crs::IdentifyCandidate& c : crs::identify_crs(*read, embedded())) {
      if (c.confidence >= 70 && !embedded().crs_is_current(c.code)) deprecated_found[*text] = c.code;
    }
  }
  EXPECT_GT(texts, 1300u);
  std::string examples;
  for (const auto& [text, code] : deprecated_found) examples += text + ": " + code + "; ";
  EXPECT_TRUE(deprecated_found.empty()) << deprecated_found.size() << " texts: " << examples;
}

}  // namespace
}  // namespace meridra::db

// Which reader a CRS text goes to: "EPSG:" codes to the resolver the caller hands in, WKT by its leading
// keyword, anything else to the PROJ-string reader.
#include "crs/crs_text.hpp"
#include "common/ascii_case.hpp"
#include "crs/crs_text_forms.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace meridra::crs {
namespace {

// Stands for the CRS database: answers every code with a CRS named after it, except code 1, and
// records the codes it was asked for.
struct Resolver {
  std::vector<std::uint32_t> asked;
  EpsgResolver function() {
    return [this](std::uint32_t code) -> engine::OpResult<Crs> {
      asked.push_back(code);
      if (code == 1) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
      return Crs(EngineeringCrs{"code " + std::to_string(code), "d", std::nullopt});
    };
  }
};

TEST(ReadCrsText, EpsgCodesGoToTheResolverHandedIn) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"EPSG:4326", 4326},
      {"epsg:32632", 32632},
      {"  EpSg: +2193 \t", 2193},
      {"\xC2\xA0" "EPSG:\xE2\x80\x83" "27700", 27700},  // no-break and em spaces are white space too
      {"EPSG:4294967295", 4294967295u},
  };
  for (const auto& [text, code] : cases) {
    Resolver resolver;
    auto crs = read_crs_text(text, resolver.function());
    ASSERT_TRUE(crs.ok()) << text;
    EXPECT_EQ(crs->name(), "code " + std::to_string(code)) << text;
    EXPECT_EQ(resolver.asked, std::vector<std::uint32_t>{code}) << text;
  }
  // The resolver's error comes back unchanged.
  Resolver resolver;
  auto failed = read_crs_text("EPSG:1", resolver.function());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind, CrsTextError::Kind::NotRead);
  EXPECT_EQ(failed.error().error.kind(), engine::OpErrorKind::Other);
}

TEST(ReadCrsText, EmptyTextsAndCodesThatAreNone) {
  const std::pair<const char*, CrsTextError::Kind> cases[] = {
      {"", CrsTextError::Kind::Empty},
      {" \t\n", CrsTextError::Kind::Empty},
      {"EPSG:", CrsTextError::Kind::InvalidEpsgCode},
      {"EPSG: ", CrsTextError::Kind::InvalidEpsgCode},
      {"EPSG:43x6", CrsTextError::Kind::InvalidEpsgCode},
      {"EPSG:-4326", CrsTextError::Kind::InvalidEpsgCode},
      {"EPSG:4294967296", CrsTextError::Kind::InvalidEpsgCode},
      {"EPSG:++4326", CrsTextError::Kind::InvalidEpsgCode},
  };
  for (const auto& [text, kind] : cases) {
    Resolver resolver;
    auto crs = read_crs_text(text, resolver.function());
    ASSERT_FALSE(crs.ok()) << text;
    EXPECT_EQ(crs.error().kind, kind) << text;
    EXPECT_TRUE(resolver.asked.empty()) << text;
  }
}

// A horizontal CRS's code and a vertical CRS's joined by "+" are no code: the caller is handed both, to
// say what is read instead, and the resolver is asked for neither.
TEST(ReadCrsText, TwoCodesJoinedByPlusAreHandedBackAsAPair) {
  using Pair = std::array<std::uint32_t, 2>;
  const std::pair<const char*, Pair> pairs[] = {
      {"EPSG:6428+6360", {6428, 6360}},
      {" epsg: 4326 + 5773 ", {4326, 5773}},
      {"EPSG:+27700+5701", {27700, 5701}},
      {"EPSG:0+4294967295", {0, 4294967295u}},
  };
  for (const auto& [text, codes] : pairs) {
    Resolver resolver;
    auto crs = read_crs_text(text, resolver.function());
    ASSERT_FALSE(crs.ok()) << text;
    EXPECT_EQ(crs.error().kind, CrsTextError::Kind::EpsgCodePair) << text;
    EXPECT_EQ(crs.error().codes, codes) << text;
    EXPECT_TRUE(resolver.asked.empty()) << text;
  }
  // Anything else after "EPSG:" that is no code stays an invalid code.
  for (const char* text : {"EPSG:4326++5773", "EPSG:4326+", "EPSG:+5773+", "EPSG:4326+5773+5701", "EPSG:4326+57x3",
                           "EPSG:4326+4294967296", "EPSG:4326 5773", "EPSG:4326-5773"}) {
    Resolver resolver;
    auto crs = read_crs_text(text, resolver.function());
    ASSERT_FALSE(crs.ok()) << text;
    EXPECT_EQ(crs.error().kind, CrsTextError::Kind::InvalidEpsgCode) << text;
    EXPECT_TRUE(resolver.asked.empty()) << text;
  }
}

TEST(ReadCrsText, WktByItsKeywordAndProjStringsOtherwise) {
  const std::string geogcs =
      "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
      "UNIT[\"degree\",0.0174532925199433]]";
  struct Case {
    std::string text;
    bool read;
    CrsKind kind;
  };
  const Case cases[] = {
      {geogcs, true, CrsKind::Geographic},
      {"  geogcs" + geogcs.substr(6), true, CrsKind::Geographic},  // keywords in any case
      {"ENGCRS[\"site\",EDATUM[\"d\"]]", true, CrsKind::Engineering},
      {"+proj=utm +zone=32 +datum=WGS84", true, CrsKind::Projected},
      {"proj=longlat ellps=GRS80", true, CrsKind::Geographic},
      {"GEOGCS[\"broken\"", false, CrsKind::Geographic},  // the WKT reader's error
      {"not a crs", false, CrsKind::Geographic},         // the PROJ-string reader's error
  };
  for (const Case& c : cases) {
    Resolver resolver;
    auto crs = read_crs_text(c.text, resolver.function());
    EXPECT_TRUE(resolver.asked.empty()) << c.text;
    if (!c.read) {
      ASSERT_FALSE(crs.ok()) << c.text;
      EXPECT_EQ(crs.error().kind, CrsTextError::Kind::NotRead) << c.text;
      continue;
    }
    ASSERT_TRUE(crs.ok()) << c.text << ": " << crs.error().error.fmt();
    EXPECT_EQ(crs->kind(), c.kind) << c.text;
  }
}

// The dispatch looks for a keyword only after a letter: every keyword starts with one, and a text that
// starts with one in either case, and nothing else, goes to the WKT reader.
TEST(ReadCrsText, EveryWktKeywordStartsWithALetter) {
  for (std::string_view keyword : wkt_leading_keywords()) {
    ASSERT_FALSE(keyword.empty());
    EXPECT_TRUE(keyword.front() >= 'A' && keyword.front() <= 'Z') << keyword;
    const std::string lower = common::to_ascii_lower(keyword);
    for (const std::string& text : {std::string(keyword), lower, "+" + lower, "1" + lower, "_" + lower}) {
      Resolver resolver;
      auto crs = read_crs_text(text + "[\"x\"]", resolver.function());
      // The WKT reader reads it or names what it read; the PROJ-string reader says the text has no method.
      const bool as_wkt = crs.ok() || crs.error().error.kind() != engine::OpErrorKind::MissingParam;
      EXPECT_EQ(as_wkt, text.front() != '+' && text.front() != '1' && text.front() != '_') << text;
    }
  }
}

TEST(ParseEpsgCode, DigitsWithAnOptionalPlus) {
  EXPECT_EQ(parse_epsg_code("4326"), 4326u);
  EXPECT_EQ(parse_epsg_code("+0"), 0u);
  EXPECT_EQ(parse_epsg_code("0004326"), 4326u);
  EXPECT_EQ(parse_epsg_code("4294967295"), 4294967295u);
  for (const char* bad : {"", "+", "4294967296", "99999999999999999999", " 4326", "4326 ", "4 326", "٤٣٢٦"}) {
    EXPECT_FALSE(parse_epsg_code(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace meridra::crs

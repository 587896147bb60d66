// Projections through the WKT writers and back, in WKT2:2019, WKT2:2015 and WKT1: every projection keyword,
// with parameters and flags, reads back projecting points as the CRS does (the step the operation factory
// builds for each CRS, run at points about the projection's centre) and compares equal to the CRS, or the
// writer refuses and names what the text cannot state. WKT1 named an oblique stereographic
// Polar_Stereographic with a latitude of 52, which its own reader refused. A UTM without its zone, UPS, the
// Krovak, the Pseudo-Mercator's keyword, the extended transverse Mercator, Spilhaus, S2, the oblique
// Mercator's "+no_off" and a polar stereographic with its true scale at the pole read back projecting alike
// but compared unequal, stated otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compile.hpp"
#include "crs/factory/step_text.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "engine/core/angles.hpp"
#include "../projection_keywords.hpp"

namespace meridra::crs {
namespace {

using engine::Coord4;

// The points (lon, lat in degrees) a CRS projects, each none where the projection has no value.
std::vector<std::optional<std::pair<double, double>>> projected(const Crs& crs,
                                                                const std::vector<std::pair<double, double>>& at) {
  std::vector<std::optional<std::pair<double, double>>> out;
  engine::OpResult<engine::Pj> step = engine::operation_from_proj_string(projected_forward_step_text(crs));
  for (const auto& [lon, lat] : at) {
    if (!step.ok()) {
      out.emplace_back();
      continue;
    }
    const Coord4 c{lon * engine::kDegToRad, lat * engine::kDegToRad, 0, 0};
    engine::OpResult<Coord4> r = engine::apply_operation(*step, engine::Direction::Forward, c);
    if (r.ok() && std::isfinite(r->x) && std::isfinite(r->y)) {
      out.emplace_back(std::make_pair(r->x, r->y));
    } else {
      out.emplace_back();
    }
  }
  return out;
}

std::vector<std::pair<double, double>> points_about(double lon0, double lat0) {
  std::vector<std::pair<double, double>> out;
  for (double dx : {-3.0, 0.7, 2.5}) {
    for (double dy : {-2.0, 0.4, 3.0}) out.emplace_back(lon0 + dx, std::fmax(-80.0, std::fmin(80.0, lat0 + dy)));
  }
  return out;
}

// The value of a key of the text, for the points about the centre.
double value_in(const std::string& text, const std::string& key, double fallback) {
  const std::string needle = "+" + key + "=";
  const std::size_t at = text.find(needle);
  if (at == std::string::npos) return fallback;
  return std::strtod(text.c_str() + at + needle.size(), nullptr);
}

enum class Outcome { Same, Refused, Unusable };

// Whether the CRS written in `version` reads back projecting like the CRS, the writer refusing by name.
Outcome read_back(const Crs& crs, std::uint8_t version, const std::vector<std::pair<double, double>>& at,
                  const std::string& label) {
  const auto expected = projected(crs, at);
  bool any = false;
  for (const auto& p : expected) any = any || p.has_value();
  if (!any) return Outcome::Unusable;
  engine::OpResult<std::string> text = write_wkt(crs, version);
  if (!text.ok()) {
    EXPECT_EQ(text.error().fmt().rfind("WKT cannot state ", 0), 0u) << label << ": " << text.error().fmt();
    return Outcome::Refused;
  }
  engine::OpResult<Crs> back = parse_wkt(*text);
  EXPECT_TRUE(back.ok()) << label << "\n" << *text;
  if (!back.ok()) return Outcome::Same;
  const auto got = projected(*back, at);
  for (std::size_t i = 0; i < at.size(); ++i) {
    if (!expected[i]) continue;
    EXPECT_TRUE(got[i].has_value()) << label << " at " << at[i].first << " " << at[i].second << "\n" << *text;
    if (!got[i]) continue;
    EXPECT_LT(std::hypot(got[i]->first - expected[i]->first, got[i]->second - expected[i]->second), 1e-3)
        << label << " at " << at[i].first << " " << at[i].second << "\n" << *text;
  }
  // What places points alike is equal: a text that states what the projection takes by default or fixes
  // itself reads back as the same CRS.
  EXPECT_TRUE(Crs::is_equivalent(crs, *back) && Crs::is_equivalent(*back, crs)) << label << "\n" << *text;
  return Outcome::Same;
}

TEST(WktProjectionReadBack, ObliqueStereographicIsNamedAsItIs) {
  for (const char* text : {"+proj=stere +lat_0=52 +lon_0=10 +k_0=0.9999 +ellps=GRS80",
                           "+proj=stere +lat_0=52 +lon_0=10 +ellps=GRS80"}) {
    const Crs crs = *parse_proj_string(text);
    const std::string wkt1 = *write_wkt(crs, 2);
    EXPECT_NE(wkt1.find("PROJECTION[\"Stereographic\"]"), std::string::npos) << wkt1;
    EXPECT_EQ(wkt1.find("Polar"), std::string::npos) << wkt1;
    const std::string wkt2 = *write_wkt(crs, 0);
    EXPECT_NE(wkt2.find("METHOD[\"Stereographic\"],"), std::string::npos) << wkt2;
    EXPECT_EQ(wkt2.find("9810"), std::string::npos) << wkt2;
    for (std::uint8_t version : {0, 1, 2}) {
      EXPECT_EQ(read_back(crs, version, points_about(10, 52), text), Outcome::Same) << text;
    }
  }
}

// The same keywords, needs, parameters and flags as the Python sweep, with fewer parameters per keyword:
// each dialect has its own names to get right.
TEST(WktProjectionReadBack, EveryKeywordInEveryDialect) {
  const std::string& keywords = testing::kProjectionKeywords;
  const std::map<std::string, std::string>& base = testing::projection_needs();
  const std::vector<std::string> extras = {
      "", "+lat_0=30", "+lon_0=10", "+k=0.9993", "+x_0=1000 +y_0=-2000", "+lat_1=20", "+lat_ts=33", "+lonc=12",
      "+alpha=35", "+h=3000000", "+h_0=500", "+azi=20", "+lon_1=-5", "+south", "+czech", "+no_rot", "+no_off",
      "+approx", "+over", "+axis=wsu", "+units=us-ft", "+LAT_0=4", "+lat_0=90", "+lat_0=-90 +lat_ts=-70",
      "+lat_0=90 +lat_ts=90", "+sweep=y", "+sweep=x", "+no_uoff"};
  int same = 0;
  int refused = 0;
  std::istringstream words(keywords);
  for (std::string keyword; words >> keyword;) {
    for (const std::string& extra : extras) {
      std::string text = "+proj=" + keyword + " " + (base.count(keyword) ? base.at(keyword) : "") + " " + extra;
      const double lon0 = value_in(text, "lonc", value_in(text, "lon_0", 0));
      const double lat0 = value_in(text, "lat_0", 0);
      for (const char* figure : {"+ellps=GRS80", "+R=6371000"}) {
        engine::OpResult<Crs> crs = parse_proj_string(text + " " + figure);
        if (!crs.ok()) continue;
        Outcome first = Outcome::Unusable;
        for (std::uint8_t version : {0, 1, 2}) {
          const Outcome o = read_back(*crs, version, points_about(lon0, lat0), text + " version " +
                                                                                  std::to_string(version));
          if (version == 0) first = o;
          // A projection the text states in one dialect it states in every one.
          EXPECT_EQ(o, first) << text << " version " << int(version);
        }
        if (first == Outcome::Unusable) continue;
        (first == Outcome::Same ? same : refused) += 1;
        break;
      }
    }
  }
  EXPECT_GT(same, 3000);
  EXPECT_LT(refused, same / 5);
}

}  // namespace
}  // namespace meridra::crs

namespace meridra::crs {
namespace {

TEST(WktReadBackProof, KeptPerVersionOnlyForTextsThatReadBack) {
  // A text that reads back is proven once for its version; one that does not is refused every time and
  // proves nothing.
  const Crs zone = *parse_proj_string("+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +ellps=airy");
  WktReadBackProof proof;
  EXPECT_FALSE(proof.holds(0));
  const engine::OpResult<std::string> first = write_wkt(zone, 0, &proof);
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(proof.holds(0));
  EXPECT_FALSE(proof.holds(1) || proof.holds(2));
  EXPECT_EQ(*write_wkt(zone, 0, &proof), *first);
  const WktReadBackProof copied = proof;
  EXPECT_TRUE(copied.holds(0));

  const Crs unstated = *parse_proj_string("+proj=omerc +lat_0=4 +lonc=115 +alpha=53 +no_rot +ellps=evrst69");
  WktReadBackProof none;
  for (int i = 0; i < 2; ++i) {
    const engine::OpResult<std::string> refused = write_wkt(unstated, 0, &none);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().fmt().rfind("WKT cannot state ", 0), 0u) << refused.error().fmt();
  }
  EXPECT_FALSE(none.holds(0));
}

TEST(WktReadBack, AnOperationTakenAsAProjectionIsRefusedByName) {
  // Its WKT read back with METHOD["affine"] and no parameter: the offsets were lost.
  for (const char* text : {"+proj=affine +xoff=1000 +yoff=-500 +ellps=GRS80", "+proj=geogoffset +dlat=10 +ellps=GRS80",
                           "+proj=set +v_1=7 +ellps=GRS80", "+proj=helmert +x=10 +ellps=GRS80"}) {
    const engine::OpResult<Crs> crs = parse_proj_string(text);
    ASSERT_TRUE(crs.ok()) << text;
    for (std::uint8_t version : {0, 1, 2}) {
      const engine::OpResult<std::string> wkt = write_wkt(*crs, version);
      ASSERT_FALSE(wkt.ok()) << text;
      const std::string keyword = std::string(text).substr(0, std::string(text).find(' '));
      EXPECT_EQ(wkt.error().fmt().rfind("WKT cannot state the operation \"" + keyword, 0), 0u) << wkt.error().fmt();
    }
  }
}

}  // namespace
}  // namespace meridra::crs

// A PROJ string reads the same whichever way its tokens are found: the usual text in one pass, any other
// (here the same text with a form feed before each key, which only the general way takes) by the general
// way; and whether its projection is set up afresh or its reading is taken from an earlier text of the
// same step (crs/kept_projection_readings.hpp), which may differ from it outside the step. Swept over the
// PROJ string of every current geodetic and projected CRS of the dataset, alone and with a second value of
// each key after it (the first must decide), and over hand-made texts: flags, units, angles in degrees,
// minutes and seconds, odd spacing and damaged texts. What the reader makes of both must agree in
// everything a caller sees: the error, the PROJ string and WKT written back, the set-up it hands on,
// whether the CRS is usable, equal to the other and to the code's own CRS, and the code it is identified
// as.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "crs/factory/usable_crs.hpp"
#include "crs/kept_projection_readings.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/proj_string_writer.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "crs_texts_as_read.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"

namespace meridra::db {
namespace {

using testing::code_found;
using testing::embedded;
using testing::embedded_rows;
using testing::row_text;

// The text with a form feed before each key: blanks the usual text never holds, so that the tokenizer
// takes it the general way; the entries are the same.
std::string the_general_way(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == ' ') out += '\f';
  }
  return "\f" + out;
}

template <class T>
std::string shown(const engine::OpResult<T>& result) {
  if (!result.ok()) {
    return "error " + std::to_string(static_cast<int>(result.error().kind())) + ": " + result.error().fmt();
  }
  if constexpr (std::is_same_v<T, std::string>) {
    return *result;
  } else {
    return "ok";
  }
}

// Everything a caller sees of one read, as text.
std::vector<std::string> what_a_caller_sees(const std::string& text, const crs::Crs* code_crs) {
  const engine::OpResult<crs::CrsAsRead> read = crs::read_proj_string(text);
  if (!read.ok()) return {shown(read)};
  const crs::Crs& c = read->crs;
  std::vector<std::string> seen = {shown(crs::to_proj_string(c)), shown(crs::write_wkt(c, 0)),
                                   shown(crs::write_wkt(c, 2)), shown(crs::check_usable_crs(c))};
  if (read->projection.has_value()) {
    const crs::ProjectionSetUp& set_up = *read->projection;
    std::string step = "set up on " + set_up.figure + ":";
    for (const engine::ParamEntry& e : set_up.step.entries()) step += " " + e.key + (e.value ? "=" + *e.value : "");
    step += " from";
    for (const std::string& key : *set_up.depends_on) step += " " + key;
    seen.push_back(step);
    seen.push_back(crs::set_up_answers_check(c, set_up) ? "answers the check" : "checked apart");
  }
  const engine::OpResult<crs::Crs> usable = crs::usable_form(*read);
  seen.push_back(shown(usable));
  if (usable.ok()) {
    seen.push_back("code " + code_found(*usable));
    if (code_crs != nullptr) seen.push_back(crs::Crs::is_equivalent(*usable, *code_crs) ? "same" : "other");
  }
  return seen;
}

// The keys of a text again, each with another value after it: a reader that let a later entry decide
// would read other numbers.
std::string with_second_values(const std::string& text) {
  std::string out = text;
  std::size_t at = 0;
  while ((at = text.find('+', at)) != std::string::npos) {
    const std::size_t eq = text.find('=', at);
    const std::size_t end = text.find(' ', at);
    // A second "+proj=" is refused: the method stays as it is.
    const std::string key = eq != std::string::npos && eq < end ? text.substr(at, eq - at) : std::string();
    if (!key.empty() && key != "+proj") out += " " + key + "=7";
    ++at;
  }
  return out;
}

void expect_both_ways_alike(const std::string& text, const crs::Crs* code_crs) {
  const std::vector<std::string> usual = what_a_caller_sees(text, code_crs);
  std::vector<std::string> general = what_a_caller_sees(the_general_way(text), code_crs);
  // A refusal that quotes the text quotes it as it was given, the form feeds written "\u{c}".
  for (std::string& line : general) {
    for (std::size_t at = line.find("\\u{c}"); at != std::string::npos; at = line.find("\\u{c}", at)) {
      line.erase(at, 5);
    }
    std::erase(line, '\f');
  }
  EXPECT_EQ(usual, general) << text;
}

TEST(ProjStringReadPaths, EveryCodesStringReadsAlikeBothWays) {
  const SqlRows rows = embedded_rows(
      "SELECT code FROM geodetic_crs WHERE auth_name = 'EPSG' AND deprecated = 0 UNION ALL "
      "SELECT code FROM projected_crs WHERE auth_name = 'EPSG' AND deprecated = 0");
  std::size_t swept = 0;
  for (const SqlRow& row : rows) {
    const std::uint32_t code = static_cast<std::uint32_t>(std::stoul(row_text(row, 0)));
    const engine::OpResult<crs::Crs> own = embedded().epsg_crs(code);
    if (!own.ok()) continue;
    const engine::OpResult<std::string> text = crs::to_proj_string(*own);
    if (!text.ok()) continue;
    expect_both_ways_alike(*text, &*own);
    expect_both_ways_alike(with_second_values(*text), &*own);
    ++swept;
    if (HasFailure()) return;
  }
  EXPECT_GT(swept, 5000u);
}

TEST(ProjStringReadPaths, HandMadeTextsReadAlikeBothWays) {
  const char* texts[] = {
      "+proj=krovak +lat_0=49.5 +lon_0=24.83333333333333 +alpha=30.28813972222222 +k=0.9999 +x_0=0 +y_0=0 "
      "+ellps=bessel +units=m +no_defs",
      "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047 +gamma=53.13010236 +k=0.99984 +ellps=evrst69",
      "+proj=omerc +lat_0=4 +lonc=115 +alpha=53 +k=0.99 +no_off +ellps=WGS84",
      "+proj=omerc +lat_0=4 +lonc=115 +alpha=53 +k=0.99 +no_rot +ellps=WGS84",
      "+proj=utm +zone=32 +south +datum=WGS84 +units=us-ft +no_defs",
      "+proj=utm +zone=61 +ellps=GRS80",
      "+proj=tmerc +lat_0=0 +lat_0=10 +lon_0=9 +lon_0=3 +k=0.9996 +k_0=0.5 +ellps=GRS80 +ellps=intl",
      "+proj=tmerc +k +k_0= +ellps=GRS80", "+proj=tmerc +approx +ellps=WGS84", "+proj=merc +over +ellps=WGS84",
      "+proj=lcc +lat_1=49 +lat_2=44 +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 +ellps=GRS80 +to_meter=0.3048",
      "+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +datum=WGS84 +vunits=us-ft",
      "+proj=sterea +lat_0=52d09'22.178N +lon_0=5d23'15.5E +k=0.9999079 +ellps=bessel +pm=ferro",
      "+proj=tmerc +lat_0=46d57'08.66 +lon_0=7.4395833r +ellps=bessel +towgs84=674.374,15.056,405.346",
      "+proj=longlat +datum=WGS84 +axis=enu +no_defs +type=crs", "+proj=geocent +ellps=GRS80 +units=m",
      "+proj=merc +R=6371000 +R_A +lat_ts=10", "+proj=tmerc +a=6378137 +rf=298.257 +lon_0=10",
      "+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +lon_0=-96 +x_0=0 +y_0=0 +datum=NAD83 +units=m",
      "  +proj=tmerc   +lon_0=9\t+ellps=GRS80\n", "+proj = tmerc +lon_0= 9 +towgs84=1, 2, 3 +ellps=GRS80",
      "+proj=tmerc +lon_0 =9 +ellps=GRS80", "++proj=tmerc + +ellps=GRS80", "proj=tmerc lon_0=9 ellps=GRS80",
      // Damaged texts.
      "", "   ", "+proj", "+proj=", "+proj= +ellps=GRS80", "+ellps=GRS80", "+proj=tmerc +proj=utm",
      "+proj=tmerc +ellps=foo", "+proj=tmerc +datum=foo", "+proj=tmerc +lat_0=46.95x +ellps=GRS80",
      "+proj=tmerc +lat_0=91 +ellps=GRS80", "+proj=tmerc +k=1e999 +ellps=GRS80", "+proj=tmerc +towgs84=1,2",
      "+proj=tmerc +inv +ellps=GRS80", "+proj=krovak +step +ellps=bessel", "+proj=tmerc +geoidgrids=g.gtx",
      "+proj=tmerc +nadgrids=a.gsb, +ellps=GRS80", "+proj=tmerc +x_0=1, +ellps=GRS80", "+proj=nothing +ellps=GRS80",
      "+proj=tmerc +pm=nowhere", "+proj=tmerc +to_meter=1e999", "+proj=tmerc +axis=wsd", "+proj=longlat +axis=esu",
      "+proj=tmerc +lon_0=10 +ellps=GRS80 +lon_wrap", "+init=epsg:4326", "EPSG:4326 +proj=tmerc",
      "+proj=tmerc +LAT_0=5",
  };
  for (const char* text : texts) expect_both_ways_alike(text, nullptr);
}

// Every text read with nothing kept, then again (its own reading kept), then all of them in order and in the
// other order with the readings kept as they come: each read must show what the fresh one showed.
void expect_kept_readings_alike(const std::vector<std::string>& texts, const std::vector<const crs::Crs*>& codes) {
  std::vector<std::vector<std::string>> fresh;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    crs::forget_kept_projection_readings();
    fresh.push_back(what_a_caller_sees(texts[i], codes[i]));
    EXPECT_EQ(what_a_caller_sees(texts[i], codes[i]), fresh.back()) << "read again: " << texts[i];
  }
  crs::forget_kept_projection_readings();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(what_a_caller_sees(texts[i], codes[i]), fresh[i]) << "read after those before it: " << texts[i];
  }
  crs::forget_kept_projection_readings();
  for (std::size_t i = texts.size(); i-- > 0;) {
    EXPECT_EQ(what_a_caller_sees(texts[i], codes[i]), fresh[i]) << "read after those after it: " << texts[i];
  }
}

TEST(ProjStringReadPaths, EveryCodesStringReadsAlikeKeptOrFresh) {
  const SqlRows rows = embedded_rows("SELECT code FROM projected_crs WHERE auth_name = 'EPSG' AND deprecated = 0");
  std::vector<crs::Crs> owns;
  std::vector<std::string> texts;
  owns.reserve(rows.size());
  for (const SqlRow& row : rows) {
    engine::OpResult<crs::Crs> own = embedded().epsg_crs(static_cast<std::uint32_t>(std::stoul(row_text(row, 0))));
    if (!own.ok()) continue;
    const engine::OpResult<std::string> text = crs::to_proj_string(*own);
    if (!text.ok()) continue;
    owns.push_back(std::move(*own));
    texts.push_back(*text);
  }
  std::vector<const crs::Crs*> codes;
  for (const crs::Crs& own : owns) codes.push_back(&own);
  EXPECT_GT(texts.size(), 4000u);
  expect_kept_readings_alike(texts, codes);
}

// Texts of one step that differ outside it: in the method their axes or flags name, the unit, the figure's
// spelling, the datum shift, the heights; and texts of one step on other figures.
TEST(ProjStringReadPaths, TextsOfOneStepReadAsEachAlone) {
  const std::vector<std::string> texts = {
      "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=GRS80",
      "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=GRS80 +axis=wsu",
      "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=GRS80 +units=us-ft",
      "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=GRS80 +towgs84=1,2,3",
      "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +datum=WGS84",
      "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84",
      "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +a=6378137 +rf=298.257222101",
      "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=GRS80 +vunits=m",
      "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=GRS80 +pm=ferro",
      "+proj=lcc +lat_1=49 +lat_0=49 +lon_0=3 +k_0=0.9998 +x_0=700000 +y_0=6600000 +ellps=GRS80",
      "+proj=lcc +lat_1=49 +lat_0=49 +lon_0=3 +k_0=0.9998 +x_0=700000 +y_0=6600000 +ellps=GRS80 +axis=wnu",
      "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047 +gamma=53.13010236 +k=0.99984 +ellps=evrst69",
      "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047 +gamma=53.13010236 +k=0.99984 +ellps=evrst69 +no_off",
      "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047 +gamma=53.13010236 +k=0.99984 +ellps=evrst69 +no_uoff",
      "+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +datum=WGS84",
      "+proj=stere +lat_0=90 +lon_0=-45 +k=0.994 +datum=WGS84",
      "+proj=merc +lon_0=0 +k=1 +ellps=WGS84", "+proj=merc +lon_0=0 +k=1 +ellps=WGS84 +lat_ts=0",
      "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=GRS80 +lon_0=10",
      // The extended transverse Mercator and UPS set up on an ellipsoid only.
      "+proj=etmerc +lon_0=9 +k=0.9996 +ellps=GRS80", "+proj=etmerc +lon_0=9 +k=0.9996 +R=6371000",
      "+proj=etmerc +lon_0=9 +k=0.9996 +a=6378137 +b=6378137", "+proj=ups +ellps=GRS80", "+proj=ups +R=6371000",
      "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=GRS80 +init=x",
      "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=GRS80 +nadgrids=a.gsb",
  };
  expect_kept_readings_alike(texts, std::vector<const crs::Crs*>(texts.size(), nullptr));
}

// Steps whose entries are longer than a step's usual key: they differ only after a long entry the
// projection does not read, so that a key cut short would give one the other's reading.
TEST(ProjStringReadPaths, LongStepsReadAsEachAlone) {
  const std::string long_entry = " +note=" + std::string(600, 'x');
  std::vector<std::string> texts;
  for (const char* tail : {" +lon_0=9 +ellps=GRS80", " +lon_0=10 +ellps=GRS80", " +lon_0=10 +ellps=intl"}) {
    texts.push_back("+proj=tmerc +k=0.9996 +x_0=500000" + long_entry + tail);
  }
  expect_kept_readings_alike(texts, std::vector<const crs::Crs*>(texts.size(), nullptr));
}

}  // namespace
}  // namespace meridra::db
